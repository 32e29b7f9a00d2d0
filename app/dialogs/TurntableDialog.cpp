#include "app/dialogs/TurntableDialog.h"

#include "app/dialogs/TurntableRender.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>

namespace tvk::app {

namespace {

constexpr int kWidth = 480;
const char kLastDirKey[] = "lastDir";

}  // namespace

TurntableDialog::TurntableDialog(WindowContext* context, QWidget* parent)
    : TvkDialog(QStringLiteral("Drehteller-Video"), QStringLiteral("turntable"), parent),
      context_(context),
      format_(new QComboBox(body)),
      size_(new QComboBox(body)),
      seconds_(new QSpinBox(body)),
      rendering_(new QComboBox(body)),
      progress_(new QProgressBar(body)) {
  auto* form = new QFormLayout(body);
  format_->addItem(QStringLiteral("GIF (animiert)"), QStringLiteral("gif"));
  const bool hasFfmpeg = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
  if (hasFfmpeg) format_->addItem(QStringLiteral("MP4 (H.264)"), QStringLiteral("mp4"));
  format_->addItem(QStringLiteral("PNG-Bildfolge (Ordner)"), QStringLiteral("png"));
  size_->addItem(QStringLiteral("640 × 480 (klein, für E-Mail)"), QSize(640, 480));
  size_->addItem(QStringLiteral("1280 × 720"), QSize(1280, 720));
  size_->addItem(QStringLiteral("1920 × 1080"), QSize(1920, 1080));
  seconds_->setRange(2, 30);
  seconds_->setValue(6);
  seconds_->setSuffix(QStringLiteral(" s für eine Umdrehung"));
  rendering_->addItem(QStringLiteral("Echtzeit (schnell)"), 0);
  rendering_->addItem(QStringLiteral("Raytracing mit Schatten (langsamer)"), 1);
  progress_->setValue(0);

  form->addRow(QStringLiteral("Format"), format_);
  form->addRow(QStringLiteral("Größe"), size_);
  form->addRow(QStringLiteral("Dauer"), seconds_);
  form->addRow(QStringLiteral("Darstellung"), rendering_);
  form->addRow(progress_);
  if (!hasFfmpeg) {
    auto* hint = new QLabel(QStringLiteral("Für MP4 ffmpeg installieren: sudo apt install ffmpeg"), body);
    hint->setObjectName(QStringLiteral("Hint"));
    hint->setWordWrap(true);
    form->addRow(hint);
  }

  addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* create = addButton(QStringLiteral("Video erstellen …"), true);
  connect(create, &QPushButton::clicked, this, &TurntableDialog::start);
  resize(kWidth, minimumSizeHint().height());
}

void TurntableDialog::start() {
  const QString format = format_->currentData().toString();
  QSettings settings;
  const QString lastDir = settings.value(QLatin1String(kLastDirKey), QDir::homePath()).toString();
  const QString title = context_->document()->title();
  const QString proposed =
      QDir(lastDir).filePath(format == QLatin1String("png") ? title : title + QLatin1Char('.') + format);

  QString path;
  if (format == QLatin1String("png")) {
    path = platform::existingDirectory(this, QStringLiteral("Ordner für die Bilder"),
                                       QFileInfo(proposed).absolutePath());
  } else {
    const QString filter =
        format == QLatin1String("gif") ? QStringLiteral("GIF (*.gif)") : QStringLiteral("MP4 (*.mp4)");
    path = platform::saveFileName(this, QStringLiteral("Video speichern"), proposed, filter);
  }
  if (path.isEmpty()) return;
  path = QDir::cleanPath(path);
  settings.setValue(QLatin1String(kLastDirKey), QFileInfo(path).absolutePath());

  // Events run between frames; no second render may start inside this one,
  // but "Abbrechen" stays to stop it.
  const QList<QWidget*> controls = {format_, size_, seconds_, rendering_};
  QList<QPushButton*> buttons = findChildren<QPushButton*>();
  buttons.removeIf([](const QPushButton* b) { return b->objectName() != QLatin1String("Primary"); });
  for (QWidget* w : controls) w->setEnabled(false);
  for (QPushButton* b : buttons) b->setEnabled(false);
  progress_->resetFormat();
  running_ = true;
  cancelRequested_ = false;
  const QString error = renderTurntable(
      context_, path, size_->currentData().toSize(), seconds_->value(),
      rendering_->currentData().toInt() == 1,
      [this](int done, int total) {
        progress_->setRange(0, total);
        progress_->setValue(done);
        QApplication::processEvents();
      },
      [this] { return cancelRequested_; });
  running_ = false;
  for (QWidget* w : controls) w->setEnabled(true);
  for (QPushButton* b : buttons) b->setEnabled(true);

  if (cancelRequested_) {
    TvkDialog::reject();
    return;
  }
  if (!error.isEmpty()) {
    progress_->setFormat(error);
    return;
  }
  context_->showToast(QStringLiteral("Video gespeichert: ") + QFileInfo(path).fileName(), false);
  accept();
}

void TurntableDialog::reject() {
  if (running_) {
    cancelRequested_ = true;
    return;
  }
  TvkDialog::reject();
}

}  // namespace tvk::app
