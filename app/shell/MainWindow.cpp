#include "app/shell/MainWindow.h"

#include "app/panel/AreaPanels.h"
#include "app/panel/CommandPanel.h"
#include "app/platform/Platform.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/LongWorkProgress.h"
#include "app/shell/OverlayPlacement.h"
#include "app/shell/Ribbon.h"
#include "app/shell/RichTextLabel.h"
#include "app/shell/StepStatus.h"
#include "app/shell/TvkDialog.h"
#include "app/shell/WindowModule.h"
#include "app/shell/WindowTools.h"
#include "app/theme/Theme.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/FeatureType.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <Graphic3d_Camera.hxx>
#include <V3d_View.hxx>

#include <algorithm>
#include <memory>

namespace tvk::app {

namespace {

constexpr int kDefaultWidth = 1500;
constexpr int kDefaultHeight = 920;
// Room the default size leaves on a small screen for the frame and the task bar.
constexpr int kScreenMarginX = 40;
constexpr int kScreenMarginY = 60;
constexpr int kTitleBarHeight = 42;
constexpr int kSidePanelMinWidth = 210;
// Below this window height a compact layout drops the timeline and the status bar.
constexpr int kCompactHeight = 560;
constexpr int kToastTop = 18;
constexpr int kToastBelowHud = 8;
// The command panel's distance below the sketch-mode bar.
constexpr int kPanelBelowHud = 10;
// The sketch-mode bar's text: at most this wide, and wrapped rather than
// narrower than the least.
constexpr int kHudTextMaxWidth = 560;
constexpr int kHudTextMinWidth = 200;
// Between the sketch-mode bar and the view cube's corner.
constexpr int kHudBesideCube = 8;

// The width of the sketch-mode bar's text: what the view's top row leaves
// beside the bar's icon and ways out, up to the wrapping limits. It follows
// the room only, never the text, so that "Skizze beenden" and "Abbrechen"
// stay where a click found them whatever the hint says.
int hudTextWidth(const QFrame& hud, const QWidget& text, int room) {
  const QLayout& row = *hud.layout();
  const QMargins margins = row.contentsMargins();
  int others = margins.left() + margins.right() + 2 * hud.frameWidth();
  int shown = 0;
  for (int i = 0; i < row.count(); ++i) {
    const QWidget* item = row.itemAt(i)->widget();
    if (!item || item->isHidden()) continue;
    ++shown;
    if (item != &text) others += item->sizeHint().width();
  }
  others += std::max(0, shown - 1) * row.spacing();
  return std::clamp(room - others, kHudTextMinWidth, kHudTextMaxWidth);
}

QToolButton* titleButton(QWidget* bar, const QString& icon, const QString& tip) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QStringLiteral("TitleButton"));
  button->setIcon(Theme::instance().icon(icon, Theme::instance().textDim));
  button->setIconSize(QSize(18, 18));
  button->setToolTip(tip);
  bar->layout()->addWidget(button);
  return button;
}

