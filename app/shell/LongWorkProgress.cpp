#include "app/shell/LongWorkProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <memory>

namespace tvk::app {
namespace {

bool servedWhileBusy(QEvent::Type type) {
  switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Expose:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::DeferredDelete:
    case QEvent::MetaCall:  // replies of other threads; dropping them would lose them
      return true;
    default:
      return false;
  }
}

// Holds back what is meant for anything but the dialog. A held-back timer
// event is not lost: a timer stays due until its handler ran, and fires
// again once the work is over.
class BusyFilter : public QObject {
 public:
  explicit BusyFilter(QProgressDialog* dialog) : dialog_(dialog) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (servedWhileBusy(event->type())) return false;
    for (QObject* o = watched; o; o = o->parent())
      if (o == dialog_) return false;
    return true;
  }

 private:
  QProgressDialog* dialog_;
};

struct Progress {
  QPointer<QWidget> window;
  QElapsedTimer clock;
  std::unique_ptr<QProgressDialog> dialog;
  std::unique_ptr<BusyFilter> filter;

  ~Progress() {
    if (filter) qApp->removeEventFilter(filter.get());
  }

  bool answer(const QString& what, int percent) {
    if (!dialog) {
      if (clock.elapsed() < kLongWorkDialogDelayMs) return true;
      dialog = std::make_unique<QProgressDialog>(what, QStringLiteral("Abbrechen"), 0, 100, window);
      dialog->setWindowTitle(QStringLiteral("Tarvik"));
      dialog->setWindowModality(Qt::WindowModal);
      dialog->setAutoClose(false);
      dialog->setAutoReset(false);
      dialog->setMinimumDuration(0);
      filter = std::make_unique<BusyFilter>(dialog.get());
      qApp->installEventFilter(filter.get());
      dialog->show();
    }
    dialog->setLabelText(what);
    dialog->setValue(std::clamp(percent, 0, 99));
    QCoreApplication::processEvents();
    return !dialog->wasCanceled();
  }
};

}  // namespace

model::LongWorkAnswer longWorkProgress(QWidget* window) {
  auto progress = std::make_shared<Progress>();
  progress->window = window;
  progress->clock.start();
  return [progress](const QString& what, int percent) { return progress->answer(what, percent); };
}

}  // namespace tvk::app
