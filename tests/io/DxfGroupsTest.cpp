#include "io/DxfGroups.h"

#include <gtest/gtest.h>

#include <QString>

#include "tests/io/DxfFixtures.h"

namespace {

using tvk::io::DxfGroup;
using tvk::test::DxfPairs;

DxfPairs pairsOf(const std::vector<DxfGroup>& groups) {
  DxfPairs out;
  for (const DxfGroup& g : groups) out.push_back({g.code, QByteArray(g.value.constData(), g.value.size())});
  return out;
}

const DxfPairs kLine = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},   {8, "Kontur"},
                        {10, "1.5"},    {20, "-2"},      {0, "ENDSEC"}, {0, "EOF"}};

TEST(DxfGroups, PaddedCodesAndCrLfReadLikeCleanText) {
  QByteArray padded;
  for (const auto& [code, value] : kLine) {
    padded += QByteArray("  ") + QByteArray::number(code) + " \r\n " + value + "\t\r\n";
  }
  for (const QByteArray& bytes : {tvk::test::dxfPairsText(kLine), padded}) {
    tvk::io::DxfGroupList list;
    const std::vector<DxfGroup>& groups = list.groups;
    QString error;
    ASSERT_TRUE(tvk::io::readDxfGroups(bytes, list, &error)) << error.toStdString();
    EXPECT_EQ(pairsOf(groups), kLine);
  }
}

TEST(DxfGroups, StrayLineIsDroppedAndReadingFallsBackIntoStep) {
  const QByteArray bytes = "0\nLINE\nkein Code\n8\nA\n10\n1\n";
  tvk::io::DxfGroupList list;
  const std::vector<DxfGroup>& groups = list.groups;
  ASSERT_TRUE(tvk::io::readDxfGroups(bytes, list, nullptr));
  EXPECT_EQ(pairsOf(groups), (DxfPairs{{0, "LINE"}, {8, "A"}, {10, "1"}}));
  // A trailing code without its value line is no pair.
  ASSERT_TRUE(tvk::io::readDxfGroups("0\nLINE\n8\nA\n10", list, nullptr));
  EXPECT_EQ(groups.size(), 2u);
}

