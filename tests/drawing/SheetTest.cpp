/*
 * Checks the drawing sheet's data model: paper sizes, scale choice and wording, and above all the
 * conversion to and from JSON. Most JSON tests read a literal or build a sheet, pass it through
 * sheetFromJson or sheetToJson, and check single fields, key lists or a second conversion.
 * Together they fix the file format: the writer drops values that have no effect, and the reader
 * puts defaults in place of missing or unusable ones. The tests share no state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

#include "drawing/Sheet.h"

using namespace tvk::drawing;

namespace {

// Text that fails to parse gives an empty object, so a typo in a test's JSON shows up as a default
// sheet and not as a parse error.
Sheet read(const char* json) { return sheetFromJson(QJsonDocument::fromJson(json).object()); }

}  // namespace

TEST(Sheet, DefaultsAndPaperSizes) {
  const Sheet s;
  EXPECT_EQ(s.format, QStringLiteral("A3"));
  EXPECT_EQ(s.next, 1);
  EXPECT_EQ(s.titleKeys.size(), 12);
  EXPECT_EQ(s.titleKeys.front(), QStringLiteral("Benennung"));
  EXPECT_EQ(s.titleKeys.back(), QStringLiteral("Gewicht"));

  struct Case {
    const char* format;
    double w, h;
  };
  // The last four cases all give the A3 size: the name must match exactly, so lower case "a4"
  // falls back just as an empty or unknown name does.
  for (const Case& c : {Case{"A4", 297, 210}, Case{"A2", 594, 420}, Case{"A1", 841, 594}, Case{"A0", 1189, 841},
                        Case{"A3", 420, 297}, Case{"", 420, 297}, Case{"a4", 420, 297}, Case{"Letter", 420, 297}}) {
    Sheet sheet;
    sheet.format = QString::fromLatin1(c.format);
    EXPECT_EQ(sheetSize(sheet), std::make_pair(c.w, c.h)) << c.format;
  }
}

TEST(Sheet, ScalesFitAndRead) {
  EXPECT_DOUBLE_EQ(fitScale(100, 50, 400, 250), 2);
  EXPECT_DOUBLE_EQ(fitScale(1000, 10, 400, 300), 0.2);
  // 1/600 is about 0.00167, so the next step down is 1:1000.
  EXPECT_DOUBLE_EQ(fitScale(400 * 600, 10, 400, 300), 0.001);
  // Beyond the table by tenths: 1:2000, then a part 10⁵ times larger (a 10 km
  // long body on 400 mm) at 1:50000, in full digits.
  EXPECT_DOUBLE_EQ(fitScale(400 * 1500, 10, 400, 300), 0.0005);
  // 400/1e7 is 0.00004, and the step below that is 0.00002.
  EXPECT_DOUBLE_EQ(fitScale(1e7, 10, 400, 300), 0.00002);
  EXPECT_EQ(scaleText(0.00002), QStringLiteral("1:50000"));
  EXPECT_EQ(scaleText(0.0005), QStringLiteral("1:2000"));
  // A body without extent must still give a finite scale, although both ratios would be 0/0.
  EXPECT_DOUBLE_EQ(fitScale(0, 0, 0, 0), 50);
  EXPECT_EQ(scaleText(1), QStringLiteral("1:1"));
  EXPECT_EQ(scaleText(2), QStringLiteral("2:1"));
  EXPECT_EQ(scaleText(0.5), QStringLiteral("1:2"));
  // 1/0.3 does not end, so the text is rounded to 3.333.
  EXPECT_EQ(scaleText(0.3), QStringLiteral("1:3.333"));
  EXPECT_EQ(scaleText(0.02), QStringLiteral("1:50"));
}

TEST(SheetJson, DefaultSheetWritesTheEightKeysAndReadsBackFromNothing) {
  const QJsonObject o = sheetToJson(Sheet());
  // QJsonObject returns its keys sorted, so the expected list is alphabetical. Name, bom and
  // inspection are absent because a default sheet does not write them.
  EXPECT_EQ(o.keys(), (QStringList{"dims", "format", "next", "notes", "scale", "style", "title", "views"}));
  EXPECT_TRUE(o["views"].toArray().isEmpty());
  // The twelve default title keys are a separate list; only entries that were filled in reach the
  // JSON.
  EXPECT_TRUE(o["title"].toObject().isEmpty());
  EXPECT_EQ(o["style"].toObject(), (QJsonObject{{"textHeight", 3.5}, {"decimals", -1}, {"arrow", 3}}));

  const Sheet s = read("{}");
  EXPECT_EQ(sheetToJson(s), o);
  EXPECT_EQ(s.titleKeys, Sheet::defaultTitleKeys());
  EXPECT_DOUBLE_EQ(s.autoOffset, 10);
  EXPECT_DOUBLE_EQ(s.autoSpacing, 7);
}

TEST(SheetJson, RoundTripKeepsStoredFields) {
  Sheet s;
  s.name = QStringLiteral("Blatt A");
  s.format = QStringLiteral("A1");
  s.scale = 0.5;
  s.next = 9;
  s.bom = true;
  s.inspection = true;
  s.title[QStringLiteral("Benennung")] = QStringLiteral("Welle");
  s.title[QStringLiteral("Eigenes")] = QStringLiteral("x");
  s.style = Style{5, 2, 4};
  View v;
  v.id = 1;
  v.type = ViewIso;
  // An unusable "hidden" reads as true, so only false proves that the value was really stored.
  v.hidden = false;
  v.label = QStringLiteral("Ansicht");
  v.detailOf = 3;
  v.detailC = {1, 2};
  // The radius must be above zero, or the writer would drop detailOf as well.
  v.detailR = 4;
  v.letter = QStringLiteral("Z");
  v.hasBreakout = true;
  v.breakout[0] = 1, v.breakout[1] = 2, v.breakout[2] = 3, v.breakout[3] = 4;
  v.explode = 1.5;
  s.views.push_back(v);
  Dim d;
  d.id = 2;
  d.view = 1;
  // The kind matters here: the third point c is read back only for an angle dimension.
  d.kind = DimAngle;
  d.a = {1, 2}, d.b = {3, 4}, d.c = {5, 6}, d.d = {7, 8}, d.at = {9, 10};
  d.prefix = QStringLiteral("-");
  d.suffix = QStringLiteral("tief");
  d.tol = TolFit;
  d.fit = QStringLiteral("H7");
  d.fitDev = false;
  // Zero decimals is a real setting and must not be confused with -1, the default.
  d.decimals = 0;
  d.reference = d.pitch = d.inspection = true;
  s.dims.push_back(d);
  Dim moved;
  moved.id = 4;
  moved.view = 1;
  moved.textShift = -6.5;
  s.dims.push_back(moved);
  Note n;
  n.id = 3;
  n.kind = NoteGdt;
  n.symbol = 9;
  n.value = QStringLiteral("0,1");
  n.dia = true;
  n.modifier = QStringLiteral("Ⓜ");
  n.datums = QStringList{"B", "A"};
  s.notes.push_back(n);

  const QJsonObject o = sheetToJson(s);
  const Sheet back = sheetFromJson(o);
  // Equal JSON alone would miss a field that the writer never writes, since it would be absent on
  // both sides. The checks below therefore look at single fields of the sheet read back.
  EXPECT_EQ(sheetToJson(back), o);
  EXPECT_EQ(back.views[0].breakout[3], 4);
  EXPECT_EQ(back.dims[0].at.y, 10);
  EXPECT_EQ(back.dims[1].textShift, -6.5);
  EXPECT_EQ(back.notes[0].datums, (QStringList{"B", "A"}));
  EXPECT_EQ(back.title.at(QStringLiteral("Eigenes")), QStringLiteral("x"));
}

TEST(SheetJson, WriterLeavesOutWhatOnlyMattersInOneCase) {
  Sheet s;
  View v;
  v.detailOf = 2;  // no radius: not a detail view
  v.detailR = 0;
  v.explode = -1;
  s.views.push_back(v);
  Dim d;
  d.c = {1, 1};
  d.upper = 0.1;  // no tolerance mode
  d.decimals = -3;
  s.dims.push_back(d);
  Dim diameter;
  diameter.kind = DimDiameter;
  diameter.textShift = 3;  // a diameter's text follows its leader
  s.dims.push_back(diameter);
  Note n;
  n.datums = QStringList{"A"};
  s.notes.push_back(n);

  const QJsonObject o = sheetToJson(s);
  const QJsonObject view = o["views"][0].toObject();
  EXPECT_FALSE(view.contains("detailOf") || view.contains("explode") || view.contains("breakout"));
  const QJsonObject dim = o["dims"][0].toObject();
  // The third point, the upper deviation and the negative decimals are gone, while leader is
  // written even for a plain dimension.
  EXPECT_EQ(dim.keys(), (QStringList{"a", "b", "id", "kind", "leader", "offset", "text", "view"}));
  EXPECT_FALSE(o["dims"][1].toObject().contains("textShift"));
  EXPECT_EQ(o["notes"][0].toObject().keys(),
            (QStringList{"anchor", "id", "kind", "pos", "process", "text", "view"}));
  const Sheet back = sheetFromJson(o);
  // Dropping is lossy on purpose of the format: detailOf was 2 and comes back as 0, and decimals
  // -3 comes back as -1.
  EXPECT_EQ(back.views[0].detailOf, 0);
  EXPECT_EQ(back.dims[0].decimals, -1);
  EXPECT_EQ(back.dims[0].c.x, 0);
}

TEST(SheetJson, ReaderTakesDefaultsForWrongTypes) {
  // Each value has the wrong type, the wrong length or a fraction where an integer is needed. A
  // bad value costs only itself; its neighbours are still read.
  const Sheet s = read(R"({"format":4,"scale":"2","next":2.5,"bom":1,"style":[],"title":{"A":1,"B":"b"},
      "views":[7,{"hidden":0,"breakout":[1,2,3],"type":2.5}],
      "dims":[{"kind":0,"c":[1,2],"text":"@30"},{"text":"@abc"},{"text":"R@5","leader":12},
              {"kind":5,"c":[1],"d":"x","at":[3,4]}],
      "notes":[{"kind":0,"datums":["A",1]}]})");
  EXPECT_EQ(s.format, QStringLiteral("A3"));
  EXPECT_DOUBLE_EQ(s.scale, 1);
  EXPECT_EQ(s.next, 1);
  EXPECT_FALSE(s.bom);
  EXPECT_DOUBLE_EQ(s.style.textHeight, 3.5);
  // The key survives with an empty text, although its value was a number.
  EXPECT_EQ(s.title.at(QStringLiteral("A")), QString());
  EXPECT_EQ(s.title.at(QStringLiteral("B")), QStringLiteral("b"));

  ASSERT_EQ(s.views.size(), 2u);  // a non-object element still gives a view
  EXPECT_TRUE(s.views[1].hidden);
  // A breakout needs four numbers; three are ignored as a whole.
  EXPECT_FALSE(s.views[1].hasBreakout);
  EXPECT_EQ(s.views[1].type, 0);

  ASSERT_EQ(s.dims.size(), 4u);
  EXPECT_DOUBLE_EQ(s.dims[0].leader, 30);  // the text of an older file held the leader angle
  EXPECT_TRUE(s.dims[0].text.isEmpty());
  EXPECT_DOUBLE_EQ(s.dims[0].c.x, 0);  // only angle dimensions read "c"
  EXPECT_DOUBLE_EQ(s.dims[1].leader, 0);
  EXPECT_TRUE(s.dims[1].text.isEmpty());
  // Only a leading @ marks an old leader angle, so this text stays as it is.
  EXPECT_EQ(s.dims[2].text, QStringLiteral("R@5"));
  EXPECT_DOUBLE_EQ(s.dims[2].leader, 12);
  EXPECT_DOUBLE_EQ(s.dims[3].c.x, 1);
  // A point array that is too short fills the missing coordinate with 0.
  EXPECT_DOUBLE_EQ(s.dims[3].c.y, 0);
  EXPECT_DOUBLE_EQ(s.dims[3].d.x, 0);
  EXPECT_DOUBLE_EQ(s.dims[3].at.y, 4);

  // A datum that is no string becomes an empty one, so later datums would keep their positions.
  EXPECT_EQ(s.notes[0].datums, (QStringList{"A", ""}));
}

TEST(SheetJson, AnOlderLeaderTextThatIsNoFiniteNumberReadsAsZero) {
  // An infinite or undefined angle would put the leader nowhere and be saved
  // as null, which reads back as a different angle.
  for (const char* text : {"@1e999", "@-1e999", "@nan", "@inf", "@-inf", "@infinity"}) {
    SCOPED_TRACE(text);
    // There is no "leader" key, which is what makes the reader look for the angle in the text.
    const QJsonObject dim{{"kind", DimRadius}, {"text", text}};
    const Sheet s = sheetFromJson(QJsonObject{{"dims", QJsonArray{dim}}});
    ASSERT_EQ(s.dims.size(), 1u);
    EXPECT_EQ(s.dims[0].leader, 0);
    EXPECT_TRUE(s.dims[0].text.isEmpty());
  }
}

TEST(SheetJson, AnOverrideTextStartingWithAtSurvivesBesideALeader) {
  const Sheet older = read(R"({"dims":[{"kind":4,"text":"@12.5"}]})");
  EXPECT_DOUBLE_EQ(older.dims[0].leader, 12.5);
  EXPECT_TRUE(older.dims[0].text.isEmpty());

  // With a "leader" key present, the same text is an ordinary override. The second pass through
  // the writer shows that saving keeps the key, so the text is not taken for an angle on the next
  // load.
  const Sheet current = read(R"({"dims":[{"kind":4,"text":"@12.5","leader":30}]})");
  const Sheet again = sheetFromJson(sheetToJson(current));
  for (const Sheet* s : {&current, &again}) {
    EXPECT_EQ(s->dims[0].text, QStringLiteral("@12.5"));
    EXPECT_DOUBLE_EQ(s->dims[0].leader, 30);
  }
}

TEST(SheetJson, NextIsRaisedAboveEveryIdRead) {
  Sheet s = read(R"({"next":2,"views":[{"id":3}],"dims":[{"id":7}],"notes":[{"id":5}]})");
  // The highest id across views, dimensions and notes is 7, so next becomes 8. A stored value that
  // is already higher, such as 20 below, stays.
  EXPECT_EQ(s.next, 8);
  EXPECT_EQ(read(R"({"next":20,"dims":[{"id":7}]})").next, 20);
  EXPECT_EQ(read(R"({"next":-4})").next, 1);  // ids start at 1
  // This id is the largest 32-bit int; adding 1 would overflow, so next stops there.
  EXPECT_EQ(read(R"({"next":5,"notes":[{"id":2147483647}]})").next, 2147483647);
}

TEST(SheetJson, NumbersThatAreNotFiniteReadAsTheDefault) {
  const double inf = std::numeric_limits<double>::infinity();
  // JSON text cannot spell infinity or NaN, so these objects are built directly.
  QJsonObject view{{"x", inf}, {"mul", std::nan("")}, {"breakout", QJsonArray{1, inf, 3, 4}}};
  QJsonObject dim{{"kind", DimAngle}, {"a", QJsonArray{-inf, 2}}, {"offset", inf}, {"at", QJsonArray{1, inf}}};
  const Sheet s = sheetFromJson(QJsonObject{{"scale", inf},
                                            {"views", QJsonArray{view}},
                                            {"dims", QJsonArray{dim}},
                                            {"style", QJsonObject{{"textHeight", -inf}}}});
  EXPECT_EQ(s.scale, 1);
  EXPECT_EQ(s.style.textHeight, 3.5);
  EXPECT_EQ(s.views[0].x, 0);
  EXPECT_EQ(s.views[0].mul, 1);
  // Inside an array of the right length only the bad element turns to 0; the others keep their
  // values.
  EXPECT_EQ(s.views[0].breakout[1], 0);
  EXPECT_EQ(s.views[0].breakout[2], 3);
  EXPECT_EQ(s.dims[0].a.x, 0);
  EXPECT_EQ(s.dims[0].a.y, 2);
  EXPECT_EQ(s.dims[0].offset, 10);
  EXPECT_EQ(s.dims[0].at.y, 0);
  // A text shift that is no number reads as none; one past any paper is bounded.
  EXPECT_EQ(read(R"({"dims":[{"textShift":"7"}]})").dims[0].textShift, 0);
  // 1e300 is finite and passes that test, so it needs the separate limit of 2000, which is beyond
  // the 1189 width of A0.
  EXPECT_EQ(read(R"({"dims":[{"textShift":1e300}]})").dims[0].textShift, 2000);
}
