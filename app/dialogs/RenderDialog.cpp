#include "app/dialogs/RenderDialog.h"

#include "app/dialogs/DialogPlacement.h"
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
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>

namespace tvk::app {

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 320;
constexpr int kRowSpacing = 10;
constexpr int kApplyAfterShowMs = 500;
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
      context_(context),
      hint_(new QLabel(body)) {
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
  hint_->setText(
      QStringLiteral("Die Ansicht bleibt drehbar. Bei "
                     "Pfadverfolgung wird das Bild nach jeder "
                     "Bewegung schrittweise rauschfrei. Ohne "
                     "Grafikkarte (Software-Rendering) "
                     "ist das deutlich langsamer."));
  hint_->setObjectName(QStringLiteral("Hint"));
  hint_->setWordWrap(true);
  form->addRow(QStringLiteral("Qualität"), quality);
  form->addRow(shadows);
  form->addRow(reflections);
  form->addRow(QStringLiteral("Bildgröße"), imageSize);
  form->addRow(hint_);

  addButton(QStringLiteral("Schließen"), false);
  connect(addButton(QStringLiteral("Bild speichern …"), true), &QPushButton::clicked, this,
          &RenderDialog::saveImage);
  connect(quality, &QComboBox::currentIndexChanged, this, &RenderDialog::applyChoices);
  connect(shadows, &QCheckBox::toggled, this, &RenderDialog::applyChoices);
  connect(reflections, &QCheckBox::toggled, this, &RenderDialog::applyChoices);
  // However it closes (button, Escape, the window's close button).
  connect(this, &QDialog::finished, context->parent(), [context] { resetView(context); });
  connect(context->viewer(), &Viewer::pathTracingFailed, this, &RenderDialog::pathTracingFailed);
  setInitialSize(*this, kWidth, kHeight);
  if (context->viewer()->pathTracingUnavailable) pathTracingFailed();
  // What it renders stays in sight.
  placeBesideModel(*this, *context->viewer());
}

bool RenderDialog::event(QEvent* event) {
  const bool handled = TvkDialog::event(event);
  // After this turn of the event loop the painted dialog is on the screen.
  if (event->type() == QEvent::Paint && !applied_) {
    applied_ = true;
    QTimer::singleShot(0, this, [this] {
      // Closed at once: the view stays as it was.
      if (isVisible()) applyChoices();
    });
  }
  // A window system that never asks for the paint does not keep the view waiting.
  if (event->type() == QEvent::Show && !applied_)
    QTimer::singleShot(kApplyAfterShowMs, this, [this] {
      if (!applied_ && isVisible()) applyChoices();
    });
  return handled;
}

void RenderDialog::pathTracingFailed() {
  if (auto* model = qobject_cast<QStandardItemModel*>(quality->model()))
    if (QStandardItem* item = model->item(1)) item->setEnabled(false);
  if (quality->currentIndex() != 0) {
    const QSignalBlocker quiet(quality);
    quality->setCurrentIndex(0);
  }
  hint_->setObjectName(QStringLiteral("WarnText"));
  hint_->setText(
      QStringLiteral("Pfadverfolgung ist mit der Grafik dieses Rechners nicht möglich "
                     "(das Bild bliebe schwarz) – die Ansicht wird mit Raytracing berechnet."));
  hint_->style()->unpolish(hint_);
  hint_->style()->polish(hint_);
}

void RenderDialog::applyChoices() {
  applied_ = true;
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

  // Saved before the dialog painted: the picture is in the chosen mode all the same.
  if (context_->viewer()->renderMode == 0) applyChoices();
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