// A click on the error badge opens the first feature that failed, where its
// message stands.
void showFirstFailingFeature(MainWindow& window) {
  for (const auto& feature : window.context().document()->document().features) {
    if (feature->error.isEmpty()) continue;
    window.editFeature(feature->id);
    return;
  }
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      overlays(std::make_unique<OverlayPlacement>()),
      tools(std::make_unique<ActiveTools>()),
      commands(std::make_unique<CommandRegistry>(this)),
      context_(std::make_unique<WindowContext>(*this)) {
  documentController = new DocumentController(this);
  documentController->setLongWorkAnswers([this] { return longWorkProgress(this); });
  setAcceptDrops(true);
  setWindowIcon(Theme::instance().appIcon());
  returnKeysAfterDialogs();

  buildUi();
  modules = std::make_unique<WindowModules>(*context_);
  buildActions();
  buildRibbon();
  loadSettings();

  connect(documentController, &DocumentController::changed, this, &MainWindow::onDocumentChanged);
  connect(documentController, &DocumentController::structureChanged, this, &MainWindow::onStructureChanged);
  connect(documentController, &DocumentController::titleChanged, this, &MainWindow::updateTitle);
  // A save is no change of the document, but "Rückgängig: …" no longer tells
  // what happened last.
  connect(documentController, &DocumentController::titleChanged, this,
          [this] { forgetStepStatus(*statusLabel); });
  // The status line spoke of the document before ("Rückgängig: …", its selection).
  connect(documentController, &DocumentController::replaced, this, [this] {
    setStatusText(QStringLiteral("Bereit"));
    selectionLabel->clear();
  });
  connect(viewer, &Viewer::initialized, this, &MainWindow::onViewerInitialized);
  // A model that grew out of the view (a long extrusion, components pulled
  // apart) is brought back whole, at once: an animation would outlast a
  // camera set right after the change (opening a file, an example). One that
  // still fits keeps the camera.
  // While the feature panel or a window over the view (the macro dialog) is
  // open, the model keeps to the part of the view beside it. A preview in
  // the feature panel that fitted a giant model leaves the user's camera to
  // come back when the panel is cancelled.
  auto cameraBeforePreview = std::make_shared<Handle(Graphic3d_Camera)>();
  connect(scene, &Scene::rebuilt, this, [this, cameraBeforePreview](int marks) {
    if (!(marks & (SceneLayer::Document | SceneLayer::Explode)) || sketchEditor ||
        viewer->showsWhole(commandPanel->isVisible() || viewer->windowOverView() ? viewer->clearArea()
                                                                                 : QRect()))
      return;
    if (commandPanel->isVisible() && cameraBeforePreview->IsNull()) {
      *cameraBeforePreview = new Graphic3d_Camera();
      (*cameraBeforePreview)->Copy(viewer->view->Camera());
    }
    viewer->fitAll(false);
  });
  connect(commandPanel, &CommandPanel::cancelled, this, [this, cameraBeforePreview] {
    if (cameraBeforePreview->IsNull()) return;
    viewer->view->Camera()->Copy(*cameraBeforePreview);
    viewer->requestRedraw();
  });
  connect(commandPanel, &CommandPanel::finished, this,
          [cameraBeforePreview] { cameraBeforePreview->Nullify(); });
  connect(viewer, &Viewer::selectionChanged, this, &MainWindow::onSelectionChanged);
  connect(viewer, &Viewer::contextMenuAt, this, &MainWindow::showViewerContextMenu);
  connect(commandPanel, &CommandPanel::finished, this, &MainWindow::onCommandPanelFinished);

  documentController->newDocument();
  updateTitle();
  refreshStatus();

  if (!QSettings().contains(QStringLiteral("geometry"))) {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    if (QScreen* s = screen()) {
      const QRect avail = s->availableGeometry();
      width = std::min(kDefaultWidth, avail.width() - kScreenMarginX);
      height = std::min(kDefaultHeight, avail.height() - kScreenMarginY);
    }
    resize(width, height);
  }
}

// The modules (the sketch editor with sketch mode) go before the widget tree,
// which they work on; everything else goes with the Qt parent tree.
MainWindow::~MainWindow() {
  // An open mate panel tells the tool stack of its end, which must still be there.
  delete matePanel();
  modules.reset();
}

void MainWindow::buildUi() {
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("Central"));
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTitleBar(), 0);
  ribbon = new Ribbon;
  column->addWidget(ribbon, 0);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setHandleWidth(1);
  splitter->setChildrenCollapsible(false);
  column->addWidget(splitter, 1);
  timeline = new Timeline(DocumentSource::of(documentController));
  column->addWidget(timeline, 0);

  auto* side = new QWidget;
  side->setObjectName(QStringLiteral("SidePanel"));
  side->setAttribute(Qt::WA_StyledBackground);
  auto* sideColumn = new QVBoxLayout(side);
  sideColumn->setContentsMargins(0, 0, 0, 0);
  sideColumn->setSpacing(0);
  auto* panelTitle = new QLabel(QStringLiteral("BROWSER"));
  panelTitle->setObjectName(QStringLiteral("PanelTitle"));
  sideColumn->addWidget(panelTitle);
  browser = new Browser(DocumentSource::of(documentController));
  sideColumn->addWidget(browser, 1);
  side->setMinimumWidth(kSidePanelMinWidth);
  if (platform::compactMode()) side->hide();
  splitter->addWidget(side);

  viewerContainer = new QWidget;
  auto* viewColumn = new QVBoxLayout(viewerContainer);
  viewColumn->setContentsMargins(0, 0, 0, 0);
  viewer = new Viewer(viewerContainer);
  viewColumn->addWidget(viewer);
  viewerContainer->installEventFilter(this);
  overlays->watchCovers(this, [this] { layoutOverlays(); });
  splitter->addWidget(viewerContainer);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({250, 1200});

  setCentralWidget(central);
  scene = new Scene(viewer, DocumentSource::of(documentController), this);

  annotationOverlay = new AnnotationOverlay(DocumentSource::of(documentController),
                                            AnnotationOverlay::cameraOf(viewer), viewer);
  annotationOverlay->setGeometry(QRect(QPoint(0, 0), viewer->size()));
  annotationOverlay->show();
  viewer->afterEachFrame(annotationOverlay, [overlay = annotationOverlay] { overlay->update(); });
  connect(viewer, &QOpenGLWidget::resized, this, &MainWindow::onViewerResized);

  connect(documentController, &DocumentController::releaseRevoked, this, &MainWindow::onReleaseRevoked);

  PanelHost host;
  host.document = [this]() -> model::Document& { return documentController->document(); };
  host.commit = [this](const QString& label) { documentController->apply({Edit::Features, label, {}}); };
  host.revert = [this] { documentController->revert(); };
  host.rebuild = [this] { documentController->apply({Edit::Features | Edit::Rollback, {}, {}}); };
  host.sceneRebuild = [this] { scene->markDirty(SceneLayer::Filter); };
  host.setSelectionFilter = [this](int mask) { scene->setSelectionFilter(mask); };
  host.selection = [this] { return scene->selection(); };
  host.clearSelection = [this] { scene->clearSelection(); };
  host.showBooleanPreview = [this](const TopoDS_Shape& shape, const QString& mode) {
    scene->showBooleanPreview(shape, mode);
  };
  host.clearBooleanPreview = [this] { scene->clearBooleanPreview(); };
  host.showFeaturePreview = [this](const QList<TopoDS_Shape>& shapes) {
    // The scene draws faces translucent and everything else as lines.
    QList<Pick> picks;
    for (const TopoDS_Shape& shape : shapes) {
      Pick pick;
      pick.kind = shape.ShapeType() == TopAbs_FACE ? Pick::Face : Pick::Edge;
      pick.shape = shape;
      picks.append(pick);
    }
    scene->showFeaturePreview(picks);
  };
  host.redraw = [this] { viewer->requestRedraw(); };
  host.longWorkAnswer = [this] { return longWorkProgress(this); };
  commandPanel = new CommandPanel(std::move(host), viewerContainer);
  auto* shadow = new QGraphicsDropShadowEffect(commandPanel);
  shadow->setBlurRadius(28);
  shadow->setOffset(0, 6);
  shadow->setColor(QColor(0, 0, 0, 150));
  commandPanel->setGraphicsEffect(shadow);
  commandPanel->installEventFilter(this);

  floatingBar = buildViewOverlay(viewerContainer);
  // In the order they are placed: the view bar, the sketch-mode bar, the
  // command panel below it, the side panels (as they open), the toast on top.
  overlays->add(floatingBar, {.anchor = OverlaySpot::BottomCentre, .rank = 10});
  overlays->add(hud, {.rank = 20});
  overlays->add(commandPanel,
                {.rank = 30, .heightCap = 668, .heightFloor = 288, .follows = hud, .gap = kPanelBelowHud});
  overlays->add(toast, {.anchor = OverlaySpot::TopCentre,
                        .rank = 100,
                        .follows = hud,
                        .gap = kToastBelowHud,
                        .followOnlyWhenCovering = true,
                        .onlyWhenVisible = true,
                        .top = kToastTop});

  statusBar()->setSizeGripEnabled(false);
  statusLabel = new QLabel(QStringLiteral("Bereit"));
  statusBar()->addWidget(statusLabel, 1);
  selectionLabel = new QLabel;
  statusBar()->addPermanentWidget(selectionLabel);
  badge = new QLabel(QStringLiteral("mm"));
  badge->setObjectName(QStringLiteral("Badge"));
  badge->installEventFilter(this);
  statusBar()->addPermanentWidget(badge);

  connect(browser, &Browser::toggleVisible, this, &MainWindow::onBrowserToggleVisible);
  connect(browser, &Browser::originToggled, this, &MainWindow::onBrowserOriginToggled);
  connect(browser, &Browser::editRequested, this, &MainWindow::onBrowserEditRequested);
  connect(browser, &Browser::contextRequested, this, &MainWindow::showBrowserContextMenu);
  connect(browser, &Browser::bodySelected, this, &MainWindow::onBrowserBodySelected);
  connect(timeline, &Timeline::editRequested, this, &MainWindow::editFeature);
  connect(timeline, &Timeline::selected, this, &MainWindow::onTimelineSelected);
  connect(timeline, &Timeline::rollbackRequested, this, &MainWindow::rollbackTo);
  connect(timeline, &Timeline::contextRequested, this, &MainWindow::showTimelineContextMenu);
}

