// A dimension's label: its wording in the chosen display mode and its box on
// screen, which both painting and hit testing use.
#include "app/sketcher/SketchScreen.h"
#include "app/theme/Theme.h"
#include "model/ValueText.h"
#include "model/expr/Expression.h"
#include "sketch/Angles.h"
#include "sketch/Equations.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSettings>

#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

constexpr int kLabelFontPixels = 12;
constexpr double kLabelPadX = 12;
constexpr double kLabelPadY = 4;
constexpr double kDimensionAtMargin = 4;
constexpr int kLengthDecimals = 3;
constexpr int kAngleDecimals = 2;
// Limit on the cached text widths, so that ever new values cannot grow the table without end.
constexpr qsizetype kRememberedAdvances = 4096;

QString number(double value, int decimals) {
  return model::formatValueComma(value, decimals);
}

// Drops the sign, so an angle of -π/2 is labelled 90.
double degrees(double radians) {
  return toDegrees(std::abs(radians));
}

const QString kSettingKey = QStringLiteral("sketchDimDisplay");

}  // namespace

// Mode 0 shows the value, 1 the name, and any other the name with its value or formula. Driven
// dimensions show the measured value in parentheses.
QString labelText(const sketch::Sketch* s, const sketch::Constraint& c, int mode) {
  QString text;
  if (c.driven) {
    // Without a sketch to measure, the stored value has to do.
    const double m = s ? sketch::measureConstraint(*s, c) : c.value;
    if (c.type == sketch::Radius)
      text = QStringLiteral("(R%1)").arg(number(std::abs(m), kLengthDecimals));
    else if (c.type == sketch::Diameter)
      text = QStringLiteral("(⌀%1)").arg(number(std::abs(m), kLengthDecimals));
    else if (c.type == sketch::Angle)
      text = QStringLiteral("(%1°)").arg(number(degrees(m), kAngleDecimals));
    else
      text = QStringLiteral("(%1)").arg(number(std::abs(m), kLengthDecimals));
  } else if (c.type == sketch::Radius) {
    text = QStringLiteral("R") + number(c.value, kLengthDecimals);
  } else if (c.type == sketch::Diameter) {
    text = QStringLiteral("⌀") + number(c.value, kLengthDecimals);
  } else if (c.type == sketch::Angle) {
    text = number(degrees(c.value), kAngleDecimals) + QStringLiteral("°");
  } else {
    text = number(c.value, kLengthDecimals);
  }
  const QString expression = QString::fromStdString(c.expression);
  if (!expression.isEmpty()) text = QStringLiteral("ƒx ") + text;

  const QString name = QString::fromStdString(c.name);
  // A dimension without a name shows its value in every mode.
  if (name.isEmpty() || mode == 0) return text;
  if (mode == 1) return c.driven ? QStringLiteral("(%1)").arg(name) : name;
  // A formula replaces the value text, including its ƒx mark; a plain value of 25 on d1 reads "d1
  // = 25".
  return name + QStringLiteral(" = ") + (expression.isEmpty() ? text : model::displayExpression(expression));
}

QString SketchEditor::dimensionText(const sketch::Constraint& c) const {
  return labelText(sketch(), c, dimDisplayMode());
}

sketch::Vec2 SketchEditor::dimensionAnchor(const sketch::Constraint& c) const {
  const sketch::Sketch* s = sketch();
  return s ? meanAnchor(EntityLookup(*s), c) : sketch::Vec2{};
}

namespace {

// The label font's metrics and the advances of the texts measured so far:
// labels repeat a handful of texts, and shaping one costs far more than
// looking it up. Measured in the theme's font, which registering the
// embedded fonts may change.
struct LabelMetrics {
  QString family;
  // QFontMetricsF has no default constructor, so this holds the application font until
  // labelMetrics() first puts in the theme's.
  QFontMetricsF metrics{QFont()};
  QHash<QString, double> advances;
};

LabelMetrics& labelMetrics() {
  static LabelMetrics label;
  // A new family makes the remembered widths wrong, so they are cleared with the metrics. While
  // the family is still empty, everything is set up anew on each call.
  if (label.family != Theme::instance().monoFamily || label.family.isEmpty()) {
    label.family = Theme::instance().monoFamily;
    label.metrics = QFontMetricsF(Theme::instance().monoFont(kLabelFontPixels));
    label.advances.clear();
  }
  return label;
}

}  // namespace

double labelAdvance(const QString& text) {
  LabelMetrics& label = labelMetrics();
  const auto known = label.advances.constFind(text);
  if (known != label.advances.constEnd()) return *known;
  // Emptying the whole table at the limit needs no record of which texts were used last; widths
  // are simply measured again.
  if (label.advances.size() >= kRememberedAdvances) label.advances.clear();
  const double advance = label.metrics.horizontalAdvance(text);
  label.advances.insert(text, advance);
  return advance;
}

// The padding is the total for both sides. An advance of 30 makes the box 42 wide, so around x =
// 100 it starts at 79.
QRectF labelRect(const QString& text, QPointF centre) {
  const double width = labelAdvance(text) + kLabelPadX;
  const double height = labelMetrics().metrics.height() + kLabelPadY;
  return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

// All three output pointers may be null, and the lines are worked out only if one of their lists
// is wanted. The label offset is added in sketch coordinates before the conversion to the screen,
// so it scales with the zoom.
QRectF SketchEditor::dimensionLayout(const sketch::Constraint& c, QString* text,
                                     std::vector<QLineF>* segments, std::vector<QPolygonF>* paths) const {
  const QString label = dimensionText(c);
  const sketch::Vec2 at = dimensionAnchor(c) + c.labelOffset;
  if (text) *text = label;
  if (segments || paths) dimensionLines(c, at, segments, paths);
  return labelRect(label, toScreen(at));
}

DimLayout SketchEditor::layoutDimension(const sketch::Constraint& c, bool withLines) const {
  DimLayout layout;
  layout.rect = withLines ? dimensionLayout(c, &layout.text, &layout.segments, &layout.paths)
                          : dimensionLayout(c, &layout.text);
  return layout;
}

// Read from the settings on each call, with 0, the plain value, as the default.
int SketchEditor::dimDisplayMode() {
  return QSettings().value(kSettingKey, 0).toInt();
}

// Stored before repainting, because label texts read the mode back from the settings.
void SketchEditor::setDimDisplayMode(int mode) {
  QSettings().setValue(kSettingKey, mode);
  repaint();
}

// Returns the id of the first label whose box, widened by the margin on every side, holds the
// point. 0 means no hit or no current screen layout, and fillSketchContextMenu relies on that to
// offer the general menu.
int SketchEditor::dimensionAt(QPoint widgetPoint) const {
  const SketchScreenCache* screen = currentScreen(*this);
  if (!screen) return 0;
  const QPointF p(widgetPoint);
  for (const ScreenLabel& label : screen->labels)
    if (label.rect.adjusted(-kDimensionAtMargin, -kDimensionAtMargin, kDimensionAtMargin, kDimensionAtMargin)
            .contains(p))
      return label.id;
  return 0;
}

}  // namespace tvk::app
