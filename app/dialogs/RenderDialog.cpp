#include "app/dialogs/RenderDialog.h"

#include "app/dialogs/InitialSize.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/view/ImageFile.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace tvk::app {

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 320;
constexpr int kRowSpacing = 10;
const QString kJpegFilter = QStringLiteral("JPEG (*.jpg)");

void resetView(WindowContext* context) {
  context->viewer()->setRenderMode(0, true, true);
  context->scene()->markDirty(SceneLayer::Colours);
}

}  // namespace

RenderDialog::RenderDialog(WindowContext* context)
    : TvkDialog(QStringLiteral("Rendern"), QStringLiteral("render"), context->parent()),
      quality(new QComboBox(body)),
      shadows(new QCheckBox(QStringLiteral("Schatten"), body)),
      reflections(new QCheckBox(QStringLiteral("Spiegelungen (polierte Oberflächen)"), body)),
      imageSize(new QComboBox(body)),
      context_(context) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* form = new QFormLayout(body);
  form->setVerticalSpacing(kRowSpacing);
  quality->addItem(QStringLiteral("Raytracing – Schatten und Spiegelungen (flüssig)"), 1);
  quality->addItem(QStringLiteral("Pfadverfolgung – globale Beleuchtung (fotorealistisch, langsam)"), 2);
  shadows->setChecked(true);
  imageSize->addItem(QStringLiteral("Full HD (1920 × 1080)"), QSize(1920, 1080));
  imageSize->addItem(QStringLiteral("4K (3840 × 2160)"), QSize(3840, 2160));
  imageSize->addItem(QStringLiteral("Quadratisch (2048 × 2048)"), QSize(2048, 2048));
  imageSize->addItem(QStringLiteral("Wie das Fenster"), QSize(-1, -1));
  auto* hint = new QLabel(QStringLiteral("Die Ansicht bleibt drehbar. Bei "
                                         "Pfadverfolgung wird das Bild nach jeder "
                                         "Bewegung schrittweise rauschfrei. Ohne "
                                         "Grafikkarte (Software-Rendering) "
                                         "ist das deutlich langsamer."),
                          body);
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  form->addRow(QStringLiteral("Qualität"), quality);
  form->addRow(shadows);
  form->addRow(reflections);
  form->addRow(QStringLiteral("Bildgröße"), imageSize);
  form->addRow(hint);

  addButton(QStringLiteral("Schließen"), false);
  connect(addButton(QStringLiteral("Bild speichern …"), true), &QPushButton::clicked, this,
          &RenderDialog::saveImage);
  connect(quality, &QComboBox::currentIndexChanged, this, &RenderDialog::applyChoices);
  connect(shadows, &QCheckBox::toggled, this, &RenderDialog::applyChoices);
  connect(reflections, &QCheckBox::toggled, this, &RenderDialog::applyChoices);
  // However it closes (button, Escape, the window's close button).
  connect(this, &QDialog::finished, context->parent(), [context] { resetView(context); });
  setInitialSize(*this, kWidth, kHeight);
  applyChoices();
}

void RenderDialog::applyChoices() {
  context_->viewer()->setRenderMode(quality->currentData().toInt(), shadows->isChecked(),
                                    reflections->isChecked());
  // Edge lines only in the rasterised view: the bodies are restyled.
  context_->scene()->markDirty(SceneLayer::Colours);
}

void RenderDialog::saveImage() {
  const QString proposed =
      QDir(platform::lastDir()).filePath(context_->document()->title() + QStringLiteral(".png"));
  QString filter;
  QString path = platform::saveFileName(this, QStringLiteral("Bild speichern"), proposed,
                                        QStringLiteral("PNG (*.png);;") + kJpegFilter, &filter);
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  // A bare name takes the format of the chosen filter.
  if (QFileInfo(path).suffix().isEmpty())
    path += filter == kJpegFilter ? QStringLiteral(".jpg") : QStringLiteral(".png");

  const QSize size = imageSize->currentData().toSize();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QImage image = size.width() < 0 || size.height() < 0
                           ? context_->viewer()->grabImage()
                           : context_->viewer()->renderImage(size.width(), size.height());
  QApplication::restoreOverrideCursor();
  if (image.isNull() || !writeImageFile(image, path)) {
    context_->showToast(QStringLiteral("Bild konnte nicht gespeichert werden"), true);
    return;
  }
  context_->showToast(QStringLiteral("Gespeichert: %1 (%2 × %3)")
                          .arg(QFileInfo(path).fileName())
                          .arg(image.width())
                          .arg(image.height()),
                      false);
}

}  // namespace tvk::app
