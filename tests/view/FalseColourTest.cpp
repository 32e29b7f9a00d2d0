// The false-colour scale, the coloured field overlay and the colour legend.
#include <gtest/gtest.h>

#include <Graphic3d_MaterialAspect.hxx>
#include <Poly_Triangulation.hxx>
#include <Prs3d_Drawer.hxx>
#include <Prs3d_ShadingAspect.hxx>
#include <TColStd_HArray1OfInteger.hxx>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/theme/Theme.h"
#include "app/view/ColorRamp.h"
#include "app/view/FieldOverlay.h"
#include "app/view/SimLegend.h"
#include "tests/app/SheetRecording.h"
#include "tests/support/ModalAnswer.h"

namespace tvk::test {
namespace {

QColor rgbF(float r, float g, float b) {
  return QColor::fromRgbF(r, g, b, 1.0f);
}

TEST(ColorRamp, StopsInterpolationAndClamping) {
  struct Case {
    double t;
    QColor expected;
  } const cases[] = {
      {0, rgbF(0.13f, 0.25f, 0.85f)},    {0.25, rgbF(0.0f, 0.75f, 0.95f)},
      {0.5, rgbF(0.15f, 0.85f, 0.35f)},  {0.75, rgbF(0.98f, 0.85f, 0.15f)},
      {1, rgbF(0.9f, 0.15f, 0.12f)},     {0.625, rgbF(0.565f, 0.85f, 0.25f)},
      {0.125, rgbF(0.065f, 0.5f, 0.9f)}, {-0.5, rgbF(0.13f, 0.25f, 0.85f)},
      {-5, rgbF(0.13f, 0.25f, 0.85f)},   {1.5, rgbF(0.9f, 0.15f, 0.12f)},
      {7, rgbF(0.9f, 0.15f, 0.12f)},     {std::nan(""), rgbF(0.13f, 0.25f, 0.85f)},
  };
  for (const Case& c : cases) EXPECT_EQ(app::colorRamp(c.t), c.expected) << c.t;
}

TEST(FieldOverlay, NodesTrianglesColoursAndMaterial) {
  const std::vector<gp_Pnt> nodes{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  const std::vector<std::array<std::int32_t, 3>> triangles{{0, 1, 2}, {3, 4, 5}};
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, QColor(1, 2, 3), QColor(250, 128, 7), Qt::white};
  const Handle(AIS_Triangulation) overlay =
      app::makeFieldOverlay(nodes, triangles, [&](std::uint64_t i) { return colours[i]; });

  const Handle(Poly_Triangulation) mesh = overlay->GetTriangulation();
  ASSERT_EQ(mesh->NbNodes(), 6);
  ASSERT_EQ(mesh->NbTriangles(), 2);
  EXPECT_FALSE(mesh->HasUVNodes());
  EXPECT_FALSE(mesh->HasNormals());
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(mesh->Node(i + 1).IsEqual(nodes[i], 1e-12)) << i;
  int a, b, c;
  mesh->Triangle(1).Get(a, b, c);
  EXPECT_EQ((std::array{a, b, c}), (std::array{1, 2, 3}));
  mesh->Triangle(2).Get(a, b, c);
  EXPECT_EQ((std::array{a, b, c}), (std::array{4, 5, 6}));

  const Handle(TColStd_HArray1OfInteger) words = overlay->GetColors();
  ASSERT_EQ(words->Lower(), 1);
  ASSERT_EQ(words->Upper(), 6);
  const quint32 expected[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF030201u, 0xFF0780FAu, 0xFFFFFFFFu};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<quint32>(words->Value(i + 1)), expected[i]) << i;

  const Graphic3d_MaterialAspect material = overlay->Attributes()->ShadingAspect()->Material();
  EXPECT_EQ(material.Name(), Graphic3d_NameOfMaterial_UserDefined);
  const auto near = [](const Quantity_Color& q, double r, double g, double b) {
    return std::abs(q.Red() - r) < 1e-6 && std::abs(q.Green() - g) < 1e-6 && std::abs(q.Blue() - b) < 1e-6;
  };
  EXPECT_TRUE(near(material.AmbientColor(), 0.45, 0.45, 0.45));
  EXPECT_TRUE(near(material.DiffuseColor(), 1, 1, 1));
  EXPECT_TRUE(near(material.SpecularColor(), 0.08, 0.08, 0.08));
  EXPECT_TRUE(near(material.EmissiveColor(), 0, 0, 0));

  const Handle(AIS_Triangulation) empty =
      app::makeFieldOverlay({}, {}, [](std::uint64_t) { return QColor(); });
  EXPECT_EQ(empty->GetTriangulation()->NbNodes(), 0);
  EXPECT_EQ(empty->GetTriangulation()->NbTriangles(), 0);
}

// What a painter drew: the texts (by the sheet tests' recording engine) and
// the lines with their pen colour.
struct Drawn {
  struct Line {
    QLineF line;
    QColor colour;
  };
  std::vector<Line> lines;
  std::vector<RecordedPaintText> texts;
};

class LineEngine : public RecordingEngine {
 public:
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) drawn.lines.push_back({lines[i], state->pen().color()});
  }
  Drawn drawn;
};

class LineDevice : public RecordingDevice {
 public:
  QPaintEngine* paintEngine() const override { return &lineEngine; }
  mutable LineEngine lineEngine;
};

