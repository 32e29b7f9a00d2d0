// The icon factory: the table, recolouring, pixel density and the QIcon
// variants that buttons show when hovered, checked or disabled.
#include "app/theme/IconPaths.h"
#include "app/theme/Theme.h"
#include "tests/support/ChildRun.h"

#include <QGuiApplication>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <set>

namespace tvk::test {
namespace {

using app::Theme;

// Names the command table, the tree and the panels ask for.
// clang-format off
const char* const kNames[] = {
    "new", "open", "save", "saveas", "undo", "redo", "sketch", "finish", "cancel", "line", "polyline", "rect",
    "rect_center", "circle", "circle3", "arc", "arc_center", "point", "polygon", "slot", "trim", "offset2d",
    "fillet2d", "construction", "project", "dimension", "c_coincident", "c_horizontal", "c_vertical",
    "c_parallel", "c_perpendicular", "c_tangent", "c_equal", "c_midpoint", "c_symmetric", "c_concentric",
    "c_fix", "c_collinear", "c_pointoncurve", "extrude", "revolve", "sweep", "loft", "hole", "fillet",
    "chamfer", "shell", "draft", "combine", "split", "move", "pattern_rect", "pattern_circ", "mirror",
    "plane", "axis", "box", "cylinder", "sphere", "torus", "rib", "text", "coil", "thicken", "delete_faces",
    "offset_faces", "scale", "pattern_path", "render", "orbit", "views", "copy", "paste", "surface", "gear",
    "stdpart", "fitcalc", "chain", "bolt", "section_props", "search", "plus", "arrow_down", "analysis",
    "wallthick", "distance", "compare", "batch", "turntable", "detail", "breakout", "gdt", "datum", "balloon",
    "inspection", "titleblock", "ellipse", "spline", "image", "frame", "pipe", "boss", "snaphook", "vents",
    "weld", "cabinet", "enclosure", "cutlist", "cam", "nesting", "printcheck", "cost", "lattice", "variants",
    "macro", "topopt", "motion", "instructions", "pmi", "comment", "approval", "mesh_solid", "thermal",
    "simulation", "import", "export", "measure", "section", "mass", "interference", "parameters", "settings",
    "fit", "view_iso", "view_front", "view_top", "view_right", "look_at", "perspective", "display_shaded",
    "display_wire", "eye", "eye_off", "body", "bodies", "folder", "origin", "error", "warning", "info",
    "component", "assembly", "mate", "ground", "explode", "drawing", "appearance", "sheet_base",
    "sheet_flange", "sheet_flat", "timeline", "delete", "edit", "rollback", "chevron_down", "chevron_right",
    "menu", "help", "grid", "snap", "update", "thread"
};
// clang-format on

QImage imageOf(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour of the most opaque pixel: a stroke's core.
QRgb strongest(const QImage& image) {
  QRgb best = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > qAlpha(best)) best = image.pixel(x, y);
  return best;
}

TEST(Icons, TableHoldsEveryNameWithMarkupThatParses) {
  const QHash<QString, QString>& table = app::iconPaths();
  std::set<QString> expected;
  for (const char* name : kNames) expected.insert(QString::fromLatin1(name));
  std::set<QString> actual;
  for (auto it = table.cbegin(); it != table.cend(); ++it) actual.insert(it.key());
  EXPECT_EQ(expected.size(), 172u);
  EXPECT_EQ(actual, expected);
  for (auto it = table.cbegin(); it != table.cend(); ++it) {
    const QString document =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
            "fill=\"none\" stroke=\"#000000\">%1</svg>")
            .arg(QString(it.value()).replace(QLatin1String("\"C\""), QLatin1String("\"#000000\"")));
    EXPECT_TRUE(QSvgRenderer(document.toUtf8()).isValid()) << it.key().toStdString();
    // Filled areas only through the colour placeholder, so that they follow
    // the icon's colour.
    const QString markup = it.value();
    EXPECT_EQ(markup.count(QLatin1String("fill=")), markup.count(QLatin1String("fill=\"C\"")))
        << it.key().toStdString();
  }
}

TEST(Icons, UnknownNameDrawsTheInfoIcon) {
  const Theme& theme = Theme::instance();
  for (const QColor& color : {QColor(), theme.accent}) {
    const QImage unknown = imageOf(theme.iconPixmap(QStringLiteral("gibtsnicht"), 24, color));
    EXPECT_EQ(unknown, imageOf(theme.iconPixmap(QStringLiteral("info"), 24, color)));
    EXPECT_NE(unknown, imageOf(theme.iconPixmap(QStringLiteral("save"), 24, color)));
  }
}

TEST(Icons, DrawInTheRequestedColourFullyOpaque) {
  const Theme& theme = Theme::instance();
  const struct {
    QColor asked;
    QColor drawn;
  } cases[] = {
      {QColor(255, 0, 0, 128), QColor(255, 0, 0)},
      {QColor(10, 200, 90), QColor(10, 200, 90)},
      {QColor(), theme.text},
  };
  for (const auto& c : cases) {
    const QRgb core = strongest(imageOf(theme.iconPixmap(QStringLiteral("cancel"), 48, c.asked)));
    EXPECT_EQ(qAlpha(core), 255) << c.asked.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(QColor(core).rgb(), c.drawn.rgb()) << c.asked.name(QColor::HexArgb).toStdString();
  }
}

TEST(Icons, BodyFaceIsFilledFaintlyInTheIconColour) {
  const Theme& theme = Theme::instance();
  for (const QColor& color : {QColor(0, 200, 100), theme.accent}) {
    const QImage image = imageOf(theme.iconPixmap(QStringLiteral("body"), 48, color));
    // Inside the cube's left face, away from every stroke.
    const QRgb face = image.pixel(15, 28);
    EXPECT_NEAR(qAlpha(face), 0.15 * 255, 3);
    EXPECT_NEAR(qRed(face), color.red(), 8);
    EXPECT_NEAR(qGreen(face), color.green(), 8);
    EXPECT_NEAR(qBlue(face), color.blue(), 8);
    // Outside the cube nothing is drawn.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
  }
}

TEST(Icons, IconHoldsEachStateInItsColour) {
  const Theme& theme = Theme::instance();
  const QIcon icon = theme.icon(QStringLiteral("save"), QColor(200, 100, 0));
  const QList<QSize> sizes = {{16, 16}, {20, 20}, {24, 24}, {32, 32}, {40, 40}};
  const struct {
    QIcon::Mode mode;
    QIcon::State state;
    QColor color;
  } cases[] = {
      {QIcon::Normal, QIcon::Off, QColor(200, 100, 0)},
      {QIcon::Active, QIcon::Off, theme.accent},
      {QIcon::Normal, QIcon::On, theme.accent},
      {QIcon::Disabled, QIcon::Off, theme.textMute},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(icon.availableSizes(c.mode, c.state), sizes) << c.mode << c.state;
    const QImage drawn = imageOf(icon.pixmap(QSize(24, 24), c.mode, c.state));
    EXPECT_EQ(QColor(strongest(drawn)).rgb(), c.color.rgb()) << c.mode << c.state;
    EXPECT_EQ(drawn, imageOf(theme.iconPixmap(QStringLiteral("save"), 24, c.color))) << c.mode << c.state;
  }
  EXPECT_TRUE(icon.availableSizes(QIcon::Selected, QIcon::Off).isEmpty());
  EXPECT_TRUE(icon.availableSizes(QIcon::Active, QIcon::On).isEmpty());
  EXPECT_TRUE(icon.availableSizes(QIcon::Disabled, QIcon::On).isEmpty());
  // Without a colour the icon is drawn in the text colour.
  EXPECT_EQ(QColor(strongest(imageOf(theme.icon(QStringLiteral("save")).pixmap(QSize(24, 24))))).rgb(),
            theme.text.rgb());
}

TEST(Icons, AppIconHoldsItsEightSizesAtRatioOne) {
  const QList<QSize> sizes = {{16, 16}, {24, 24}, {32, 32},   {48, 48},
                              {64, 64}, {96, 96}, {128, 128}, {256, 256}};
  const QIcon icon = Theme::instance().appIcon();
  EXPECT_EQ(icon.availableSizes(), sizes);
  EXPECT_DOUBLE_EQ(icon.pixmap(QSize(48, 48), 1.0).devicePixelRatio(), 1.0);
}

// At 125 % the pixmaps are rendered at device pixels, the program icon is not.
TEST(Icons, FollowTheScreensPixelRatio) {
  if (!inChildRun()) {
    rerunCurrentTest({QStringLiteral("QT_SCALE_FACTOR=1.25")});
    return;
  }
  const Theme& theme = Theme::instance();
  ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 1.25);
  const QPixmap small = theme.iconPixmap(QStringLiteral("save"), 16, QColor());
  EXPECT_EQ(small.size(), QSize(20, 20));
  EXPECT_DOUBLE_EQ(small.devicePixelRatio(), 1.25);
  EXPECT_EQ(theme.iconPixmap(QStringLiteral("save"), 20, QColor()).size(), QSize(25, 25));
  const QList<QSize> deviceSizes = theme.icon(QStringLiteral("save")).availableSizes();
  EXPECT_TRUE(deviceSizes.contains(QSize(20, 20)));
  EXPECT_TRUE(deviceSizes.contains(QSize(25, 25)));
  EXPECT_EQ(theme.appIcon().availableSizes().first(), QSize(16, 16));
  EXPECT_EQ(theme.appIcon().availableSizes().last(), QSize(256, 256));
}

}  // namespace
}  // namespace tvk::test
