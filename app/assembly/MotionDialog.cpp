#include "app/assembly/MotionDialog.h"

#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/LongWorkProgress.h"
#include "app/shell/WindowContext.h"
#include "app/theme/Theme.h"
#include "app/view/AnimatedGif.h"
#include "app/view/Viewer.h"
#include "drawing/NumberFormat.h"
#include "io/KernelGuard.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"
#include "model/Interference.h"
#include "model/LongWork.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

#include <vector>

namespace tvk::app {

namespace {

constexpr int kSliderEnd = 1000;
constexpr int kPlaybackMs = 60;
constexpr int kReportLines = 12;
constexpr int kGifWidth = 640;
constexpr int kGifHeight = 480;
constexpr int kGifFps = 15;
// Pictures of the positions kept during an export (bytes).
constexpr qint64 kGifCacheBytes = qint64(256) << 20;
// Common volumes up to this (mm³) are touching faces, not collisions.
constexpr double kCollisionVolume = 0.001;

const QString kPlay = QStringLiteral("▶ Abspielen");
const QString kStop = QStringLiteral("■ Anhalten");

bool drivable(const model::Document& document, const model::Mate& mate) {
  if (mate.suppressed) return false;
  if (mate.type != QLatin1String("angle") && mate.type != QLatin1String("planar") &&
      mate.type != QLatin1String("flush"))
    return false;
  return document.tryEvalFinite(mate.value).has_value();
}

QString shortName(const model::Document& document, int componentId) {
  const model::Component* component = document.findComponent(componentId);
  return component ? component->name.section(u':', 0, 0) : QString::number(componentId);
}

// The user's input waits while a mate holds a temporary value, but the view
// repaints.
void letViewRepaint() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

bool hasDrivableMate(const model::Document& document) {
  return std::any_of(document.mates.begin(), document.mates.end(),
                     [&document](const model::Mate& mate) { return drivable(document, mate); });
}

QStringList componentCollisions(const model::Document& document) {
  QStringList texts;
  const std::vector<model::GroupInterference> pairs =
      model::findGroupInterferences(document.finalState.bodies, model::componentOfBody);
  for (const model::GroupInterference& pair : pairs) {
    const QString first = shortName(document, pair.first);
    const QString second = shortName(document, pair.second);
    if (pair.volume > kCollisionVolume)
      texts << QStringLiteral("%1 ↔ %2 (%3 mm³)").arg(first, second, drawing::formatNumber(pair.volume, 1));
    else if (pair.unchecked)
      texts << QStringLiteral("%1 ↔ %2 (nicht prüfbar)").arg(first, second);
  }
  return texts;
}

QString collisionReport(const QStringList& lines) {
  QString report = QStringLiteral("<span style='color:%1'>Kollisionen bei</span><br>")
                       .arg(Theme::instance().textError.name()) +
                   lines.mid(0, kReportLines).join(QStringLiteral("<br>"));
  if (lines.size() > kReportLines)
    report += QStringLiteral("<br>… %1 weitere").arg(lines.size() - kReportLines);
  return report;
}

MotionDialog::MotionDialog(WindowContext* context, QWidget* parent)
    : TvkDialog(QStringLiteral("Bewegungssimulation"), QStringLiteral("motion"), parent),
      context_(context),
      document_(&context->document()->document()) {
  setModal(false);
  auto* form = new QFormLayout(body);
  mateBox_ = new QComboBox(body);
  form->addRow(QStringLiteral("Antrieb (Beziehung)"), mateBox_);
  from_ = new QDoubleSpinBox(body);
  to_ = new QDoubleSpinBox(body);
  for (QDoubleSpinBox* box : {from_, to_}) {
    box->setRange(-100000, 100000);
    box->setDecimals(2);
  }
  from_->setValue(0);
  to_->setValue(90);
  auto* range = new QHBoxLayout;
  range->addWidget(from_, 1);
  range->addWidget(new QLabel(QStringLiteral("bis"), body));
  range->addWidget(to_, 1);
  form->addRow(QStringLiteral("Bereich (° bzw. mm)"), range);
  steps_ = new QSpinBox(body);
  steps_->setRange(2, 720);
  steps_->setValue(36);
  form->addRow(QStringLiteral("Schritte"), steps_);
  position_ = new QSlider(Qt::Horizontal, body);
  position_->setRange(0, kSliderEnd);
  form->addRow(QStringLiteral("Stellung"), position_);
  check_ = new QCheckBox(QStringLiteral("Kollisionen prüfen"), body);
  check_->setChecked(true);
  form->addRow(check_);
  status_ = new QLabel(body);
  status_->setWordWrap(true);
  form->addRow(status_);

  const auto actionButton = [this](const QString& text, void (MotionDialog::*action)()) {
    QPushButton* button = addButton(text, false);
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QPushButton::clicked, this, action);
    return button;
  };
  playButton_ = actionButton(kPlay, &MotionDialog::togglePlay);
  actionButton(QStringLiteral("Kollisionen suchen"), &MotionDialog::checkRange);
  actionButton(QStringLiteral("Video (GIF) …"), &MotionDialog::exportGif);
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);

