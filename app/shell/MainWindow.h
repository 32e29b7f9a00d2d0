// The one top-level window of the interactive program: title bar, ribbon,
// model tree beside the 3D view, timeline and status bar, with the panels,
// bars and the toast floating over the view. It owns the document controller
// and every long-lived widget of the shell; commands reach it through the
// actions registered by id.
//
// The areas of the window (the command table, sketch mode, the dialogs, …)
// are window modules registered by the top of app/ (WindowModule.h): the
// window asks them, but includes nothing of the folders above this one.
#pragma once

#include <QJsonObject>
#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/shell/WindowContext.h"

#include <functional>
#include <memory>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QToolButton;

namespace tvk::app {

class ActiveTools;
class AnalysisPanel;
class AnnotationOverlay;
class Browser;
class CamPanel;
class CommandRegistry;
class CommandPanel;
class DocumentController;
class OverlayPlacement;
class Ribbon;
class RichTextLabel;
class Scene;
class SimulationPanel;
class SketchEditor;
struct Pick;
class Timeline;
class Viewer;
class WindowModules;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void buildUi();
  QWidget* buildTitleBar();
  // The floating view bar, the sketch-mode bar and the toast over the view.
  QFrame* buildViewOverlay(QWidget* container);
  // Every module registers its commands, the window its own, each with the
  // looks of the command table.
  void buildActions();
  // Every module's ribbon pages, on the registry's actions.
  void buildRibbon();
  void loadSettings();
  void updateTitle();
  void refreshStatus();
  void layoutOverlays();
  // After a panel opened: lays the overlays out, then moves the view so that
  // the model, with what the panel previews of it, lies whole in the part of
  // the view the panels leave free.
  void frameBesideOverlays();
  // Where the view cube stands in the view's container; null while it is hidden.
  QRect viewCubeCorner() const;

  QAction* makeAction(const QString& id, const QString& text, const QString& icon,
                      std::function<void()> callback, QKeySequence shortcut = {},
                      const QString& tooltip = {});

  // A short message 18 px below the top of the view; warnings stay longer.
  void showToast(const QString& text, bool warning);

  // Scene rebuild, model tree, timeline, then the status.
  void refreshAll();
  void setStatusText(const QString& text);
  // Cancels the command panel when it edits a feature and discards a sketch being edited.
  void cancelEditing();
  // The command panel edits a feature or the mate panel is open.
  bool busy() const;
  // The open mate panel over the viewer area (a tool of the stack); null
  // when none is open.
  QWidget* matePanel() const;

  // Handlers of the wiring table.
  void onDocumentChanged(int what);
  void onStructureChanged();
  void onReleaseRevoked(const QString& revision);
  void onViewerInitialized();
  void onSelectionChanged();
  void onCommandPanelFinished();
  void onBrowserToggleVisible(int kind, int id);
  void onBrowserOriginToggled(bool on);
  void onBrowserEditRequested(int kind, int id);
  void onBrowserBodySelected(int id);
  void onTimelineSelected(int featureId);
  void onTitleSave();

  // Sketch mode and feature editing; filled in with the sketch editor and the
  // command panel.
  void startSketch(const QJsonObject& reference);
  void finishSketch(bool keep);
  // The first pick in pick-plane mode: a planar face, a datum plane or an
  // origin plane starts the sketch; a curved face is refused with a warning.
  void takePlanePick(const Pick& pick);
  // Sketch ribbon pages on or off.
  void setSketchRibbon(bool on);

  void createFeature(const QString& type, const QJsonObject& params);
  void editFeature(int featureId);
  // Refused while a sketch or feature is being edited.
  void deleteFeature(int featureId);
  // A view along a main axis turns isometric, so that profiles are not seen edge-on.
  void turnFromAxisView();
  void editSketch(int featureId);
  void rollbackTo(int position);
  void toggleHidden(int id);
  void showViewerContextMenu(const QPoint& globalPos);
  void showBrowserContextMenu(int kind, int id, const QPoint& globalPos);
  void showTimelineContextMenu(int featureId, const QPoint& globalPos);
  void showParametersDialog();
  void showAppearanceDialog(int bodyId);
  // Replaces the open document with the example model of the key, without
  // asking (Examples.h).
  void buildExample(const QString& key);

