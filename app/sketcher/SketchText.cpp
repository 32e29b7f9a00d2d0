// A line of text as ordinary sketch curves, for engraving: the glyph outlines
// of a font become lines and splines placed with the start of their baseline
// on a clicked point, scaled so that capital letters have the chosen height.
#include "app/shell/TvkDialog.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchTools.h"
#include "sketch/PointCache.h"
#include "sketch/SketchJson.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTransform>

#include <cmath>

namespace tvk::app {

namespace {

constexpr int kOutlinePixels = 200;
constexpr double kFallbackCapHeight = 140;
constexpr double kMinHeight = 0.5;
constexpr double kMaxHeight = 2000;
constexpr double kShortestLine = 1e-9;
constexpr double kMergeFactor = 1e-5;

const QString kTextKey = QStringLiteral("sketchText/text");
const QString kFontKey = QStringLiteral("sketchText/font");
const QString kHeightKey = QStringLiteral("sketchText/height");
const QString kBoldKey = QStringLiteral("sketchText/bold");
const QString kDefaultFamily = QStringLiteral("DejaVu Sans");

sketch::Vec2 vec(const QPointF& p) {
  return {p.x(), p.y()};
}

}  // namespace

void SketchEditor::insertText() {
  QSettings settings;
  TvkDialog dialog(QStringLiteral("Text in die Skizze"), QStringLiteral("text"), context_->parent());
  auto* form = new QFormLayout(dialog.body);
  auto* textField = new QLineEdit(settings.value(kTextKey, QStringLiteral("Tarvik")).toString(), dialog.body);
  auto* fontChoice = new QFontComboBox(dialog.body);
  // A family that is not installed would be replaced by whatever the platform
  // finds closest; the dialog shows the one the outlines are made with.
  const QString stored = settings.value(kFontKey, textFont()).toString();
  const QStringList installed = QFontDatabase::families();
  const QString family = installed.contains(stored) ? stored : kDefaultFamily;
  fontChoice->setCurrentFont(QFont(family));
  auto* heightField = new QDoubleSpinBox(dialog.body);
  heightField->setRange(kMinHeight, kMaxHeight);
  heightField->setDecimals(2);
  heightField->setSuffix(QStringLiteral(" mm"));
  heightField->setValue(settings.value(kHeightKey, textHeight()).toDouble());
  auto* boldBox = new QCheckBox(QStringLiteral("Fett"), dialog.body);
  boldBox->setChecked(settings.value(kBoldKey, false).toBool());
  form->addRow(QStringLiteral("Text"), textField);
  form->addRow(QStringLiteral("Schrift"), fontChoice);
  form->addRow(QStringLiteral("Höhe der Großbuchstaben"), heightField);
  form->addRow(QString(), boldBox);
  dialog.addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* place = dialog.addButton(QStringLiteral("Platzieren"), true);
  QObject::connect(place, &QPushButton::clicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return;

  const QString typed = textField->text();
  if (typed.trimmed().isEmpty()) {
    context_->showToast(QStringLiteral("Kein Text eingegeben – nichts zu platzieren"), true);
    return;
  }
  text() = typed;
  textFont() = fontChoice->currentFont().family();
  textHeight() = heightField->value();
  textBold() = boldBox->isChecked();
  settings.setValue(kTextKey, text());
  settings.setValue(kFontKey, textFont());
  settings.setValue(kHeightKey, textHeight());
  settings.setValue(kBoldKey, textBold());
  setTool(TextPlace);
}

QPainterPath SketchEditor::textOutline(sketch::Vec2 baselineStart) const {
  const SketchTextTool& chosen = toolOf<SketchTextTool>(TextPlace);
  QFont font(chosen.font);
  font.setPixelSize(kOutlinePixels);
  font.setWeight(chosen.bold ? QFont::Bold : QFont::Normal);
  // Unhinted, so that the outline is the font's own and not fitted to pixels.
  font.setHintingPreference(QFont::PreferNoHinting);
  QPainterPath outline;
  outline.addText(0, 0, font, chosen.text);
  // The font engine gives its cap height in whole pixels, 0.1 % off at this
  // size; the top of the capital H is the cap height exactly.
  const QFontMetricsF metrics(font);
  double cap = 0;
  if (metrics.inFont(QLatin1Char('H'))) {
    QPainterPath h;
    h.addText(0, 0, font, QStringLiteral("H"));
    cap = -h.boundingRect().top();
  }
  if (!(cap > 0)) cap = metrics.capHeight();
  if (!(cap > 0)) cap = kFallbackCapHeight;
  const double s = chosen.height / cap;
  return QTransform(s, 0, 0, -s, baselineStart.x, baselineStart.y).map(outline);
}

void SketchEditor::placeText(sketch::Vec2 position) {
  sketch::Sketch* s = sketch();
  if (text().isEmpty() || !s) return;
  const QPainterPath outline = textOutline(position);
  // Taken by hand rather than with pushUndo: a text the font draws nothing
  // for must leave no step behind.
  const QJsonObject before = sketch::sketchToJson(*s);
  sketch::PointCache cache(*s, textHeight() * kMergeFactor);
  int made = 0;
  sketch::Vec2 current{0, 0};
  const int count = outline.elementCount();
  for (int i = 0; i < count;) {
    const QPainterPath::Element e = outline.elementAt(i);
    if (e.isMoveTo()) {
      current = vec(e);
      ++i;
    } else if (e.isLineTo()) {
      const sketch::Vec2 q = vec(e);
      if ((q - current).length() > kShortestLine) {
        s->addLine(cache.findOrAdd(current), cache.findOrAdd(q));
        ++made;
      }
      current = q;
      ++i;
    } else if (e.isCurveTo() && i + 2 < count) {
      std::vector<sketch::Vec2> run{current};
      while (i + 2 < count && outline.elementAt(i).isCurveTo()) {
        const sketch::Vec2 c1 = vec(outline.elementAt(i));
        const sketch::Vec2 c2 = vec(outline.elementAt(i + 1));
        const sketch::Vec2 end = vec(outline.elementAt(i + 2));
        run.push_back((current + c1 * 3 + c2 * 3 + end) / 8);
        run.push_back(end);
        current = end;
        i += 3;
      }
      // The points between the ends are made only for a spline that will be.
      const std::int32_t first = cache.findOrAdd(run.front());
      const std::int32_t last = cache.findOrAdd(run.back());
      const bool closed = first == last;
      if (closed && run.size() < 4) continue;
      std::vector<std::int32_t> ids{first};
      for (size_t k = 1; k + 1 < run.size(); ++k) ids.push_back(s->addPoint(run[k], true));
      if (!closed) ids.push_back(last);
      s->addSpline(ids, closed);
      ++made;
    } else {
      ++i;  // control points without their curve
    }
  }
  if (made == 0) {
    sketch::sketchFromJson(*s, before);
    context_->showToast(QStringLiteral("Die Schrift liefert für diesen Text keine Umrisse"), true);
    return;
  }
  pushUndoState(before);
  // Reported by the refresh: the bar would otherwise be laid out once more
  // for the new tool with the old degrees of freedom.
  switchTool(Select);
  refresh();
  context_->showToast(QStringLiteral("Text eingefügt (%1 Kurven)").arg(made), false);
}

}  // namespace tvk::app
