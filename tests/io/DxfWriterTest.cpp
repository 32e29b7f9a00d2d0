/*
 * Pins the exact bytes the DXF writer functions produce, by comparing their output with lists of
 * group code and value pairs that dxfPairsText turns into text. The functions share one
 * QByteArray: the header starts it, entities append to it and the footer ends it. The tests take
 * the empty file first, then single entities, then the conversion of text characters, and last a
 * header, text and footer in sequence, where a stray line break would put codes and values out of
 * step.
 */
#include "io/DxfWriter.h"
#include "sketch/Vec2.h"

#include "tests/io/DxfFixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Pairs = tvk::test::DxfPairs;
using tvk::test::dxfPairsText;

// The layout a CAD program expects from an empty R12 drawing of ours, pair by pair.
Pairs emptyFile() {
  // The counts and sums here depend on each other. Group 70 after LTYPE and LAYER gives the number
  // of entries that follow, 3 and 8. In a line type, 73 is the number of 49 elements and 40 the
  // pattern length, the sum of their absolute values: HIDDEN has 3.0 + 1.5 = 4.5, CENTER 12 + 3 +
  // 2 + 3 = 20. Negative elements are gaps.
  Pairs p = {{0, "SECTION"},     {2, "HEADER"},      {9, "$ACADVER"},    {1, "AC1009"},     {9, "$INSUNITS"},
             {70, "4"},          {0, "ENDSEC"},      {0, "SECTION"},     {2, "TABLES"},     {0, "TABLE"},
             {2, "LTYPE"},       {70, "3"},          {0, "LTYPE"},       {2, "CONTINUOUS"}, {70, "0"},
             {3, "Durchgehend"}, {72, "65"},         {73, "0"},          {40, "0.0"},       {0, "LTYPE"},
             {2, "HIDDEN"},      {70, "0"},          {3, "Strichlinie"}, {72, "65"},        {73, "2"},
             {40, "4.5"},        {49, "3.0"},        {49, "-1.5"},       {0, "LTYPE"},      {2, "CENTER"},
             {70, "0"},          {3, "Strichpunkt"}, {72, "65"},         {73, "4"},         {40, "20.0"},
             {49, "12.0"},       {49, "-3.0"},       {49, "2.0"},        {49, "-3.0"},      {0, "ENDTAB"},
             {0, "TABLE"},       {2, "LAYER"},       {70, "8"}};
  // Eight rows, to agree with the 70/8 pair above; a new layer must change both. Each line type
  // named here has to be one of the three defined in the LTYPE table. The order counts too,
  // because the result is compared as one byte string.
  const std::vector<std::tuple<const char*, const char*, const char*>> layers = {
      {"SICHTBAR", "7", "CONTINUOUS"},  {"VERDECKT", "8", "HIDDEN"},     {"MITTELLINIEN", "1", "CENTER"},
      {"BEMASSUNG", "3", "CONTINUOUS"}, {"RAHMEN", "7", "CONTINUOUS"},   {"TEXT", "7", "CONTINUOUS"},
      {"GEWINDE", "4", "CONTINUOUS"},   {"SCHRAFFUR", "9", "CONTINUOUS"}};
  for (const auto& [name, colour, lineType] : layers) {
    p.insert(p.end(), {{0, "LAYER"}, {2, name}, {70, "0"}, {62, colour}, {6, lineType}});
  }
  p.insert(p.end(),
           {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
  return p;
}

TEST(DxfWriter, HeaderAndFooterMakeTheEmptyR12File) {
  // Starts with content on purpose: dxfHeader must discard what the buffer holds, while the entity
  // functions keep it.
  QByteArray out = "left over from an earlier drawing";
  tvk::drawing::dxfHeader(out);
  tvk::drawing::dxfFooter(out);
  EXPECT_EQ(out, dxfPairsText(emptyFile()));
  // Spelled out as raw bytes, so the start of the file is also checked without relying on
  // dxfPairsText.
  EXPECT_TRUE(
      out.startsWith("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"));
  EXPECT_TRUE(out.endsWith("0\nENDSEC\n0\nEOF\n"));
  EXPECT_FALSE(out.contains('\r'));
}

TEST(DxfWriter, EntitiesAppendTheirGroupPairs) {
  using namespace tvk::drawing;
  struct Case {
    const char* name;
    std::function<void(QByteArray&)> write;
    Pairs expected;
  };
  // Coordinates are expected with six fixed decimals, so 1e-7 becomes 0.000000, while z is the
  // constant 0.0. In the text cases a carriage return and a line feed each become one space, which
  // gives two spaces for the pair, and a character outside Latin-1 becomes a single question mark
  // even when it takes two UTF-16 units.
  const std::vector<Case> cases = {
      {"line",
       [](QByteArray& b) { dxfLine(b, 0, 0, 10, -2.5, "SICHTBAR"); },
       {{0, "LINE"},
        {8, "SICHTBAR"},
        {10, "0.000000"},
        {20, "0.000000"},
        {30, "0.0"},
        {11, "10.000000"},
        {21, "-2.500000"},
        {31, "0.0"}}},
      {"tiny and huge values keep six decimals",
       [](QByteArray& b) { dxfLine(b, 1e-7, 123456789.5, -3.25, 12.5, "RAHMEN"); },
       {{0, "LINE"},
        {8, "RAHMEN"},
        {10, "0.000000"},
        {20, "123456789.500000"},
        {30, "0.0"},
        {11, "-3.250000"},
        {21, "12.500000"},
        {31, "0.0"}}},
      {"circle",
       [](QByteArray& b) { dxfCircle(b, 1, 2, 3.25, "GEWINDE"); },
       {{0, "CIRCLE"}, {8, "GEWINDE"}, {10, "1.000000"}, {20, "2.000000"}, {30, "0.0"}, {40, "3.250000"}}},
      {"arc",
       [](QByteArray& b) { dxfArc(b, -1, 0, 2, 270, 90, "MITTELLINIEN"); },
       {{0, "ARC"},
        {8, "MITTELLINIEN"},
        {10, "-1.000000"},
        {20, "0.000000"},
        {30, "0.0"},
        {40, "2.000000"},
        {50, "270.000000"},
        {51, "90.000000"}}},
      {"two-point polyline",
       [](QByteArray& b) {
         // Each vertex repeats the layer, and SEQEND must close the sequence that 66/1 announces.
         dxfPolyline(b, std::vector<tvk::sketch::Vec2>{{0, 0}, {1, 2}}, "VERDECKT");
       },
       {{0, "POLYLINE"},
        {8, "VERDECKT"},
        {66, "1"},
        {70, "0"},
        {0, "VERTEX"},
        {8, "VERDECKT"},
        {10, "0.000000"},
        {20, "0.000000"},
        {30, "0.0"},
        {0, "VERTEX"},
        {8, "VERDECKT"},
        {10, "1.000000"},
        {20, "2.000000"},
        {30, "0.0"},
        {0, "SEQEND"},
        {8, "VERDECKT"}}},
      {"one-point polyline",
       [](QByteArray& b) {
         // Fewer than two points make no segment, so nothing at all is written, not even an empty
         // POLYLINE with its SEQEND.
         dxfPolyline(b, std::vector<tvk::sketch::Vec2>{{5, 5}}, "SICHTBAR");
       },
       {}},
      {"empty polyline",
       [](QByteArray& b) { dxfPolyline(b, std::vector<tvk::sketch::Vec2>{}, "SICHTBAR"); },
       {}},
      {"text in Latin-1, plus-minus as its control code",
       [](QByteArray& b) { dxfText(b, 3, 4, 3.5, QStringLiteral("Ø±≤"), "TEXT", 90); },
       {{0, "TEXT"},
        {8, "TEXT"},
        {10, "3.000000"},
        {20, "4.000000"},
        {30, "0.0"},
        {40, "3.500000"},
        {1, "\xD8%%p\x3F"},
        {50, "90.000000"}}},
      {"line breaks and characters beyond 16 bits stay inside the text value",
       [](QByteArray& b) { dxfText(b, 0, 0, 1, QString::fromUtf8("a\r\nb\nc\xF0\x9F\x94\xA9"), "TEXT", 0); },
       {{0, "TEXT"},
        {8, "TEXT"},
        {10, "0.000000"},
        {20, "0.000000"},
        {30, "0.0"},
        {40, "1.000000"},
        {1, "a  b c?"},
        {50, "0.000000"}}},
      {"null layer",
       [](QByteArray& b) { dxfCircle(b, 0, 0, 1, nullptr); },
       {{0, "CIRCLE"}, {8, ""}, {10, "0.000000"}, {20, "0.000000"}, {30, "0.0"}, {40, "1.000000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The prefix shows that the functions append; for the polylines that write nothing, it must
    // come back unchanged.
    QByteArray out = "prefix\n";
    c.write(out);
    EXPECT_EQ(out, "prefix\n" + dxfPairsText(c.expected));
  }
}

// Dimension texts carry the minus sign U+2212 and the diameter sign U+2300: a
// minus turned into '?' would read as a positive deviation. R12 readers know
// %%c, %%d and %%p as diameter, degree and plus-minus.
TEST(DxfWriter, TextKeepsDimensionSignsAndLosesControlCharacters) {
  // U+2300 becomes %%c, but the letter Ø exists in Latin-1 and stays the byte D8. Control
  // characters become one space each, so 7F followed by U+0085 gives two. The literal is broken
  // after \x01 because a hex escape would otherwise take in the following d.
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {QStringLiteral("⌀20 g6 −0,007/−0,020"), "%%c20 g6 -0,007/-0,020"},
      {QStringLiteral("±0,1"), "%%p0,1"},
      {QStringLiteral("45°"), "45%%d"},
      {QStringLiteral("√ Ra 3,2"), "V Ra 3,2"},
      {QStringLiteral("Ⓜ Ⓛ Ⓔ Ⓟ"), "(M) (L) (E) (P)"},
      {QStringLiteral("a…"), "a..."},
      {QStringLiteral("a\tb\nc\x01"
                      "d\x7F"
                      "\u0085"
                      "e"),
       "a b c d  e"},
      {QStringLiteral("Maßstab"), "Ma\xDFstab"},
      {QStringLiteral("Ø 12 ≤ 3 €"), "\xD8 12 ? 3 ?"},
      {QStringLiteral("Gezeichnet: K. Müller"), "Gezeichnet: K. M\xFCller"},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text.toStdString());
    QByteArray out;
    tvk::drawing::dxfText(out, 0, 0, 1, text, "TEXT", 0);
    EXPECT_EQ(out, dxfPairsText({{0, "TEXT"},
                                 {8, "TEXT"},
                                 {10, "0.000000"},
                                 {20, "0.000000"},
                                 {30, "0.0"},
                                 {40, "1.000000"},
                                 {1, value},
                                 {50, "0.000000"}}));
  }
}

TEST(DxfWriter, WholeDrawingHasOnlyLineFeeds) {
  QByteArray out;
  tvk::drawing::dxfHeader(out);
  // Left as it is, the line break would end the value early and make "Zeile 2" the next group
  // code.
  tvk::drawing::dxfText(out, 0, 0, 2, QStringLiteral("Zeile 1\r\nZeile 2"), "TEXT", 0);
  tvk::drawing::dxfFooter(out);
  EXPECT_FALSE(out.contains('\r'));
  // Every group code line still holds a number, so no pair was split.
  const QList<QByteArray> lines = out.split('\n');
  // Codes sit at even indices and values at odd ones. The closing line feed leaves an empty last
  // element, which the i + 1 bound keeps out of the check.
  for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
    bool ok = false;
    lines[i].toInt(&ok);
    EXPECT_TRUE(ok) << "line " << i << ": " << lines[i].constData();
  }
}

}  // namespace
