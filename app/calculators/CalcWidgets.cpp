#include "app/calculators/CalcWidgets.h"
#include "app/theme/Theme.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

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

class RangeSpinBox : public QDoubleSpinBox {
 public:
  RangeSpinBox() {
    // The box itself tells only of a new value: a refusal must follow each
    // key, go as soon as the text is a value again (maybe the one it had),
    // and go when the box puts the last value back as the editing ends.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { Q_EMIT textChanged(text()); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { Q_EMIT textChanged(text()); });
  }

  QValidator::State validate(QString& input, int& pos) const override {
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid) return state;
    QString text = input.trimmed();
    const QString unit = suffix().trimmed();
    if (!unit.isEmpty() && text.endsWith(unit)) text.chop(unit.size());
    bool number = false;
    const double typed = locale().toDouble(text.trimmed(), &number);
    // Only a number beyond the range; one with too many decimals still loses the key.
    return number && (typed < minimum() || typed > maximum()) ? QValidator::Intermediate : state;
  }
};

void setUp(QDoubleSpinBox* box, double value, double minimum, double maximum, int decimals,
           const QString& unit, double step) {
  box->setRange(minimum, maximum);
  box->setDecimals(decimals);
  box->setValue(value);
  box->setSingleStep(step);
  if (!unit.isEmpty()) box->setSuffix(QLatin1Char(' ') + unit);
}

}  // namespace

QDoubleSpinBox* calcRangeSpinBox(double value, double minimum, double maximum, int decimals,
                                 const QString& unit, double step) {
  auto* box = new RangeSpinBox;
  setUp(box, value, minimum, maximum, decimals, unit, step);
  return box;
}

QString calcRangeRefusal(const QDoubleSpinBox* box, const QString& label) {
  // An emptied field is being typed into, not yet a value to refuse.
  if (box->hasAcceptableInput() || box->cleanText().isEmpty()) return {};
  return QStringLiteral("<p style='color:%1'>%2: %3%4 nicht übernommen – zulässig sind %5 … %6%4.</p>")
      .arg(Theme::instance().textWarning.name(), label, box->cleanText().toHtmlEscaped(), box->suffix(),
           drawing::formatNumber(box->minimum(), -1), drawing::formatNumber(box->maximum(), -1));
}

QDoubleSpinBox* calcSpinBox(double value, double minimum, double maximum, int decimals, const QString& unit,
                            double step) {
  auto* box = new QDoubleSpinBox;
  setUp(box, value, minimum, maximum, decimals, unit, step);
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
