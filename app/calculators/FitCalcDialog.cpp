#include "app/calculators/FitCalcDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "app/calculators/CalcWidgets.h"
#include "app/theme/Theme.h"
#include "drawing/Iso286.h"
#include "drawing/NumberFormat.h"
#include "model/calculators/Tolerances.h"

namespace tvk::app {

namespace {

using drawing::formatDeviation;
using drawing::formatNumber;

// Both tolerance zones against the zero line, the largest deviation 15 px
// below the top edge and the smallest 15 px above the bottom edge.
class FitDiagram : public QWidget {
 public:
  ~FitDiagram() override = default;
  QSize sizeHint() const override { return {360, 150}; }
  QSize minimumSizeHint() const override { return {300, 150}; }

  model::FitResult result;

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::instance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.bg1);
    if (!result.valid) return;
    const double w = width();
    const double h = height();
    const double top = std::max({0.0, result.holeUpper, result.shaftUpper});
    const double bottom = std::min({0.0, result.holeLower, result.shaftLower});
    const double span = std::max(1e-6, top - bottom);
    auto y = [&](double v) { return (h - 30) * (top - v) / span + 15; };

    p.setPen(QPen(theme.textDim, 1, Qt::DashLine));
    p.drawLine(QPointF(10, y(0)), QPointF(w - 10, y(0)));
    p.drawText(QPointF(12, y(0) - 4), QStringLiteral("Nulllinie"));

    auto zone = [&](double x, const QColor& colour, const QString& label, double upper, double lower) {
      const QRectF box(x, y(upper), 80, std::max(y(lower) - y(upper), 2.0));
      QColor fill = colour;
      fill.setAlpha(70);
      p.setPen(QPen(colour, 1.5, Qt::SolidLine));
      p.setBrush(fill);
      p.drawRect(box);
      p.setPen(theme.text);
      p.drawText(QPointF(x, y(upper) - 4), label);
    };
    zone(0.3 * w - 40, theme.accent, QStringLiteral("Bohrung"), result.holeUpper, result.holeLower);
    zone(0.65 * w - 40, theme.accent3, QStringLiteral("Welle"), result.shaftUpper, result.shaftLower);
  }
};

QString limitsRow(double nominal, const QString& cls, double upper, double lower) {
  return QStringLiteral("%1 %2 (%3 / %4) → %5 … %6")
      .arg(formatNumber(nominal, -1), cls, formatDeviation(upper, 3), formatDeviation(lower, 3),
           formatNumber(nominal + lower, 3), formatNumber(nominal + upper, 3));
}

}  // namespace

FitCalcDialog::FitCalcDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Passungsrechner (ISO 286)"), QStringLiteral("fitcalc"), parent) {
  auto* form = new QFormLayout(body);
  QDoubleSpinBox* nominal = calcRangeSpinBox(20, 1, 500, 2, QStringLiteral("mm"), 1);
  auto* hole = new QComboBox;
  hole->addItems(drawing::holeFitClasses());
  hole->setCurrentText(QStringLiteral("H7"));
  auto* shaft = new QComboBox;
  shaft->addItems(drawing::shaftFitClasses());
  shaft->setCurrentText(QStringLiteral("g6"));
  auto* diagram = new FitDiagram;
  QLabel* result = calcResultLabel();
  form->addRow(QStringLiteral("Nennmaß"), nominal);
  form->addRow(QStringLiteral("Bohrung"), hole);
  form->addRow(QStringLiteral("Welle"), shaft);
  form->addRow(diagram);
  form->addRow(result);

  bindRecompute(this, [nominal, hole, shaft, diagram, result] {
    // A size typed beyond the tables is refused by name while it stands in
    // the field; no result of the last size may stand beside it.
    if (const QString refusal = calcRangeRefusal(nominal, QStringLiteral("Nennmaß")); !refusal.isEmpty()) {
      diagram->result = {};
      diagram->update();
      result->setText(refusal);
      return;
    }
    const double h = nominal->value();
    const model::FitResult r = model::computeFit(h, hole->currentText(), shaft->currentText());
    diagram->result = r;
    diagram->update();
    if (!r.valid) {
      result->setText(QStringLiteral("Für dieses Nennmaß gibt es keine Tabellenwerte (1 … 500 mm)."));
      return;
    }
    // The labels test the sign exactly; the kind allows for rounding noise.
    QString text = QStringLiteral("<table>");
    text +=
        calcResultRow(QStringLiteral("Bohrung"), limitsRow(h, hole->currentText(), r.holeUpper, r.holeLower));
    text += calcResultRow(QStringLiteral("Welle"),
                          limitsRow(h, shaft->currentText(), r.shaftUpper, r.shaftLower));
    text +=
        calcResultRow(r.minClearance >= 0 ? QStringLiteral("Kleinstspiel") : QStringLiteral("Größtübermaß"),
                      formatMicrons(std::abs(r.minClearance)));
    text +=
        calcResultRow(r.maxClearance >= 0 ? QStringLiteral("Größtspiel") : QStringLiteral("Kleinstübermaß"),
                      formatMicrons(std::abs(r.maxClearance)));
    text += calcResultRow(QStringLiteral("Passungsart"), model::fitKindName(r));
    result->setText(text + QStringLiteral("</table>"));
  });
  connect(nominal, &QDoubleSpinBox::valueChanged, this, &FitCalcDialog::compute);
  connect(nominal, &QDoubleSpinBox::textChanged, this, &FitCalcDialog::compute);
  connect(hole, &QComboBox::currentTextChanged, this, &FitCalcDialog::compute);
  connect(shaft, &QComboBox::currentTextChanged, this, &FitCalcDialog::compute);
  compute();

  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(500, 640);
}

void FitCalcDialog::compute() {
  runRecompute(this);
}

}  // namespace tvk::app
