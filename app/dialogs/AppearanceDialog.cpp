#include "app/dialogs/AppearanceDialog.h"

#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "model/MaterialLibrary.h"
#include "model/ValueText.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tvk::app {

namespace {

constexpr std::array<const char*, 16> kSwatches = {
    "#B8C2D1", "#D9DDE3", "#8A8F96", "#3A3F46", "#141618", "#F2F2F2", "#00E5FF", "#7C4DFF",
    "#FF2BD6", "#2BFFA3", "#FFC24D", "#FF4D6D", "#1E6FFF", "#E8731A", "#C9A227", "#6B4226"};
constexpr int kSwatchesPerRow = 8;
constexpr double kChannelMax = 65535.0;

QString materialEntry(const model::Material& m) {
  return QStringLiteral("%1  (%2 g/cm³)").arg(m.name, model::formatSignificant(m.density, 6));
}

}  // namespace

AppearanceDialog::AppearanceDialog(DocumentController* controller, int bodyId, QWidget* parent)
    : TvkDialog(QStringLiteral("Material und Farbe"), QStringLiteral("appearance"), parent),
      controller_(controller),
      bodies_(new QComboBox(this)),
      materials_(new QComboBox(this)),
      preview_(new QLabel(this)) {
  const model::Document& doc = controller_->document();
  auto* column = new QVBoxLayout(body);

  bodies_->setObjectName(QStringLiteral("bodyList"));
  bodies_->addItem(QStringLiteral("Alle Körper"), 0);
  for (const auto& entry : doc.finalState.bodies) bodies_->addItem(doc.bodyName(entry.first), entry.first);
  bodies_->setCurrentIndex(std::max(0, bodies_->findData(bodyId)));

  const model::Appearance shown = doc.appearance(bodyId);
  materials_->setObjectName(QStringLiteral("materialList"));
  for (const model::Material& m : model::materialLibrary()) materials_->addItem(materialEntry(m), m.name);
  materials_->setCurrentIndex(std::max(0, materials_->findData(shown.material)));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Anwenden auf"), bodies_);
  form->addRow(QStringLiteral("Material"), materials_);
  column->addLayout(form);

  setColor(QColor::fromRgbF(float(shown.r), float(shown.g), float(shown.b)));

  auto* grid = new QGridLayout;
  grid->setSpacing(6);
  for (int i = 0; i < int(kSwatches.size()); ++i) {
    const QColor swatch(QString::fromLatin1(kSwatches[std::size_t(i)]));
    auto* button = new QPushButton(body);
    button->setObjectName(QStringLiteral("swatch%1").arg(i));
    button->setFixedSize(30, 26);
    button->setStyleSheet(QStringLiteral("QPushButton { background:%1; border:1px solid %2; "
                                         "border-radius:5px; padding:0; } QPushButton:hover { border:2px "
                                         "solid %3; }")
                              .arg(QString::fromLatin1(kSwatches[std::size_t(i)]),
                                   Theme::instance().lineBright.name().toUpper(),
                                   Theme::instance().accent.name().toUpper()));
    connect(button, &QPushButton::clicked, this, [this, swatch] { setColor(swatch); });
    grid->addWidget(button, i / kSwatchesPerRow, i % kSwatchesPerRow);
  }
  column->addLayout(grid);

  auto* row = new QHBoxLayout;
  preview_->setObjectName(QStringLiteral("colorPreview"));
  preview_->setFixedHeight(26);
  row->addWidget(preview_, 1);
  auto* custom = new QPushButton(QStringLiteral("Eigene Farbe …"), body);
  connect(custom, &QPushButton::clicked, this, &AppearanceDialog::pickCustomColor);
  row->addWidget(custom, 0);
  column->addLayout(row);

  // Connected only now, so the initial selection keeps the body's own colour.
  connect(materials_, &QComboBox::currentIndexChanged, this, &AppearanceDialog::materialChosen);

  addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* accept = addButton(QStringLiteral("Übernehmen"), true);
  connect(accept, &QPushButton::clicked, this, &AppearanceDialog::apply);
  resize(460, 340);
}

AppearanceDialog::~AppearanceDialog() = default;

void AppearanceDialog::setColor(const QColor& color) {
  color_ = color.toRgb();
  color_.setAlphaF(1);
  preview_->setStyleSheet(QStringLiteral("background:%1; border-radius:5px; border:1px solid %2;")
                              .arg(color_.name(), Theme::instance().lineBright.name().toUpper()));
}

void AppearanceDialog::materialChosen(int index) {
  if (const model::Material* m = model::findMaterial(materials_->itemData(index).toString()))
    setColor(QColor::fromRgbF(float(m->red), float(m->green), float(m->blue)));
}

void AppearanceDialog::pickCustomColor() {
  const QColor picked = QColorDialog::getColor(color_, this, QStringLiteral("Farbe"));
  if (picked.isValid()) setColor(picked);
}

void AppearanceDialog::apply() {
  const int target = bodies_->currentData().toInt();
  const QString material = materials_->currentData().toString();
  const model::Material* found = model::findMaterial(material);
  // A material the library lacks keeps the density every body starts with.
  const double density = found ? found->density : model::Appearance().density;
  model::Document& doc = controller_->document();
  for (const auto& entry : doc.finalState.bodies) {
    if (target != 0 && entry.first != target) continue;
    model::Appearance& a = doc.appearances[entry.first];
    a.material = material;
    // From the 16-bit channels themselves: the float fractions QColor hands
    // out would store values that are not quite multiples of 1/65535.
    const QRgba64 rgb = color_.rgba64();
    a.r = rgb.red() / kChannelMax;
    a.g = rgb.green() / kChannelMax;
    a.b = rgb.blue() / kChannelMax;
    a.density = density;
  }
  controller_->apply({Edit::Appearance, QStringLiteral("Material ändern"), {}});
  accept();
}

}  // namespace tvk::app
