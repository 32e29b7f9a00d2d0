// Decoding ACIS/ShapeManager binary data into records, on blobs from our own
// writer of the format's tag table.
#include "io/SabRecords.h"
#include "tests/support/SabFixtures.h"
#include "tests/support/SabWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace tvk::io {
namespace {

using test::SabWriter;
using Kind = SabValue::Kind;

struct Parsed {
  QByteArray data;
  SabStream stream;
};

// Keeps the bytes alive beside the stream that looks into them.
std::unique_ptr<Parsed> parse(const QByteArray& data) {
  auto parsed = std::make_unique<Parsed>();
  parsed->data = data;
  parsed->stream.data = QByteArrayView(parsed->data);
  parseSab(parsed->stream);
  return parsed;
}

std::string errorOf(const QByteArray& data) {
  try {
    parse(data);
  } catch (const SabError& error) {
    return error.what();
  }
  return "(kein Fehler)";
}

QByteArray header8() {
  return SabWriter(SabWriter::Magic::Asm8).finish(false);
}

TEST(SabRecords, HeaderAndTagErrorsCarryTheirGermanText) {
  const QByteArray magic8("ASM BinaryFile8");
  const struct {
    const char* what;
    QByteArray data;
    std::string message;
  } cases[] = {
      {"31 bytes, valid magic", magic8 + QByteArray(16, '\0'), "Zu kurz für SAB"},
      {"unknown magic", QByteArray("ASM BinaryFile9") + QByteArray(25, '\0'),
       "Kein ACIS/ShapeManager-Binärformat"},
      // The four 8-byte header integers need 47 bytes.
      {"header integers cut", magic8 + QByteArray(17, '\0'), "SAB-Daten enden vorzeitig"},
      {"tag 0", header8() + QByteArray(1, '\0'), "Unbekanntes SAB-Tag 0"},
      {"tag 1", header8() + QByteArray(1, '\1'), "Unbekanntes SAB-Tag 1"},
      {"tag 24", header8() + QByteArray(1, '\x18'), "Unbekanntes SAB-Tag 24"},
      {"tag 255", header8() + QByteArray(1, '\xff'), "Unbekanntes SAB-Tag 255"},
      {"string past the end",
       header8() + QByteArray("\x07\x05"
                              "abc",
                              5),
       "SAB-Daten enden vorzeitig"},
      {"4-byte length past the end",
       header8() + QByteArray("\x12\xff\xff\xff\xff"
                              "a",
                              6),
       "SAB-Daten enden vorzeitig"},
      {"double cut",
       header8() + QByteArray("\x0d\x01"
                              "x\x06\x01\x02",
                              6),
       "SAB-Daten enden vorzeitig"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.data), c.message) << c.what;
}

TEST(SabRecords, IntegerWidthsFollowTheMagic) {
  for (auto magic : {SabWriter::Magic::Asm8, SabWriter::Magic::Asm4, SabWriter::Magic::Acis}) {
    SabWriter w(magic);
    w.begin("probe");
    w.integer(-2).pointer(-1).enumeration(7).byteInt(255).shortInt(-1).longInt(-5).single(0.5f).number(2.5);
    w.string("zwei", 2).string("vier", 4).longString("lang").boolean(true).boolean(false);
    w.position(1, 2, 3).direction(0, 0, 1).pair(4, 5).subtypeBegin().subtypeEnd().recordEnd();
    w.begin("next");
    w.recordEnd();
    const auto parsed = parse(w.finish());
    const auto& records = parsed->stream.records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(parsed->stream.intWidth, w.intWidth());
    const auto& v = records[0].values;
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[0].kind, Kind::Integer);
    EXPECT_EQ(v[0].integer, -2);
    EXPECT_EQ(v[1].kind, Kind::Pointer);
    EXPECT_EQ(v[1].integer, -1);
    EXPECT_EQ(v[2].kind, Kind::Enum);
    EXPECT_EQ(v[2].integer, 7);
    EXPECT_EQ(v[3].integer, 255);
    EXPECT_EQ(v[4].integer, -1);
    EXPECT_EQ(v[5].integer, -5);
    EXPECT_EQ(v[6].kind, Kind::Double);
    EXPECT_EQ(v[6].d[0], 0.5);
    EXPECT_EQ(v[7].d[0], 2.5);
    EXPECT_EQ(v[7].integer, 0);
    EXPECT_EQ(v[8].text, "zwei");
    EXPECT_EQ(v[9].text, "vier");
    EXPECT_EQ(v[10].kind, Kind::String);
    EXPECT_EQ(v[10].text, "lang");
    EXPECT_EQ(v[11].kind, Kind::True);
    EXPECT_EQ(v[12].kind, Kind::False);
    EXPECT_EQ(v[13].kind, Kind::Position);
    EXPECT_EQ(v[13].d[2], 3.0);
    EXPECT_EQ(v[14].kind, Kind::Direction);
    EXPECT_EQ(v[15].kind, Kind::Pair);
    EXPECT_EQ(v[15].d[1], 5.0);
    EXPECT_EQ(v[16].kind, Kind::SubtypeBegin);
    // A payload read at the wrong width would have put the next record elsewhere.
    EXPECT_EQ(records[1].type, "next");
  }
}

