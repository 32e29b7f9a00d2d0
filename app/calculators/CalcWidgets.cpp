#include "app/calculators/CalcWidgets.h"
#include "app/theme/Theme.h"

#include <QDoubleSpinBox>
#include <QLabel>

#include "drawing/NumberFormat.h"

namespace tvk::app {

namespace {

const char* const kRecomputeName = "calcRecompute";

class Recompute : public QObject {
 public:
  Recompute(QObject* parent, std::function<void()> run) : QObject(parent), run(std::move(run)) {
    setObjectName(QLatin1String(kRecomputeName));
  }
  std::function<void()> run;
};

}  // namespace

QDoubleSpinBox* calcSpinBox(double value, double minimum, double maximum, int decimals, const QString& unit,
                            double step) {
  auto* box = new QDoubleSpinBox;
  box->setRange(minimum, maximum);
  box->setDecimals(decimals);
  box->setValue(value);
  box->setSingleStep(step);
  if (!unit.isEmpty()) box->setSuffix(QLatin1Char(' ') + unit);
  return box;
}

QLabel* calcResultLabel() {
  auto* label = new QLabel;
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setMinimumHeight(150);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QString calcResultRow(const QString& label, const QString& value) {
  return QStringLiteral("<tr><td style='padding-right:14px;color:%1'>%2</td><td><b>%3</b></td></tr>")
      .arg(Theme::instance().textLabel.name(), label, value);
}

QString formatMicrons(double mm) {
  return drawing::formatNumber(mm * 1000, 0) + QStringLiteral(" µm");
}

void bindRecompute(QObject* dialog, std::function<void()> recompute) {
  new Recompute(dialog, std::move(recompute));
}

void runRecompute(QObject* dialog) {
  for (QObject* child : dialog->children())
    if (auto* recompute = dynamic_cast<Recompute*>(child)) {
      recompute->run();
      return;
    }
}

}  // namespace tvk::app
