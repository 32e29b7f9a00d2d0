#include "app/assembly/ExplodeDialog.h"

#include "app/dialogs/InitialSize.h"
#include "app/view/Scene.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

constexpr int kMaxPercent = 200;

// The slider position of a factor: whole percent, cut toward zero; a factor
// that is no number starts assembled.
int percentOf(double factor) {
  if (!std::isfinite(factor * 100.0)) return factor > 0 ? kMaxPercent : 0;
  return std::clamp(int(std::trunc(std::clamp(factor * 100.0, -1.0, double(kMaxPercent) + 1))), 0,
                    kMaxPercent);
}

}  // namespace

ExplodeDialog::ExplodeDialog(Scene* scene, QWidget* parent)
    : TvkDialog(QStringLiteral("Explosionsansicht"), QStringLiteral("explode"), parent), scene_(scene) {
  auto* layout = new QVBoxLayout(body);
  auto* hint = new QLabel(
      QStringLiteral(
          "Komponenten vom Baugruppenmittelpunkt wegrücken (nur Ansicht, das Modell bleibt unverändert)."),
      body);
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);
  slider_ = new QSlider(Qt::Horizontal, body);
  slider_->setRange(0, kMaxPercent);
  slider_->setValue(percentOf(scene->explodeFactor));
  layout->addWidget(slider_);
  valueLabel_ = new QLabel(body);
  layout->addWidget(valueLabel_);

  QPushButton* reset = addButton(QStringLiteral("Zurücksetzen"), false);
  disconnect(reset, nullptr, this, nullptr);
  connect(reset, &QPushButton::clicked, this, [this] { slider_->setValue(0); });
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  connect(slider_, &QSlider::valueChanged, this, &ExplodeDialog::applyValue);
  applyValue(slider_->value());
  setInitialSize(*this, 440, 220);
}

ExplodeDialog::~ExplodeDialog() = default;

void ExplodeDialog::applyValue(int percent) {
  scene_->setExplodeFactor(percent / 100.0);
  valueLabel_->setText(QStringLiteral("Abstand: %1 %").arg(percent));
}

}  // namespace tvk::app
