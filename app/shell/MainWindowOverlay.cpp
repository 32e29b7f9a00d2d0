// The widgets floating over the 3D view that the window builds itself: the
// view bar's frame, the sketch-mode bar and the toast.
#include "app/shell/MainWindow.h"

#include "app/theme/Theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace tvk::app {

namespace {

constexpr int kToastMs = 2800;
constexpr int kWarningToastMs = 4200;
constexpr int kToastTextWidth = 560;

}  // namespace

QFrame* MainWindow::buildViewOverlay(QWidget* container) {
  // The view bar's buttons come with the view commands; its frame is placed
  // from the start.
  auto* bar = new QFrame(container);
  bar->setObjectName(QStringLiteral("FloatingBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(6, 4, 6, 4);
  barRow->setSpacing(2);
  bar->hide();

  hud = new QFrame(container);
  hud->setObjectName(QStringLiteral("Hud"));
  auto* hudRow = new QHBoxLayout(hud);
  hudRow->setContentsMargins(12, 8, 8, 8);
  hudRow->setSpacing(10);
  auto* hudIcon = new QLabel;
  hudIcon->setPixmap(Theme::instance().iconPixmap(QStringLiteral("sketch"), 18, Theme::instance().accent));
  hudRow->addWidget(hudIcon);
  hudLabel = new QLabel;
  hudLabel->setTextFormat(Qt::RichText);
  hudRow->addWidget(hudLabel);
  auto* finish = new QToolButton;
  finish->setObjectName(QStringLiteral("FinishSketch"));
  finish->setText(QStringLiteral("SKIZZE BEENDEN"));
  finish->setIcon(Theme::instance().icon(QStringLiteral("finish"), Theme::instance().bg0));
  finish->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(finish, &QToolButton::clicked, this, [this] { finishSketch(true); });
  hudRow->addWidget(finish);
  hud->hide();

  toast = new QFrame(container);
  toast->setObjectName(QStringLiteral("Toast"));
  auto* toastRow = new QHBoxLayout(toast);
  toastRow->setContentsMargins(14, 9, 14, 9);
  auto* toastText = new QLabel;
  toastText->setObjectName(QStringLiteral("ToastText"));
  toastText->setWordWrap(true);
  toastRow->addWidget(toastText);
  toast->hide();

  floatingBar = bar;
  layoutOverlays();
  return bar;
}

void MainWindow::showToast(const QString& text, bool warning) {
  auto* label = toast->findChild<QLabel*>(QStringLiteral("ToastText"));
  label->setText(text);
  const Theme& theme = Theme::instance();
  toast->setStyleSheet(QStringLiteral("QFrame#Toast { border-color: %1; } QLabel { color: %2; }")
                           .arg((warning ? theme.danger : theme.accent).name(), theme.text.name()));
  label->setMaximumWidth(kToastTextWidth);
  // A wrapping label would otherwise break even a short message into two lines.
  label->setMinimumWidth(
      label->fontMetrics().boundingRect(QRect(0, 0, kToastTextWidth, 0), Qt::TextWordWrap, text).width());
  toast->show();
  layoutOverlays();
  if (!toastTimer) {
    toastTimer = new QTimer(this);
    toastTimer->setSingleShot(true);
    connect(toastTimer, &QTimer::timeout, toast, &QWidget::hide);
  }
  toastTimer->start(warning ? kWarningToastMs : kToastMs);
}

}  // namespace tvk::app