QWidget* MainWindow::buildTitleBar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("TitleBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(kTitleBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(4);

  auto* logo = new QLabel;
  logo->setPixmap(Theme::instance().appIcon().pixmap(24, 24));
  row->addWidget(logo);
  auto* brand = new QLabel(QStringLiteral("TVK"));
  brand->setObjectName(QStringLiteral("Brand"));
  auto* brandAccent = new QLabel(QStringLiteral("/CAD"));
  brandAccent->setObjectName(QStringLiteral("BrandAccent"));
  row->addWidget(brand);
  row->addWidget(brandAccent);
  if (platform::compactMode()) {
    brand->hide();
    brandAccent->hide();
  }
  row->addSpacing(14);

  QToolButton* file = titleButton(bar, QStringLiteral("menu"), QStringLiteral("Datei"));
  file->setPopupMode(QToolButton::InstantPopup);
  file->setProperty("fileMenu", true);
  QToolButton* save = titleButton(bar, QStringLiteral("save"), QStringLiteral("Speichern (Strg+S)"));
  connect(save, &QToolButton::clicked, this, &MainWindow::onTitleSave);
  titleButton(bar, QStringLiteral("undo"), QStringLiteral("Rückgängig (Strg+Z)"))
      ->setProperty("act", QStringLiteral("undo"));
  titleButton(bar, QStringLiteral("redo"), QStringLiteral("Wiederholen (Strg+Y)"))
      ->setProperty("act", QStringLiteral("redo"));

  row->addStretch(1);
  docTitle = new QLabel;
  docTitle->setObjectName(QStringLiteral("DocTitle"));
  row->addWidget(docTitle);
  row->addStretch(1);

  titleButton(bar, QStringLiteral("parameters"), QStringLiteral("Parameter (Strg+P)"))
      ->setProperty("act", QStringLiteral("parameters"));
  titleButton(bar, QStringLiteral("settings"), QStringLiteral("Einstellungen"))
      ->setProperty("act", QStringLiteral("settings"));
  titleButton(bar, QStringLiteral("help"), QStringLiteral("Hilfe und Info"))
      ->setProperty("act", QStringLiteral("about"));
  return bar;
}

