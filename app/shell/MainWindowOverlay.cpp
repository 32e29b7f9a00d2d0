// The widgets floating over the 3D view that the window builds itself: the
// view bar, the sketch-mode bar and the toast.
#include "app/shell/MainWindow.h"

#include "app/platform/Platform.h"
#include "app/shell/DocumentController.h"
#include "app/shell/FacePlane.h"
#include "app/shell/NamedViews.h"
#include "app/shell/OverlayPlacement.h"
#include "app/shell/RichTextLabel.h"
#include "app/theme/Theme.h"
#include "app/view/Pick.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

#include <V3d_TypeOfOrientation.hxx>

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <tuple>

namespace tvk::app {

namespace {

constexpr int kToastMs = 2800;
constexpr int kWarningToastMs = 4200;
constexpr int kToastTextWidth = 560;
// Narrower, a toast beside a panel would become a column of single words.
constexpr int kToastMinTextWidth = 240;
constexpr int kPanelGap = OverlayPlacement::kMargin;
constexpr int kBarIconSize = 20;

// Between the toast and the edges of a dialog it shows in.
constexpr int kDialogToastMargin = 12;

QFrame* makeToastFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("Toast"));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(14, 9, 14, 9);
  auto* text = new QLabel;
  text->setObjectName(QStringLiteral("ToastText"));
  text->setWordWrap(true);
  row->addWidget(text);
  frame->hide();
  return frame;
}

void fillToast(QFrame& frame, const QString& text, bool warning, int width) {
  auto* label = frame.findChild<QLabel*>(QStringLiteral("ToastText"));
  label->setText(text);
  const Theme& theme = Theme::instance();
  const QString look = QStringLiteral("QFrame#Toast { border-color: %1; } QLabel { color: %2; }")
                           .arg((warning ? theme.danger : theme.accent).name(), theme.text.name());
  // Setting a style sheet polishes the frame and its label again, even an equal one.
  if (frame.styleSheet() != look) frame.setStyleSheet(look);
  label->setMaximumWidth(width);
  // A wrapping label would otherwise break even a short message into two lines.
  label->setMinimumWidth(
      label->fontMetrics().boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text).width());
}

// The toast inside a dialog in front of the window, while it shows there; it
// belongs to that dialog and goes with it. Toasts are one at a time in the
// whole program, as their timer is.
QPointer<QFrame>& dialogToast() {
  static QPointer<QFrame> frame;
  return frame;
}

// The dialog the user is looking at over the window: the modal one, else an
// active dialog; null when the window itself is in front.
QWidget* dialogInFront(QWidget* window) {
  QWidget* front = QApplication::activeModalWidget();
  if (!front && qobject_cast<QDialog*>(QApplication::activeWindow())) front = QApplication::activeWindow();
  return front && front != window && front->isVisible() ? front : nullptr;
}

}  // namespace