  const model::Document& document = *document_;
  for (const model::Mate& mate : document.mates)
    if (drivable(document, mate))
      mateBox_->addItem(mate.name.isEmpty() ? model::mateTypes(mate.type) : mate.name, mate.id);
  if (mateBox_->count() == 0) {
    status_->setText(QStringLiteral("Keine antreibbare Beziehung (Winkel oder Abstand) vorhanden."));
  } else {
    drivenId_ = mateBox_->itemData(0).toInt();
    for (const model::Mate& mate : document.mates)
      if (mate.id == drivenId_) {
        savedText_ = mate.value;
        const double start = document.tryEvalFinite(mate.value).value_or(0);
        from_->setValue(start);
        to_->setValue(start + (mate.type == QLatin1String("angle") ? 90 : 20));
        break;
      }
  }

  connect(mateBox_, &QComboBox::currentIndexChanged, this, &MotionDialog::selectMate);
  connect(position_, &QSlider::valueChanged, this, [this](int v) { applyPosition(v / double(kSliderEnd)); });
  connect(&timer_, &QTimer::timeout, this, &MotionDialog::step);

  DocumentController* controller = context_->document();
  // No temporary value may reach an undo entry or a file.
  connect(controller, &DocumentController::aboutToRecord, this, [this] {
    if (ownDocument()) putBackSavedText();
  });
  // The study belongs to its document: another one (new, open) ends it.
  connect(controller, &DocumentController::replaced, this, [this] {
    if (ownDocument()) return;
    stopPlay();
    close();
  });
  resize(520, minimumSizeHint().height());
}

MotionDialog::~MotionDialog() {
  timer_.stop();
  restoreMate();
}

bool MotionDialog::ownDocument() const {
  return &context_->document()->document() == document_;
}

void MotionDialog::putBackSavedText() {
  if (drivenId_ == 0) return;
  for (model::Mate& mate : context_->document()->document().mates)
    if (mate.id == drivenId_) mate.value = savedText_;
}

void MotionDialog::restoreMate() {
  if (drivenId_ == 0 || !ownDocument()) return;
  putBackSavedText();
  context_->document()->rebuild();
}

void MotionDialog::selectMate() {
  restoreMate();
  drivenId_ = mateBox_->currentData().toInt();
  savedText_.clear();
  for (const model::Mate& mate : context_->document()->document().mates)
    if (mate.id == drivenId_) savedText_ = mate.value;
}

void MotionDialog::moveTo(double t) {
  if (!ownDocument()) return;
  const int id = mateBox_->currentData().toInt();
  const QString text = QString::number(from_->value() + (to_->value() - from_->value()) * t, 'g', 10);
  for (model::Mate& mate : context_->document()->document().mates)
    if (mate.id == id) mate.value = text;
  context_->document()->rebuild();
}

void MotionDialog::showCollisions(const QStringList& texts) {
  status_->setText(
      texts.isEmpty()
          ? QString()
          : QStringLiteral("<span style='color:%1'>Kollision: ").arg(Theme::instance().textError.name()) +
                texts.join(QStringLiteral(", ")).toHtmlEscaped() + QStringLiteral("</span>"));
}

void MotionDialog::applyPosition(double t) {
  moveTo(t);
  if (check_->isChecked() && !timer_.isActive()) showCollisions(findCollisions());
}