void MainWindow::loadSettings() {
  QSettings settings;
  viewer->setNavigationStyle(settings.value(QStringLiteral("nav"), QStringLiteral("solidedge")).toString() ==
                                     QLatin1String("fusion")
                                 ? 1
                                 : 0);
  viewer->touchpadOrbit = settings.value(QStringLiteral("touchpad"), QStringLiteral("rotate")).toString() !=
                          QLatin1String("zoom");
  restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
  for (const auto& module : modules->all()) module->loadSettings();
}

void MainWindow::updateTitle() {
  const QString title = documentController->title();
  const bool modified = documentController->modified();
  docTitle->setText(QStringLiteral("<span style='color:%1'>%2</span>%3")
                        .arg(Theme::instance().text.name(), title.toHtmlEscaped(),
                             modified ? QStringLiteral(" \u2022") : QString()));
  setWindowTitle(QStringLiteral("%1%2 – Tarvik").arg(title, modified ? QStringLiteral(" *") : QString()));
  browser->refreshTitle();
}

void MainWindow::refreshStatus() {
  const bool blocked = busy();
  // In sketch mode the editor's own history takes over (its module's refreshStatus).
  if (QAction* undo = commands->action(QStringLiteral("undo"))) {
    undo->setEnabled(!blocked && documentController->canUndo());
    const QString label = documentController->undoLabel();
    undo->setToolTip(label.isEmpty() ? QStringLiteral("Rückgängig") : QStringLiteral("Rückgängig: ") + label);
  }
  if (QAction* redo = commands->action(QStringLiteral("redo")))
    redo->setEnabled(!blocked && documentController->canRedo());

  // Each command as its row says (the feature commands and "sketch" wait for
  // an edit to end).
  commands->refresh();

  int failing = 0;
  for (const auto& feature : documentController->document().features)
    if (!feature->error.isEmpty()) ++failing;
  const QString badgeStyle = badge->objectName();
  if (failing > 0) {
    badge->setObjectName(QStringLiteral("BadgeDanger"));
    badge->setText(QStringLiteral("%1 Fehler").arg(failing));
    badge->setToolTip(QStringLiteral("Zum ersten fehlerhaften Feature"));
    badge->setCursor(Qt::PointingHandCursor);
  } else {
    badge->setObjectName(QStringLiteral("Badge"));
    badge->setText(QStringLiteral("mm · g"));
    badge->setToolTip(QString());
    badge->unsetCursor();
  }
  // Polishing runs the style sheet again: only when the badge changes its look.
  if (badge->objectName() != badgeStyle) {
    badge->style()->unpolish(badge);
    badge->style()->polish(badge);
  }
  if (modules)
    for (const auto& module : modules->all()) module->refreshStatus();
}