QFrame* MainWindow::buildViewOverlay(QWidget* container) {
  const Theme& theme = Theme::instance();
  auto* bar = new QFrame(container);
  bar->setObjectName(QStringLiteral("FloatingBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(6, 4, 6, 4);
  barRow->setSpacing(2);
  const auto barButton = [&](const QString& icon, const QString& tip, bool checkable,
                             std::function<void()> effect) {
    auto* button = new QToolButton(bar);
    button->setIcon(theme.icon(icon, theme.textDim));
    button->setIconSize(QSize(kBarIconSize, kBarIconSize));
    button->setToolTip(tip);
    button->setCheckable(checkable);
    if (effect) connect(button, &QToolButton::clicked, this, std::move(effect));
    barRow->addWidget(button);
    return button;
  };
  const auto separator = [&] {
    auto* line = new QFrame(bar);
    line->setObjectName(QStringLiteral("BarSep"));
    barRow->addWidget(line);
  };
  const auto standardView = [this](V3d_TypeOfOrientation orientation) {
    return [this, orientation] { viewer->setStandardView(orientation, true); };
  };

  barButton(QStringLiteral("fit"), QStringLiteral("Alles zeigen (F)"), false,
            [this] { viewer->fitAll(true); });
  separator();
  barButton(QStringLiteral("view_iso"), QStringLiteral("Isometrisch (0)"), false,
            standardView(V3d_XposYnegZpos));
  const bool compact = platform::compactMode();
  for (const auto& [icon, tip, orientation] :
       {std::tuple{"view_front", "Vorne (1)", V3d_Yneg}, std::tuple{"view_top", "Oben (7)", V3d_Zpos},
        std::tuple{"view_right", "Rechts (3)", V3d_Xpos}})
    barButton(QString::fromLatin1(icon), QString::fromUtf8(tip), false, standardView(orientation))
        ->setVisible(!compact);
  barButton(QStringLiteral("look_at"), QStringLiteral("Senkrecht auf Auswahl / Skizze"), false,
            [this] { lookAtSelection(); });
  separator();

  QToolButton* display =
      barButton(QStringLiteral("display_shaded"), QStringLiteral("Darstellung"), false, {});
  display->setPopupMode(QToolButton::InstantPopup);
  auto* displayMenu = new QMenu(display);
  for (const auto& [icon, text, mode] :
       {std::tuple{"display_shaded", "Schattiert mit Kanten", 0}, std::tuple{"body", "Schattiert", 1},
        std::tuple{"display_wire", "Drahtmodell", 2}})
    connect(displayMenu->addAction(theme.icon(QString::fromLatin1(icon)), QString::fromUtf8(text)),
            &QAction::triggered, this, [this, mode = mode] { scene->setDisplayMode(mode); });
  displayMenu->addSeparator();
  QAction* perspective =
      displayMenu->addAction(theme.icon(QStringLiteral("perspective")), QStringLiteral("Perspektive"));
  perspective->setCheckable(true);
  connect(perspective, &QAction::toggled, this, [this](bool on) { viewer->setPerspective(on); });
  display->setMenu(displayMenu);

  sectionButton = barButton(QStringLiteral("section"), QStringLiteral("Schnittansicht"), true,
                            [this] { toggleSectionView(); });
  barButton(QStringLiteral("measure"), QStringLiteral("Messen (M)"), false, [this] { showMeasurePanel(); });
  separator();
  orbitButton = barButton(QStringLiteral("orbit"),
                          QStringLiteral("Drehen mit linker Maustaste (für Touchpads)\nImmer möglich: rechte "
                                         "Maustaste ziehen, Zwei-Finger-Wischen, Pfeiltasten"),
                          true, {});
  connect(orbitButton, &QToolButton::toggled, this, [this](bool on) { viewer->setPanMode(on); });

  QToolButton* views =
      barButton(QStringLiteral("views"), QStringLiteral("Gespeicherte Ansichten"), false, {});
  views->setPopupMode(QToolButton::InstantPopup);
  auto* viewsMenu = new QMenu(views);
  connect(viewsMenu, &QMenu::aboutToShow, this, [this, viewsMenu] { showSavedViewsMenu(viewsMenu); });
  views->setMenu(viewsMenu);

  hud = new QFrame(container);
  hud->setObjectName(QStringLiteral("Hud"));
  auto* hudRow = new QHBoxLayout(hud);
  hudRow->setContentsMargins(12, 8, 8, 8);
  hudRow->setSpacing(10);
  auto* hudIcon = new QLabel;
  hudIcon->setPixmap(Theme::instance().iconPixmap(QStringLiteral("sketch"), 18, Theme::instance().accent));
  hudRow->addWidget(hudIcon);
  hudLabel = new RichTextLabel;
  hudRow->addWidget(hudLabel);
  // Both ways out stay in sight: the ribbon's own pair may lie past its end
  // on a narrow screen.
  const auto wayOut = [this, hudRow](const char* name, const QString& text, const char* icon,
                                     const QColor& iconColor, bool keep) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setIcon(Theme::instance().icon(QString::fromLatin1(icon), iconColor));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(button, &QToolButton::clicked, this, [this, keep] { finishSketch(keep); });
    hudRow->addWidget(button);
    return button;
  };
  wayOut("FinishSketch", QStringLiteral("SKIZZE BEENDEN"), "finish", Theme::instance().bg0, true);
  wayOut("CancelSketch", QStringLiteral("ABBRECHEN"), "cancel", Theme::instance().textDim, false)
      ->setToolTip(QStringLiteral("Skizze verwerfen"));
  hud->hide();

  toast = makeToastFrame(container);

  floatingBar = bar;
  layoutOverlays();
  return bar;
}

void MainWindow::showToast(const QString& text, bool warning) {
  // A dialog over the window would hide the toast, and its refusal would look
  // like nothing happened: the toast then shows inside that dialog.
  QWidget* dialog = dialogInFront(this);
  QFrame* shown = toast;
  if (dialog) {
    shown = dialog->findChild<QFrame*>(QStringLiteral("Toast"), Qt::FindDirectChildrenOnly);
    if (!shown) shown = makeToastFrame(dialog);
  }
  // Beside the panels open at the left of the view and the view cube at its
  // right, where it is placed, it wraps rather than reaching over their
  // headings or the cube.
  const QMargins frame = shown->layout()->contentsMargins();
  const QRect cube = viewCubeCorner();
  const int right = !viewerContainer ? 0 : cube.isNull() ? viewerContainer->width() : cube.left();
  const int beside = viewerContainer ? right - std::max(overlays->leftCover(), kPanelGap) - kPanelGap -
                                           frame.left() - frame.right() - 2 * shown->frameWidth()
                                     : kToastTextWidth;
  fillToast(*shown, text, warning,
            dialog ? std::min(kToastTextWidth, dialog->width() - 2 * kDialogToastMargin)
                   : std::clamp(beside, kToastMinTextWidth, kToastTextWidth));
  // One toast at a time: the one shown elsewhere gives way.
  for (QFrame* other : {toast, dialogToast().data()})
    if (other && other != shown) other->hide();
  dialogToast() = dialog ? shown : nullptr;
  shown->show();
  if (dialog) {
    shown->adjustSize();
    // Below the heading strip of a tool dialog: over it the toast would hide
    // which dialog refused.
    const auto* header =
        dialog->findChild<QWidget*>(QStringLiteral("CommandHeader"), Qt::FindDirectChildrenOnly);
    const int top = header && header->isVisible() ? header->geometry().bottom() + 1 : 0;
    shown->move((dialog->width() - shown->width()) / 2, top + kDialogToastMargin);
    shown->raise();
  } else {
    layoutOverlays();
  }
  if (!toastTimer) {
    toastTimer = new QTimer(this);
    toastTimer->setSingleShot(true);
    connect(toastTimer, &QTimer::timeout, this, [this] {
      toast->hide();
      if (dialogToast()) dialogToast()->hide();
    });
  }
  toastTimer->start(warning ? kWarningToastMs : kToastMs);
}

}  // namespace tvk::app

namespace tvk::app {

void MainWindow::lookAtSelection() {
  if (sketchEditor) {
    const model::BuildState& built = documentController->document().finalState;
    if (const auto entry = built.sketches.find(scene->editedSketch); entry != built.sketches.end())
      viewer->setCamera(entry->second.plane, true);
    return;
  }
  for (const Pick& pick : scene->selection()) {
    if (pick.kind != Pick::Face) continue;
    if (const std::optional<gp_Ax3> plane = planeOfPlanarFace(pick.shape)) viewer->setCamera(*plane, true);
    return;
  }
}

}  // namespace tvk::app

namespace tvk::app {

void MainWindow::showSavedViewsMenu(QMenu* menu) {
  fillSavedViewsMenu(*this, menu);
}

void MainWindow::saveNamedView() {
  tvk::app::saveNamedView(*this);
}

void MainWindow::deleteNamedView(const QString& name) {
  tvk::app::deleteNamedView(*this, name);
}

}  // namespace tvk::app