TEST(SabRecords, PointerOfAllOnesNamesNoRecord) {
  for (auto magic : {SabWriter::Magic::Asm8, SabWriter::Magic::Asm4}) {
    SabWriter w(magic);
    w.begin("edge");
    w.raw(QByteArray(1, '\x0c') + QByteArray(w.intWidth(), '\xff')).recordEnd();
    const auto parsed = parse(w.finish());
    const SabValue& pointer = parsed->stream.records[0].values.at(0);
    EXPECT_EQ(pointer.integer, -1);
    EXPECT_EQ(SabContext(parsed->stream).resolve(pointer), nullptr);
  }
}

TEST(SabRecords, UnitIsTheFourthHeaderValueWhenPositive) {
  const struct {
    const char* what;
    void (*fourth)(SabWriter&);
    double scale;
  } cases[] = {
      {"integer 10", [](SabWriter& w) { w.integer(10); }, 1.0},
      {"double 10", [](SabWriter& w) { w.number(10.0); }, 10.0},
      {"float 25.4", [](SabWriter& w) { w.single(25.4f); }, double(25.4f)},
      {"double -1", [](SabWriter& w) { w.number(-1.0); }, 1.0},
      {"double 0", [](SabWriter& w) { w.number(0.0); }, 1.0},
      {"not a number", [](SabWriter& w) { w.number(std::nan("")); }, 1.0},
      {"infinite", [](SabWriter& w) { w.number(HUGE_VAL); }, 1.0},
  };
  for (const auto& c : cases) {
    SabWriter w(SabWriter::Magic::Acis, std::nullopt);
    w.string("a").string("b").string("c");
    c.fourth(w);
    w.number(1e-6).number(1e-10);
    EXPECT_EQ(parse(w.finish())->stream.scale, c.scale) << c.what;
  }
}

TEST(SabRecords, RecordsTakeNumbersTypesAndEndMarkers) {
  SabWriter w;
  w.begin("body", 42);  // count 0, numbered 42
  w.pointer(1).recordEnd();
  w.begin("intcurve-curve");  // count 1
  w.recordEnd();
  w.begin("a-b-c");  // count 2
  w.recordEnd();
  w.begin("body", 2);  // a later record of number 2 replaces the earlier
  w.recordEnd();
  w.endMarker("End-of-Sonstiges");  // count 4, no values
  w.begin("face");                  // count 5
  w.integer(7).recordEnd();
  w.endMarker("End-of-ACIS-data");
  w.begin("hinter-dem-Ende");
  w.recordEnd();
  const auto parsed = parse(w.finish());
  const auto& records = parsed->stream.records;
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0].index, 42);
  EXPECT_EQ(records[1].index, 1);
  EXPECT_EQ(records[1].type, "intcurve-curve");
  EXPECT_EQ(records[2].type, "a-b-c");
  EXPECT_EQ(records[4].type, "End-of-Sonstiges");
  EXPECT_TRUE(records[4].values.empty());
  EXPECT_EQ(records[5].index, 5);
  EXPECT_EQ(records[6].type, "End-of-ACIS-data");

  const SabContext context(parsed->stream);
  SabValue pointer;
  pointer.integer = 42;
  EXPECT_EQ(context.resolve(pointer), &records[0]);
  pointer.integer = 2;
  EXPECT_EQ(context.resolve(pointer), &records[3]);
  pointer.integer = 99;
  EXPECT_EQ(context.resolve(pointer), nullptr);
}

TEST(SabRecords, DataWithoutEndMarkerKeepsTheLastValues) {
  SabWriter w;
  w.begin("point");
  w.entityHeader().position(1, 2, 3);
  const auto parsed = parse(w.finish(false));
  ASSERT_EQ(parsed->stream.records.size(), 1u);
  EXPECT_EQ(parsed->stream.records[0].values.size(), 4u);
}

TEST(SabRecords, CursorPastTheEndNamesTheRecordType) {
  SabRecord edge;
  edge.type = "edge";
  edge.values.resize(2);
  SabFieldCursor cursor{&edge, 1};
  EXPECT_NO_THROW(cursor.next());
  try {
    cursor.next();
    FAIL() << "no error";
  } catch (const SabError& error) {
    EXPECT_STREQ(error.what(), "Datensatz edge zu kurz");
  }
}

TEST(SabRecords, EveryPrefixEndsCleanly) {
  for (auto magic : {SabWriter::Magic::Asm8, SabWriter::Magic::Asm4}) {
    const QByteArray blob = test::sabEdgeSampler(magic);
    const std::size_t whole = parse(blob)->stream.records.size();
    ASSERT_GT(whole, 30u);
    for (qsizetype length = 0; length < blob.size(); ++length) {
      try {
        EXPECT_LE(parse(blob.left(length))->stream.records.size(), whole);
      } catch (const SabError&) {
      }
    }
  }
}

// One-byte tags decode into records many times their size; the decoded data
// stays within its stated multiple of the blob.
TEST(SabRecords, MillionsOfOneByteTagsEndWithAMessage) {
  SabWriter w;
  w.begin("attrib");
  QByteArray blob = w.finish(false);
  blob.append(QByteArray(10'000'000, '\x0a'));
  EXPECT_EQ(errorOf(blob), "SAB-Daten zu umfangreich");
}

TEST(SabRecords, SkipMessagesAreListedOnce) {
  QStringList list;
  addSkipMessage(list, QStringLiteral("Körper ausgelassen: a"));
  addSkipMessage(list, QStringLiteral("Körper ausgelassen: A"));
  addSkipMessage(list, QStringLiteral("Körper ausgelassen: a"));
  EXPECT_EQ(list,
            QStringList({QStringLiteral("Körper ausgelassen: a"), QStringLiteral("Körper ausgelassen: A")}));
}

}  // namespace
}  // namespace tvk::io