void MainWindow::buildActions() {
  for (const auto& module : modules->all()) module->addCommands();
  // The window's own operations, with the looks of the table.
  commands->add(QStringLiteral("copy"), [this] { copyBodies(); });
  commands->add(QStringLiteral("paste"), [this] { pasteBodies(); });
}

void MainWindow::buildRibbon() {
  for (const auto& module : modules->all()) module->addRibbonPages();
}

void MainWindow::layoutOverlays() {
  if (!viewerContainer) return;
  const QRect corner = viewCubeCorner();
  overlays->keepClearOf(corner);
  if (hud && hudLabel) {
    const int right = corner.isNull() ? viewerContainer->width() - OverlayPlacement::kMargin
                                      : corner.left() - kHudBesideCube;
    hudLabel->setWrapWidth(hudTextWidth(*hud, *hudLabel, right - OverlayPlacement::kMargin));
  }
  overlays->place(viewerContainer->size());
  // What the side panels keep beside them in the view follows their place.
  if (simulationPanel) simulationPanel->placeLegend();
  if (analysisPanel) analysisPanel->placeInViewer();
  // Fitting keeps the model clear of the view bar and the sketch bar.
  if (viewer && floatingBar)
    viewer->fitBottomInset = floatingBar->isHidden() ? 0 : viewerContainer->height() - floatingBar->y();
  if (viewer && hud) viewer->fitTopInset = hud->isHidden() ? 0 : hud->geometry().bottom() + 1;
  // ... and beside the panels open at its left, so that fitting shows it whole.
  if (!viewer) return;
  const bool panelsClosed = viewer->fitLeftInset > 0 && overlays->leftCover() == 0;
  viewer->fitLeftInset = overlays->leftCover();
  // ... and once they all closed, the room they took is the model's again.
  if (panelsClosed) viewer->giveRoomBack();
}

QRect MainWindow::viewCubeCorner() const {
  return viewer ? viewer->viewCubeArea().translated(viewer->pos()) : QRect();
}

void MainWindow::frameBesideOverlays() {
  layoutOverlays();
  if (!viewer || !scene) return;
  // A feature just opened shows its preview only once the scene took the build.
  if (commandPanel->isVisible()) scene->flush();
  viewer->fitWhenCovered();
}

QAction* MainWindow::makeAction(const QString& id, const QString& text, const QString& icon,
                                std::function<void()> callback, QKeySequence shortcut,
                                const QString& tooltip) {
  return commands->add({.id = id,
                        .text = text,
                        .icon = icon,
                        .shortcut = shortcut,
                        .tooltip = tooltip,
                        .run = std::move(callback),
                        .isActive = {}});
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewerContainer && event->type() == QEvent::Resize) layoutOverlays();
  // However the panel was asked to edit, while it edits it is the tool on top.
  if (watched == commandPanel && event->type() == QEvent::Show && commandPanel->featureId != 0 &&
      !tools->isOpen(QStringLiteral("featurePanel")))
    openFeaturePanelTool(*this);
  if (watched == badge && event->type() == QEvent::MouseButtonRelease) showFirstFailingFeature(*this);
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Set at all, even to 0: the layout then follows the window's height.
  if (!qEnvironmentVariableIsSet("TARVIK_COMPACT")) return;
  const bool roomy = height() >= kCompactHeight;
  ribbon->setCompact(!roomy);
  timeline->setVisible(roomy);
  statusBar()->setVisible(roomy);
}

}  // namespace tvk::app