QStringList MotionDialog::findCollisions() const {
  if (!ownDocument()) return {};
  try {
    return io::guarded([this] { return componentCollisions(context_->document()->document()); });
  } catch (const Standard_Failure& failure) {
    return {QStringLiteral("Kollisionsprüfung fehlgeschlagen: ") + io::failureText(failure)};
  }
}

void MotionDialog::stopPlay() {
  timer_.stop();
  playButton_->setText(kPlay);
}

void MotionDialog::step() {
  const int n = steps_->value() < 2 ? 1 : steps_->value();
  int value = position_->value() + kSliderEnd / n;
  if (value > kSliderEnd) value = 0;
  position_->setValue(value);
}

void MotionDialog::togglePlay() {
  if (timer_.isActive()) {
    stopPlay();
    return;
  }
  timer_.start(kPlaybackMs);
  playButton_->setText(kStop);
}

void MotionDialog::checkRange() {
  stopPlay();
  const int n = steps_->value();
  QStringList lines;
  bool cancelled = false;
  {
    model::LongWorkScope work(longWorkProgress(context_->parent()));
    for (int i = 0; i <= n; ++i) {
      if (!model::longWorkGoesOn(QStringLiteral("Bewegungsbereich wird geprüft …"), 100 * i / (n + 1))) {
        cancelled = true;
        break;
      }
      moveTo(double(i) / n);
      letViewRepaint();
      const QString value =
          drawing::formatNumber(from_->value() + (to_->value() - from_->value()) * i / n, 1);
      for (const QString& text : findCollisions())
        lines << QStringLiteral("%1: %2").arg(value, text.toHtmlEscaped());
    }
  }
  if (!lines.isEmpty())
    status_->setText(collisionReport(lines) +
                     (cancelled ? QStringLiteral("<br>(Prüfung abgebrochen)") : QString()));
  else if (cancelled)
    status_->setText(QStringLiteral("Prüfung abgebrochen – bis dahin keine Kollisionen"));
  else
    status_->setText(
        QStringLiteral("<span style='color:%1'>✓ Keine Kollisionen im ganzen Bewegungsbereich</span>")
            .arg(Theme::instance().textOk.name()));
}

void MotionDialog::exportGif() {
  const QString dir = QSettings().value(QStringLiteral("lastDir"), QDir::homePath()).toString();
  const QString path =
      platform::saveFileName(this, QStringLiteral("Bewegung als GIF"), dir + QStringLiteral("/bewegung.gif"),
                             QStringLiteral("GIF (*.gif)"));
  if (path.isEmpty()) return;
  stopPlay();
  const int n = steps_->value();
  const int count = 2 * n;
  // The writer asks for every frame twice (palette, then coding); forward
  // and back, frame i shows position i, and i > n the position 2n − i. The
  // positions' pictures are kept while they fit the budget, so that each
  // position is moved to and drawn once; beyond it they are drawn again.
  const bool keep = qint64(n + 1) * kGifWidth * kGifHeight * 4 <= kGifCacheBytes;
  std::vector<QImage> drawn(keep ? std::size_t(n + 1) : 0);
  int asked = 0;
  bool cancelled = false;
  bool written = false;
  {
    model::LongWorkScope work(longWorkProgress(context_->parent()));
    written = writeAnimatedGif(
        path, count,
        [&](int index) -> QImage {
          if (cancelled ||
              !model::longWorkGoesOn(QStringLiteral("Video wird erstellt …"), 100 * asked++ / (2 * count))) {
            cancelled = true;
            return {};
          }
          const int position = index <= n ? index : 2 * n - index;
          if (keep && !drawn[std::size_t(position)].isNull()) return drawn[std::size_t(position)];
          applyPosition(double(position) / n);
          letViewRepaint();
          QImage frame = context_->viewer()->renderImage(kGifWidth, kGifHeight);
          if (keep) drawn[std::size_t(position)] = frame;
          return frame;
        },
        kGifFps);
  }
  // The mechanism ends at the range's end, as after a scan.
  if (written) moveTo(1);
  if (cancelled) return;
  status_->setText(written ? QStringLiteral("Gespeichert: ") + QFileInfo(path).fileName()
                           : QStringLiteral("GIF konnte nicht geschrieben werden"));
}

}  // namespace tvk::app