  // View bar and context menus (MainWindowOverlay.cpp, MainWindowMenus.cpp).
  // The camera onto the sketch plane in sketch mode, else onto the plane of
  // the first selected face; a curved face or none changes nothing.
  void lookAtSelection();
  void renameBody(int bodyId);
  // Its mates first, then the component, as one undo step.
  void removeComponent(int componentId);
  // Named views of the document (NamedViews.h).
  void showSavedViewsMenu(QMenu* menu);
  void saveNamedView();
  void deleteNamedView(const QString& name);
  // Assembly work, done by the assembly module (MainWindowAssembly.cpp).
  // The component of the first 3D pick on a component body, else of the first
  // selected component row of the model tree; 0 for none.
  int selectedComponent() const;
  // An empty path asks for the file.
  void insertComponent(const QString& path);
  void startMate(const QString& kind);
  void toggleComponentFixed(int componentId);
  // 0: the selected component.
  void moveComponent(int componentId);
  void showBom();
  void showExplode();
  // Document files: the question about unsaved changes, saving, opening by
  // suffix, the recent files, dropped files, importing and exporting bodies;
  // the files module does the work (MainWindowFiles.cpp).
  // True when the caller may replace or close the document.
  bool confirmDiscard();
  bool save();
  // False when the dialog was cancelled or the file could not be written.
  bool saveAs();
  void openDialog();
  // Opens without asking: native files replace the document, foreign files
  // become a new document with their bodies when the import succeeds.
  bool openFile(const QString& path);
  void addRecentFile(const QString& path);
  // Keeps the window's geometry for the next start.
  void saveGeometry();
  // Commits a sketch being edited and a feature open in the panel.
  void closeBusyEditors();
  // Empty path: asks for the file.
  void importFile(const QString& path);
  // The visible bodies, or only the one body, hidden or not.
  void exportBodies(int onlyBody = 0);
  // Rebuilds a Solid Edge assembly as an assembly document.
  bool openSolidEdgeAssembly(const QString& path);
  // The side panels, each made by the module of its area on the first call
  // and kept in its member until it closes (MainWindowSidePanels.cpp). The
  // milling and analysis panels need a body and return null without one; the
  // simulation panel only warns. Null as well while the area's module brings
  // no panel yet (other side panels of modules open with openSidePanel,
  // SidePanels.h).
  QWidget* openCamPanel();
  // A panel already open switches to the mode.
  QWidget* openAnalysisPanel(int mode);
  SimulationPanel* openSimulationPanel();
  // Measuring, section view, interference and the dialogs of the document,
  // each done by its module.
  void onViewerResized();
  void showSettingsDialog();
  void showAboutDialog();
  void showMassDialog();
  // The render dialog, not modal: the view ray-traces while it is open.
  void showRenderDialog();
  // Opens the measuring panel, or closes it when it is open.
  void showMeasurePanel();
  // Switches the section plane on at the selected face or the model's middle, or off.
  void toggleSectionView();
  void checkInterference();
  // Finishes a sketch or feature being edited, then opens a further drawing
  // window on the document; null, with a warning, while there are no bodies.
  QMainWindow* openDrawing();
  // The selected bodies onto the desktop clipboard; what it holds of them
  // into the document as one "import" feature (MainWindowClipboard.cpp).
  void copyBodies();
  void pasteBodies();
  // The update check of the command "updates" (manual) and of the start
  // (automatic); the updates module does the work (MainWindowUpdates.cpp).
  void checkForUpdates(bool manual);
  void handleVersionList(QNetworkReply* reply, QNetworkAccessManager* manager, bool manual);
  // Warning toast for a command whose operation this version does not have
  // yet; a command id stands for the command's text.
  void showNotAvailable(const QString& command);

  // What the window's modules and the code driving the window reach of it.
  WindowContext& context() const { return *context_; }

 private:
  // Modules, tests and the command-line steps reach these through the
  // context, which is the one friend.
  friend class WindowContext;

  DocumentController* documentController = nullptr;
  Viewer* viewer = nullptr;
  Scene* scene = nullptr;
  Ribbon* ribbon = nullptr;
  Browser* browser = nullptr;
  Timeline* timeline = nullptr;
  CommandPanel* commandPanel = nullptr;
  // Null until the panel is opened, and again once it closed.
  SimulationPanel* simulationPanel = nullptr;
  AnalysisPanel* analysisPanel = nullptr;
  CamPanel* camPanel = nullptr;
  // The sketch editor lives in a folder above this one; outside sketch mode
  // the pointer stays null.
  SketchEditor* sketchEditor = nullptr;
  QWidget* viewerContainer = nullptr;
  QToolButton* orbitButton = nullptr;
  // Its check mark shows whether the section view is on, whoever switched it.
  QToolButton* sectionButton = nullptr;
  QFrame* floatingBar = nullptr;
  QFrame* hud = nullptr;
  RichTextLabel* hudLabel = nullptr;
  QFrame* toast = nullptr;
  QLabel* docTitle = nullptr;
  QLabel* statusLabel = nullptr;
  QLabel* selectionLabel = nullptr;
  QLabel* badge = nullptr;
  RibbonPages ribbonPages;
  bool sectionActive = false;
  AnnotationOverlay* annotationOverlay = nullptr;
  // Created on the first toast and shared by all later ones.
  QTimer* toastTimer = nullptr;

  // The window's modules, made when it is built; panels over the view
  // register their spot with the placement.
  std::unique_ptr<WindowModules> modules;
  std::unique_ptr<OverlayPlacement> overlays;
  // The tools that get picks and keys before the window (ActiveTools.h).
  std::unique_ptr<ActiveTools> tools;
  // Every command's row: its action, its handler and when it may run
  // (CommandRegistry.h).
  std::unique_ptr<CommandRegistry> commands;
  std::unique_ptr<WindowContext> context_;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace tvk::app
