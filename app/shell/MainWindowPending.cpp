/*
 * Builds a bare window whose central container holds the 3D view in a layout and the toast as a
 * free child beside it. The constructor creates the toast hidden and starts a new document last;
 * showToast then refills that one frame, places it and starts the timer that hides it.
 */
#include "app/shell/MainWindowPending.h"

#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/view/ScenePending.h"
#include "app/view/Viewer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

constexpr int kToastTop = 18;
constexpr int kToastTextWidth = 560;
constexpr int kToastMs = 2800;
constexpr int kWarningToastMs = 4200;

}  // namespace

MainWindowPending::MainWindowPending(QWidget* parent)
    : QMainWindow(parent),
      documentController(new DocumentController(this)),
      viewer(nullptr),
      scene(nullptr),
      viewerContainer(new QWidget(this)),
      toast(nullptr),
      toastTimer_(new QTimer(this)) {
  auto* column = new QVBoxLayout(viewerContainer);
  column->setContentsMargins(0, 0, 0, 0);
  viewer = new Viewer(viewerContainer);
  column->addWidget(viewer);
  setCentralWidget(viewerContainer);
  scene = new ScenePending(this);

  // Left out of the column layout, so it takes no space from the view and showToast can position
  // it.
  toast = new QFrame(viewerContainer);
  toast->setObjectName(QStringLiteral("Toast"));
  auto* row = new QHBoxLayout(toast);
  row->setContentsMargins(14, 9, 14, 9);
  auto* text = new QLabel(toast);
  text->setObjectName(QStringLiteral("ToastText"));
  text->setWordWrap(true);
  row->addWidget(text);
  toast->hide();
  toastTimer_->setSingleShot(true);
  connect(toastTimer_, &QTimer::timeout, toast, &QWidget::hide);
  documentController->newDocument();
}

void MainWindowPending::showToast(const QString& text, bool warning) {
  auto* label = toast->findChild<QLabel*>(QStringLiteral("ToastText"));
  label->setText(text);
  const Theme& theme = Theme::instance();
  toast->setStyleSheet(QStringLiteral("QFrame#Toast { border-color: %1; } QLabel { color: %2; }")
                           .arg((warning ? theme.danger : theme.accent).name(), theme.text.name()));
  label->setMaximumWidth(kToastTextWidth);
  // Centring needs the size for the new text: a 400 px toast in a 1000 px container lands at x =
  // 300.
  toast->adjustSize();
  toast->move((viewerContainer->width() - toast->width()) / 2, kToastTop);
  toast->show();
  toast->raise();
  // Starting a running timer begins its countdown anew, so a replacing message gets its full time.
  toastTimer_->start(warning ? kWarningToastMs : kToastMs);
}

}  // namespace tvk::app