Drawn paintLegend(app::SimLegend& legend) {
  LineDevice device;
  {
    QPainter painter(&device);
    legend.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  Drawn drawn = device.lineEngine.drawn;
  drawn.texts = device.lineEngine.texts;
  return drawn;
}

std::vector<QString> labels(const Drawn& d) {
  std::vector<QString> out;
  for (const auto& t : d.texts)
    if (t.weight == QFont::Normal) out.push_back(t.text);
  return out;
}

// Horizontal bar rows (x 12 … 27) and the tick marks (x 29 … 33).
std::vector<Drawn::Line> linesFrom(const Drawn& d, double x0, double x1) {
  std::vector<Drawn::Line> out;
  for (const auto& l : d.lines)
    if (std::abs(l.line.x1() - x0) < 0.5 && std::abs(l.line.x2() - x1) < 0.5 && l.line.dy() == 0)
      out.push_back(l);
  return out;
}

TEST(SimLegend, WidgetLabelsBarAndTicks) {
  QWidget parent;
  app::SimLegend legend(&parent);
  EXPECT_EQ(legend.size(), QSize(185, 250));
  EXPECT_TRUE(legend.isHidden());
  EXPECT_TRUE(legend.testAttribute(Qt::WA_TransparentForMouseEvents));

  const QString minus = QString(QChar(0x2212));
  EXPECT_EQ(labels(paintLegend(legend)),
            (std::vector<QString>{"1,000 ", "0,800 ", "0,600 ", "0,400 ", "0,200 ", "0,000 "}));

  struct Case {
    double min, max;
    std::vector<QString> expected;
  } const cases[] = {
      {-20,
       5,
       {"5,0 °C", "0,0 °C", minus + "5,0 °C", minus + "10,0 °C", minus + "15,0 °C", minus + "20,0 °C"}},
      {2.5, 7.5, {"7,500 °C", "6,500 °C", "5,500 °C", "4,500 °C", "3,500 °C", "2,500 °C"}},
      {0, 250, {"250,0 °C", "200,0 °C", "150,0 °C", "100,0 °C", "50,0 °C", "0,0 °C"}},
      {3, 3, std::vector<QString>(6, "3,000 °C")},
  };
  for (const Case& c : cases) {
    legend.setRange(QStringLiteral("Temperatur"), QStringLiteral("°C"), c.min, c.max, false);
    EXPECT_TRUE(legend.isHidden());
    const Drawn d = paintLegend(legend);
    EXPECT_EQ(labels(d), c.expected) << c.min << " " << c.max;
    ASSERT_FALSE(d.texts.empty());
    EXPECT_EQ(d.texts.front().text, QStringLiteral("Temperatur"));
    EXPECT_EQ(d.texts.front().weight, QFont::Bold);
  }

  // At height 180 the bar has 136 rows, red on top; the last tick lies one
  // pixel below its last row.
  legend.setFixedHeight(180);
  legend.setRange(QStringLiteral("Temperatur"), QStringLiteral("°C"), -20, 5, false);
  Drawn d = paintLegend(legend);
  std::vector<Drawn::Line> rows = linesFrom(d, 12, 27);
  ASSERT_EQ(rows.size(), 136u);
  EXPECT_EQ(rows.front().line.y1(), 30);
  EXPECT_EQ(rows.back().line.y1(), 165);
  EXPECT_EQ(rows.front().colour, app::colorRamp(1));
  EXPECT_EQ(rows.back().colour, app::colorRamp(1.0 / 136));
  const std::vector<Drawn::Line> ticks = linesFrom(d, 29, 33);
  ASSERT_EQ(ticks.size(), 6u);
  EXPECT_EQ(ticks.front().line.y1(), 30);
  EXPECT_EQ(ticks.back().line.y1(), 166);

  legend.setRange(QStringLiteral("Sicherheit"), QString(), 0, 4, true);
  d = paintLegend(legend);
  rows = linesFrom(d, 12, 27);
  ASSERT_EQ(rows.size(), 136u);
  EXPECT_EQ(rows.front().colour, app::colorRamp(0));
  EXPECT_EQ(rows.back().colour, app::colorRamp(1 - 1.0 / 136));
  EXPECT_EQ(labels(d).front(), QStringLiteral("4,000 "));
}

TEST(SimLegend, ScreenshotOverDarkPicture) {
  app::Theme::instance().apply(*qApp);
  QWidget parent;
  app::SimLegend legend(&parent);
  legend.setRange(QStringLiteral("Vergleichsspannung"), QStringLiteral("MPa"), -12.5, 240, false);
  QImage picture(420, 290, QImage::Format_RGB32);
  picture.fill(QColor(48, 48, 52));
  {
    QPainter p(&picture);
    legend.render(&p, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
  }
  ASSERT_TRUE(picture.save(screenshotPath(QStringLiteral("sim-legend.png"))));
  // The bar runs from red at the top over green to blue at the bottom, and
  // the box covers the picture.
  const auto distance = [](QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
  };
  const QColor top = picture.pixel(20 + 20, 20 + 35), middle = picture.pixel(20 + 20, 20 + 133),
               bottom = picture.pixel(20 + 20, 20 + 230);
  EXPECT_GT(top.red(), 2 * top.blue());
  EXPECT_GT(middle.green(), 2 * middle.red());
  EXPECT_GT(bottom.blue(), 2 * bottom.red());
  EXPECT_GT(distance(picture.pixel(20 + 100, 20 + 240), QColor(48, 48, 52)), 10);
}

}  // namespace
}  // namespace tvk::test
