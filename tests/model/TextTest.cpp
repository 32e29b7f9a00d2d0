// Text features built by real recomputes: letter size and placement, the
// alignment and turn of the line, the fonts, embossing and engraving.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;
using tvk::test::ShapeMeasure;

namespace {

// The letters of a text feature made a body of their own.
ShapeMeasure letters(QJsonObject params) {
  Model m;
  params.insert("op", "new");
  Feature* f = m.add("text", params);
  m.build();
  EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  return m.onlyBody();
}

}  // namespace

TEST(Text, LettersStandOnThePlaneAtTheTextPoint) {
  const ShapeMeasure s = letters({});
  EXPECT_TRUE(s.valid);
  EXPECT_NEAR(s.zmin, -0.02, 1e-6);
  EXPECT_NEAR(s.zmax, 1, 1e-6);
  // Flipped, they grow the other way from the plane.
  const ShapeMeasure flipped = letters({{"flip", true}});
  EXPECT_NEAR(flipped.zmin, -1, 1e-6);
  EXPECT_NEAR(flipped.zmax, 0.02, 1e-6);
  // Centred on the origin both ways, about as high as asked.
  EXPECT_NEAR((s.xmin + s.xmax) / 2, 0, 1.0);
  EXPECT_NEAR((s.ymin + s.ymax) / 2, 0, 1.0);
  EXPECT_GT(s.dx(), 30);
  // A capital alone has the height asked for.
  EXPECT_NEAR(letters({{"text", "H"}}).dy(), 10, 0.2);
  EXPECT_NEAR(letters({{"text", "H"}, {"height", "5 mm"}}).dy(), 5, 0.1);
  // Blanks around the text are not written.
  EXPECT_NEAR(letters({{"text", "  H \t"}, {"align", "left"}}).xmin,
              letters({{"text", "H"}, {"align", "left"}}).xmin, 1e-9);
}

TEST(Text, AlignmentTurnAndPosition) {
  const QJsonObject hello{{"text", "Hallo"}};
  const auto with = [&](QJsonObject extra) {
    for (auto it = hello.begin(); it != hello.end(); ++it) extra.insert(it.key(), it.value());
    return letters(extra);
  };
  const ShapeMeasure left = with({{"align", "left"}});
  const ShapeMeasure right = with({{"align", "right"}});
  const ShapeMeasure odd = with({{"align", "oben"}});
  EXPECT_GT(left.xmin, -0.1);
  EXPECT_LT(left.xmin, 1.5);
  EXPECT_LT(right.xmax, 0.1);
  EXPECT_GT(right.xmax, -1.5);
  EXPECT_NEAR((odd.xmin + odd.xmax) / 2, 0, 1.0);

  const ShapeMeasure turned = with({{"angle", "90 deg"}});
  EXPECT_GT(turned.dy(), 3 * turned.dx());
  const ShapeMeasure hair = with({{"angle", "1e-10"}});
  EXPECT_NEAR(hair.xmin, odd.xmin, 1e-9);

  const ShapeMeasure moved = with({{"x", "30"}, {"y", "-20"}});
  EXPECT_NEAR(moved.xmin, odd.xmin + 30, 1e-6);
  EXPECT_NEAR(moved.ymin, odd.ymin - 20, 1e-6);
  // On the XZ plane (normal −Y) the letters stand up along Z and grow to −Y.
  const ShapeMeasure upright = with({{"plane", datumRef(OriginXZ)}});
  EXPECT_NEAR(upright.ymin, -1, 1e-6);
  EXPECT_NEAR(upright.ymax, 0.02, 1e-6);
  EXPECT_GT(upright.dz(), 8);
}

TEST(Text, MonoFontGivesEveryLetterOneWidth) {
  const auto width = [](const char* font, const char* text) {
    return letters({{"text", text}, {"font", font}, {"bold", false}}).dx();
  };
  const double monoNarrow = width("mono", "i.i.i.i.i"), monoWide = width("mono", "MWMWMWMWM");
  EXPECT_NEAR(monoNarrow, monoWide, 0.1 * monoWide);
  EXPECT_LT(width("sans", "i.i.i.i.i"), 0.6 * width("sans", "MWMWMWMWM"));
  // The serif face differs from the sans face, and bold from regular.
  EXPECT_GT(std::abs(width("serif", "MWMWMWMWM") - width("sans", "MWMWMWMWM")), 0.5);
  EXPECT_GT(letters({{"text", "MWMWMWMWM"}}).volume,
            1.1 * letters({{"text", "MWMWMWMWM"}, {"bold", false}}).volume);
}

TEST(Text, EmbossAndEngraveOnABox) {
  // The box's top face lies at z = 20; the text plane is a sketch plane there.
  const auto onBox = [](const char* op) {
    Model m;
    m.add("box", {{"length", "80"}, {"width", "30"}, {"height", "20"}});
    Feature* top = m.sketch();
    top->params.insert("offset", "20");
    Feature* text = m.add("text", {{"plane", tvk::test::featureRef(top)}, {"op", op}});
    m.build();
    EXPECT_TRUE(text->error.isEmpty()) << text->error.toStdString();
    const ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    return s;
  };
  const double box = 80 * 30 * 20;
  const ShapeMeasure embossed = onBox("join");
  const ShapeMeasure engraved = onBox("cut");
  EXPECT_NEAR(embossed.zmax, 21, 1e-6);
  EXPECT_NEAR(engraved.zmax, 20, 1e-6);
  EXPECT_GT(embossed.volume, box + 100);
  // Raised and sunk by the same depth: the letters' volume both ways.
  EXPECT_NEAR(embossed.volume - box, box - engraved.volume, 1e-3 * (embossed.volume - box));
}

TEST(Text, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"blanks only", {{"text", "   "}}, "Text eingeben"},
      {"no text", {{"text", QJsonValue()}}, "Text eingeben"},
      {"height 0", {{"height", "0"}}, "Schrifthöhe und Tiefe müssen größer als 0 sein"},
      {"depth negative", {{"depth", "-1"}}, "Schrifthöhe und Tiefe müssen größer als 0 sein"},
      {"too long", {{"text", QString(501, 'x')}}, "Text zu lang (höchstens 500 Zeichen)"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("text", c.params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(m.state().bodies.empty());
  }
}
