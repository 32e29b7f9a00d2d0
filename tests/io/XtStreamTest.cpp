// The Parasolid transmit stream: format test, header and schema entries,
// node records and their failures, from streams the generator writes by the
// format's byte layout.
#include "io/ForeignReaders.h"
#include "io/XtStream.h"
#include "tests/support/XtWriter.h"

#include <gtest/gtest.h>

#include <set>

using namespace tvk::io;
using namespace tvk::test;

namespace {

std::string parseError(const QByteArray& bytes) {
  try {
    parseXtStream(bytes);
  } catch (const XtError& e) {
    return e.what();
  }
  return "(kein Fehler)";
}

const XtNode& nodeAt(const XtStream& stream, int index) {
  return stream.nodes.at(index);
}

// A stream that uses every way of introducing a node type: the base type, an
// edit list, a full description with a variable field, and a variable base
// type, behind a text header.
QByteArray variedStream() {
  XtWriter w("SCH_1300000_13006", "**PART1;\nMC=x86;\n**END_OF_HEADER\n");
  w.editType(121, "CCDAZ", {{"extra", 'f', 1}});
  w.describeType(230, {{"a", 'd', 1}, {"b", 'p', 2}, {"c", 'c', -1}});
  w.node(29, 1, {{"pvec", xtReals({1, 2, 3})}});
  w.node(121, 2, {{"geom_type", xtInts({7})}, {"extra", xtReals({2.5})}});
  w.node(230, 40000, {{"a", xtInts({-3})}, {"b", xtInts({1, 2})}, {"c", xtText("abc")}});
  w.node(128, 3, {{"knots", xtReals({0, 0.5, 1})}});
  return w.finish();
}

}  // namespace