TEST(DxfGroups, RefusalsCarryGermanMessages) {
  const QByteArray tooManyGroups = QByteArray("0\n\n").repeated(tvk::io::kMaxDxfGroups + 1);
  const struct {
    QByteArray bytes;
    QString message;
  } cases[] = {
      {QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22),
       QStringLiteral("Binäres DXF wird nicht unterstützt – bitte als ASCII-DXF speichern")},
      {"", QStringLiteral("Keine DXF-Daten gefunden")},
      {"nur Text\nohne Gruppencodes\n", QStringLiteral("Keine DXF-Daten gefunden")},
      {"0\nEOF\n", QStringLiteral("Kein ENTITIES-Abschnitt")},
      {QByteArray(tvk::io::kMaxDxfBytes + 1, '\n'),
       QStringLiteral("Die DXF-Datei ist zu groß (über 128 MB)")},
      {tooManyGroups, QStringLiteral("Die DXF-Datei hat zu viele Gruppen (über 10 000 000)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    tvk::io::DxfGroupList list;
    const std::vector<DxfGroup>& groups = list.groups;
    QString error;
    EXPECT_FALSE(tvk::io::readDxfGroups(c.bytes, list, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(groups.empty());
  }
}

TEST(DxfGroups, InsunitsSelectsTheScale) {
  const struct {
    QByteArray units;
    double scale;
  } cases[] = {{"0", 1},  {"1", 25.4},   {"2", 304.8}, {"3", 1},         {"4", 1},
               {"5", 10}, {"6", 1000},   {"7", 1},     {"8", 0.0000254}, {"9", 0.0254},
               {"10", 1}, {"13", 0.001}, {"14", 1},    {"-1", 1},        {"zoll", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units.toStdString());
    const QByteArray bytes = tvk::test::dxfPairsText({{9, "$INSUNITS"}, {70, c.units}});
    tvk::io::DxfGroupList list;
    const std::vector<DxfGroup>& groups = list.groups;
    ASSERT_TRUE(tvk::io::readDxfGroups(bytes, list, nullptr));
    EXPECT_DOUBLE_EQ(tvk::io::dxfUnitScale(groups), c.scale);
  }
  tvk::io::DxfGroupList list;
  const std::vector<DxfGroup>& groups = list.groups;
  // The last $INSUNITS counts, and only when a code-70 pair follows it directly.
  ASSERT_TRUE(tvk::io::readDxfGroups(tvk::test::dxfPairsText({{9, "$INSUNITS"},
                                                              {70, "6"},
                                                              {9, "$INSUNITS"},
                                                              {70, "1"},
                                                              {9, "$INSUNITS"},
                                                              {999, "Kommentar"},
                                                              {70, "5"}}),
                                     list, nullptr));
  EXPECT_DOUBLE_EQ(tvk::io::dxfUnitScale(groups), 25.4);
}

TEST(DxfGroups, LayerTableKeepsVisibilityPlottingAndLineType) {
  const QByteArray bytes = tvk::test::dxfPairsText({
      {0, "TABLE"},  {2, "LAYER"},    {0, "LAYER"}, {2, "aus"}, {62, "-7"},    {6, "continuous"},
      {0, "LAYER"},  {2, "Gefroren"}, {70, "1"},    {62, "3"},  {0, "LAYER"},  {2, "Gesperrt"},
      {70, "4"},     {0, "LAYER"},    {2, "Hilfe"}, {290, "0"}, {6, "Center"}, {0, "LAYER"},
      {6, "HIDDEN"}, {0, "LAYER"},    {2, "AUS"},   {62, "-1"}, {6, "dashed"}, {0, "ENDTAB"},
  });
  tvk::io::DxfGroupList list;
  const std::vector<DxfGroup>& groups = list.groups;
  ASSERT_TRUE(tvk::io::readDxfGroups(bytes, list, nullptr));
  const auto layers = tvk::io::readDxfLayers(groups);
  ASSERT_EQ(layers.size(), 4);  // the nameless entry is ignored
  const struct {
    const char* name;
    bool hidden, notPlotted;
    QByteArray lineType;
  } expected[] = {{"AUS", true, false, "DASHED"},
                  {"GEFROREN", true, false, "CONTINUOUS"},
                  {"GESPERRT", false, false, "CONTINUOUS"},
                  {"HILFE", false, true, "CENTER"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(layers.contains(e.name));
    EXPECT_EQ(layers[e.name].hidden, e.hidden);
    EXPECT_EQ(layers[e.name].notPlotted, e.notPlotted);
    EXPECT_EQ(layers[e.name].lineType, e.lineType);
  }
}

TEST(DxfGroups, EntityNumbersTakeTheFirstPairOfTheirCode) {
  tvk::io::DxfGroupList list;
  const std::vector<DxfGroup>& groups = list.groups;
  ASSERT_TRUE(tvk::io::readDxfGroups(
      tvk::test::dxfFile(
          {{0, "CIRCLE"}, {40, "2.5"}, {40, "9"}, {10, "abc"}, {20, "1e999"}, {0, "LINE"}, {30, "7"}}),
      list, nullptr));
  const qsizetype first = tvk::io::findDxfEntities(groups);
  ASSERT_EQ(first, 2);
  const tvk::io::DxfEntity circle = tvk::io::nextDxfEntity(groups, first);
  EXPECT_EQ(circle.name(), "CIRCLE");
  EXPECT_EQ(circle.number(40, 1), 2.5);
  EXPECT_EQ(circle.number(10, 1), 0);  // unreadable
  EXPECT_EQ(circle.number(20, 1), 0);  // out of range
  EXPECT_EQ(circle.number(30, 1), 1);  // belongs to the next entity
  const tvk::io::DxfEntity line = tvk::io::nextDxfEntity(groups, circle.end);
  EXPECT_EQ(line.name(), "LINE");
  EXPECT_EQ(line.number(30, 0), 7);
  EXPECT_EQ(tvk::io::findDxfEntities(
                std::vector<DxfGroup>{{.code = 0, .value = "SECTION"}, {.code = 2, .value = "HEADER"}}),
            -1);
}

}  // namespace