TEST(XtStream, FormatTest) {
  const QByteArray lineMarker = "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  struct Case {
    const char* what;
    QByteArray data;
    bool expected;
  };
  const Case cases[] = {
      {"line marker within 1024 bytes", QByteArray(900, ' ') + lineMarker, true},
      {"line marker beyond 1024 bytes", QByteArray(1000, ' ') + lineMarker, false},
      {"TRANSMIT FILE", "T51 : TRANSMIT FILE created by modeller", true},
      {"binary marker at 0", XtWriter().finish(), true},
      {"binary marker later", " " + XtWriter().finish(), false},
      {"three bytes P S 00", QByteArray("PS\0", 3), false},
      {"text form of the generator", xtTextTransmitFile(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(isParasolid(c.data), c.expected) << c.what;
}

TEST(XtStream, MarkerBehindTextHeaderOfAnyLength) {
  for (int length : {0, 1, 1023, 5000}) {
    XtWriter w("SCH_1300000_13006", QByteArray(length, 'h'));
    w.node(29, 4, {{"pvec", xtReals({1, 2, 3})}});
    const XtStream stream = parseXtStream(w.finish());
    EXPECT_EQ(nodeAt(stream, 4).field("pvec")->reals, (std::vector<double>{1, 2, 3})) << length;
    EXPECT_EQ(stream.schemaName, "SCH_1300000_13006");
  }
}

TEST(XtStream, ParseFailuresNameTheirCause) {
  auto withNode = [](auto&& prepare) {
    XtWriter w;
    prepare(w);
    return w.finish();
  };
  QByteArray userFields = XtWriter().finish();
  userFields[userFields.size() - 5] = 1;  // user-field size 1 instead of 0
  struct Case {
    QByteArray bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"no marker at all", "Kein Parasolid-Neutralbinärformat (PS-Kennung fehlt)"},
      {withNode([](XtWriter& w) { w.node(176, 1); }), "Knotentyp 176 fehlt im Basisschema"},
      {withNode([](XtWriter& w) {
         w.editType(29, "CCX");
         w.node(29, 1);
       }),
       "Unbekannte Schema-Operation"},
      {withNode([](XtWriter& w) {
         w.editType(29, std::string(1, '\0'));
         w.node(29, 1);
       }),
       "Unbekannte Schema-Operation"},
      {withNode([](XtWriter& w) {
         w.editType(121, "CCDAZ", {{"extra", 'f', 1}}, 4);
         w.node(121, 1);
       }),
       "Schema-Bearbeitung ergibt falsche Feldzahl"},
      {withNode([](XtWriter& w) {
         w.editType(121, "CCCCZ");
         w.node(121, 1);
       }),
       "Schema-Bearbeitung kopiert über das Ende hinaus"},
      {withNode([](XtWriter& w) { w.node(45, 1, {}, 0x4000001); }), "Ungültige Feldlänge"},
      {withNode([](XtWriter& w) {
         // A negative count of a text field can only come from a description.
         w.describeType(230, {{"t", 'c', -7}});
         w.node(230, 1);
       }),
       "Ungültige Feldlänge"},
      {withNode([](XtWriter& w) {
         w.describeType(230, {{"a", 'x', -5}});
         w.node(230, 1);
       }),
       "Unbekannte Feldart x"},
      {XtWriter("SCH_1300000_12000").finish(),
       "Parasolid-Schema SCH_1300000_12000 ohne eingebettete Beschreibung wird nicht unterstützt"},
      {userFields, "Parasolid-Benutzerfelder werden nicht unterstützt"},
      {XtWriter().bytes(), "Datenstrom endet vorzeitig"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError(c.bytes), c.expected) << c.expected;
}

TEST(XtStream, UnknownKindFailsOnlyWhenANodeOfItsTypeIsRead) {
  XtWriter w;
  w.describeType(230, {{"a", 'x', 1}});
  w.node(29, 1);
  // The type is declared at its first record only; without one the stream reads.
  EXPECT_NO_THROW(parseXtStream(w.finish()));
  w.node(230, 2);
  EXPECT_EQ(parseError(w.finish()), "Unbekannte Feldart x");
}

TEST(XtStream, NegativeHeaderLengthsFail) {
  QByteArray shortHeader = XtWriter().finish();
  shortHeader[4] = char(0x80);  // L1 negative
  QByteArray nameLength = XtWriter("A", {}, "").finish();
  nameLength[6] = char(0xff);  // L2 negative
  EXPECT_EQ(parseError(shortHeader), "Ungültige Feldlänge");
  EXPECT_EQ(parseError(nameLength), "Ungültige Feldlänge");
}

TEST(XtStream, EveryProperPrefixFailsWithAKnownMessage) {
  const QByteArray full = variedStream();
  ASSERT_NO_THROW(parseXtStream(full));
  const std::set<std::string> known = {"Kein Parasolid-Neutralbinärformat (PS-Kennung fehlt)",
                                       "Datenstrom endet vorzeitig"};
  for (qsizetype length = 0; length < full.size(); ++length) {
    const std::string message = parseError(full.left(length));
    EXPECT_TRUE(known.count(message)) << length << ": " << message;
  }
}

TEST(XtStream, IndexEncoding) {
  struct Case {
    QByteArray bytes;
    std::int64_t decoded;
  };
  const Case cases[] = {
      {QByteArray("\xff\xff\x00\x01", 4), 32767},  // 1 + 32767 * 1 - 1
      {QByteArray("\x00\x01", 2), 0},
      {QByteArray("\x00\x00", 2), -1},
      {QByteArray("\x7f\xff", 2), 32766},
      {QByteArray("\x80\x01\x00\x02", 4), 32767 + 2 * 32767 - 1},
  };
  for (const Case& c : cases) {
    XtReader reader{c.bytes};
    EXPECT_EQ(reader.readIndex(), c.decoded);
    EXPECT_EQ(reader.pos, c.bytes.size());
  }
}

TEST(XtStream, NodesAndReferences) {
  XtWriter w;
  // Written 1 decodes to 0, the null reference even when a node is stored
  // under 0; written 0 decodes to -1, which finds no node.
  w.node(29, 0, {{"pvec", xtReals({9, 9, 9})}});
  w.node(30, 5, {{"next", xtInts({0})}, {"previous", xtInts({-1})}, {"owner", xtInts({6})}});
  w.node(29, 6, {{"pvec", xtReals({1, 2, 3})}});
  w.node(29, 6, {{"pvec", xtReals({4, 5, 6})}});
  w.node(30, 40000, {{"owner", xtInts({6})}, {"pvec", xtReals({7, 7, 7})}});
  const XtStream stream = parseXtStream(w.finish());
  const XtNode& line = nodeAt(stream, 5);
  EXPECT_EQ(stream.follow(&line, "next"), nullptr);
  EXPECT_EQ(stream.follow(&line, "previous"), nullptr);
  EXPECT_EQ(stream.follow(&line, "no_such_field"), nullptr);
  EXPECT_EQ(stream.follow(&line, "owner", 1), nullptr);
  EXPECT_EQ(stream.follow(nullptr, "owner"), nullptr);
  const XtNode* point = stream.follow(&line, "owner");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->type, 29);
  EXPECT_EQ(point->field("pvec")->reals, (std::vector<double>{1, 2, 3}));  // the first record of index 6
  EXPECT_EQ(nodeAt(stream, 40000).field("pvec")->reals, (std::vector<double>{7, 7, 7}));
  EXPECT_EQ(line.field("sense")->text, "+");
}

TEST(XtStream, EditListKeepsCopiedFieldsAndInsertsNewOnes) {
  XtWriter w;
  w.editType(121, "CCDAZ", {{"extra", 'f', 1}});
  w.node(121, 2, {{"geom_type", xtInts({7})}, {"real_array", xtInts({3})}, {"extra", xtReals({2.5})}});
  w.node(121, 3, {{"geom_type", xtInts({8})}});  // later records carry no schema entry
  const XtStream stream = parseXtStream(w.finish());
  const XtNodeType& type = *stream.types.at(121);
  ASSERT_EQ(type.fields.size(), 3u);
  EXPECT_EQ(type.fields[0].name, "geom_type");
  EXPECT_EQ(type.fields[1].name, "real_array");
  EXPECT_EQ(type.fields[2].name, "extra");
  EXPECT_EQ(type.fields[2].kind, 'f');
  EXPECT_EQ(nodeAt(stream, 2).field("extra")->reals, std::vector<double>{2.5});
  EXPECT_EQ(nodeAt(stream, 2).field("int_array"), nullptr);
  EXPECT_EQ(nodeAt(stream, 3).field("geom_type")->ints, std::vector<std::int64_t>{8});
}

TEST(XtStream, DescribedFieldCounts) {
  // Written 1: one element; written 2: variable, one extra byte after the
  // definition; written 0: variable without it. A misread extra byte would
  // shift everything after it.
  XtWriter w;
  w.describeType(230, {{"one", 'd', 1}, {"many", 'n', -1}});
  w.describeType(231, {{"one", 'd', 1}, {"many", 'n', -2}});
  w.describeType(232, {{"three", 'f', 3}, {"refs", 'p', 2}, {"ch", 'c', 4}, {"empty", 'f', -9}});
  w.node(230, 1, {{"one", xtInts({11})}, {"many", xtInts({1, 2})}});
  w.node(231, 2, {{"one", xtInts({12})}, {"many", xtInts({3, 4, 5})}});
  w.node(232, 3, {{"three", xtReals({1, 2, 3})}, {"refs", xtInts({1, 2})}, {"ch", xtText("abcd")}});
  w.node(29, 4, {{"pvec", xtReals({1, 2, 3})}});
  const XtStream stream = parseXtStream(w.finish());
  EXPECT_EQ(stream.types.at(230)->fields[0].count, 1);
  EXPECT_EQ(stream.types.at(230)->fields[1].count, -1);
  EXPECT_TRUE(stream.types.at(230)->variable);
  EXPECT_EQ(stream.types.at(231)->fields[1].count, -1);
  EXPECT_FALSE(stream.types.at(232)->variable);
  EXPECT_EQ(nodeAt(stream, 1).field("many")->ints, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(nodeAt(stream, 2).field("one")->ints, std::vector<std::int64_t>{12});
  EXPECT_EQ(nodeAt(stream, 2).field("many")->ints, (std::vector<std::int64_t>{3, 4, 5}));
  EXPECT_EQ(nodeAt(stream, 3).field("refs")->ints, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(nodeAt(stream, 3).field("ch")->text, "abcd");
  EXPECT_TRUE(nodeAt(stream, 3).field("empty")->reals.empty());
  EXPECT_EQ(nodeAt(stream, 4).field("pvec")->reals, (std::vector<double>{1, 2, 3}));
}

TEST(XtStream, SchemaNameParts) {
  // Four or more parts: two bytes follow the name; had they not been skipped
  // the node behind them would be misread.
  for (const char* name : {"SCH_1300000_13006_13006", "A_B_C_D_E", "SCH", "SCH_1300000_13006"}) {
    XtWriter w(name);
    w.node(29, 4, {{"pvec", xtReals({1, 2, 3})}});
    const XtStream stream = parseXtStream(w.finish());
    EXPECT_EQ(nodeAt(stream, 4).field("pvec")->reals, (std::vector<double>{1, 2, 3})) << name;
  }
}

TEST(XtStream, VariableNodeWithCountZeroReadsItsFixedFields) {
  XtWriter w;
  w.node(40, 2, {{"base_parameter", xtReals({1.5})}, {"chart_count", xtInts({3})}}, 0);
  w.node(29, 4, {{"pvec", xtReals({1, 2, 3})}});
  const XtStream stream = parseXtStream(w.finish());
  const XtNode& chart = nodeAt(stream, 2);
  EXPECT_EQ(chart.field("base_parameter")->reals, std::vector<double>{1.5});
  EXPECT_EQ(chart.field("chart_count")->ints, std::vector<std::int64_t>{3});
  EXPECT_EQ(chart.field("parameter_error")->reals.size(), 2u);
  EXPECT_TRUE(chart.field("hvec")->reals.empty());
  EXPECT_EQ(nodeAt(stream, 4).field("pvec")->reals, (std::vector<double>{1, 2, 3}));
}

TEST(XtStream, ChainVisitsEachNodeOnceInOrder) {
  XtWriter w;
  w.node(15, 1, {{"next", xtInts({2})}});
  w.node(15, 2, {{"next", xtInts({3})}});
  w.node(15, 3, {{"next", xtInts({2})}});
  const XtStream stream = parseXtStream(w.finish());
  XtBuildContext ctx;
  ctx.stream = &stream;
  std::vector<int> order;
  for (const XtNode* node : xtChain(ctx, &nodeAt(stream, 1), "next")) order.push_back(node->index);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(xtChain(ctx, nullptr, "next").empty());
}

TEST(XtStream, BaseSchemaAndNameTable) {
  const auto& schema = xtBaseSchema();
  const auto& names = xtNodeTypeNames();
  EXPECT_EQ(schema.size(), 65u);
  EXPECT_EQ(names.size(), 90u);
  std::set<std::string> variable;
  for (const auto& [code, type] : schema) {
    ASSERT_TRUE(names.count(code)) << code;
    if (type.variable) variable.insert(names.at(code));
    for (std::size_t i = 0; i + 1 < type.fields.size(); ++i) EXPECT_NE(type.fields[i].count, -1) << code;
  }
  const std::set<std::string> expected = {
      "CHART",       "LIMIT",      "BSPLINE_VERTICES", "POINTER_LIS_BLOCK", "ATT_DEF_ID",   "ATTRIB_DEF",
      "ATTRIBUTE",   "INT_VALUES", "REAL_VALUES",      "CHAR_VALUES",       "POINT_VALUES", "VECTOR_VALUES",
      "AXIS_VALUES", "TAG_VALUES", "DIRECTION_VALUES", "UNICODE_VALUES",    "FIELD_NAMES",  "KEY",
      "PE_SURF",     "PE_CURVE",   "KNOT_MULT",        "KNOT_SET"};
  EXPECT_EQ(variable, expected);
  // Counts and kinds from the spec strings: u8, l14, f9, p2, hv.
  const XtNodeType& attribDef = schema.at(80);
  EXPECT_EQ(attribDef.fields[attribDef.fieldIndex.at("actions")].count, 8);
  EXPECT_EQ(attribDef.fields[attribDef.fieldIndex.at("legal_owners")].count, 14);
  EXPECT_EQ(schema.at(100).fields[4].count, 9);
  EXPECT_EQ(schema.at(38).fields[schema.at(38).fieldIndex.at("surface")].count, 2);
  EXPECT_EQ(schema.at(41).fields[1].kind, 'h');
}

TEST(XtStream, TinyRecordsCannotBlowUpTheNodeTable) {
  // 200 empty fields per record: four bytes of input become 200 values.
  XtWriter w;
  std::vector<XtWriterField> empty(200, XtWriterField{"e", 'd', -5});
  w.describeType(230, empty);
  for (int i = 0; i < 20000; ++i) w.node(230, i + 2);
  const QByteArray bytes = w.finish();
  const std::string message = parseError(bytes);
  EXPECT_EQ(message, "Parasolid-Datenstrom beschädigt: Knotentabelle zu groß für die Datenmenge");
}

TEST(XtStream, HugeFixedCountFailsAtTheEndOfTheData) {
  // Written with a count of 40000, then the count raised to 10^9 in place:
  // 48 GB announced, 2 MB there.
  XtWriter w;
  w.describeType(230, {{"reals", 'b', 40000}});
  w.node(230, 1);
  QByteArray bytes = w.finish();
  XtWriter small, huge;
  const QByteArray from = small.index(40000).bytes().right(4);
  const QByteArray to = huge.index(1000000000).bytes().right(4);
  ASSERT_EQ(bytes.count(from), 1);
  bytes.replace(from, to);
  EXPECT_EQ(parseError(bytes), "Datenstrom endet vorzeitig");
}
