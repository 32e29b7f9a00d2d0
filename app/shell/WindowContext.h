// What a window module may reach of the main window: the document, the 3D
// view, the tool stack, the overlay placement, the command registry, toasts
// and message boxes, the settings, the other modules' services and the few
// operations of the window that several areas start. The main window itself
// shows only as the parent of dialogs, panels and menus, so that a module
// cannot come to depend on the window's inner widgets beyond those named
// here.
#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QSettings;
class QTimer;
class QToolButton;
class QWidget;

namespace tvk::app {

class ActiveTools;
class AnalysisPanel;
class AnnotationOverlay;
class Browser;
class CamPanel;
class CommandPanel;
class CommandRegistry;
class DocumentController;
class MainWindow;
class OverlayPlacement;
class Ribbon;
class Scene;
class SimulationPanel;
class SketchEditor;
class Timeline;
class Viewer;
class WindowModule;
class WindowModules;

// The ribbon's pages, as the command table made them.
struct RibbonPages {
  int solidPage = 0;
  int sketchPage = 0;
  int checkPage = 0;
  int outputPage = 0;
  int assemblyPage = 0;
};

class WindowContext {
 public:
  explicit WindowContext(MainWindow& window);
  ~WindowContext();
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

  // The parent of the module's dialogs, panels and menus, and the receiver
  // of its connections, so that they end with the window.
  QWidget* parent() const;

  DocumentController* document() const;
  Scene* scene() const;
  Viewer* viewer() const;
  // The panels and tools over the view (the command panel, side panels,
  // the sketch-mode bar's text) sit in this widget above the viewer.
  QWidget* viewerArea() const;
  ActiveTools& tools() const;
  OverlayPlacement& overlays() const;
  CommandRegistry& commands() const;
  // The program's settings, shared by every module of the window.
  QSettings& settings() const;

  // The parts of the window that areas fill or follow: the ribbon and its
  // pages, the model tree, the timeline, the feature panel and the text of
  // the sketch-mode bar.
  Ribbon* ribbon() const;
  RibbonPages& ribbonPages() const;
  Browser* browser() const;
  Timeline* timeline() const;
  CommandPanel* commandPanel() const;
  QLabel* modeLabel() const;

  // The sketch being edited; null outside sketch mode. The sketch module
  // sets it as it opens and closes the editor.
  SketchEditor* sketchEditor() const;
  void setSketchEditor(SketchEditor* editor);

  // A short message over the view; warnings stay longer.
  void showToast(const QString& text, bool warning) const;
  // The one answer of a command whose operation this version does not have
  // yet; a command id stands for the command's text.
  void showNotAvailable(const QString& command) const;
  void showWarning(const QString& text) const;
  // "Ja" or "Nein"; Escape counts as "Nein".
  bool askYesNo(const QString& title, const QString& text) const;
  void setStatusText(const QString& text) const;

  // Another module's service; null when the window was built without it.
  template <class Service>
  Service* find() const {
    for (WindowModule* module : moduleList())
      if (auto* service = dynamic_cast<Service*>(module)) return service;
    return nullptr;
  }

  // The window's operations several areas start.
  void refreshAll() const;
  void refreshStatus() const;
  void layoutOverlays() const;
  // What a panel opening over the view calls: the model moves beside it.
  void frameBesideOverlays() const;
  // The command panel edits a feature or a tool holds the commands back.
  bool busy() const;
  void cancelEditing() const;
  // Commits a sketch being edited and a feature open in the panel.
  void closeBusyEditors() const;
  void startSketch(const QJsonObject& reference) const;
  void finishSketch(bool keep) const;
  void editSketch(int featureId) const;
  void createFeature(const QString& type, const QJsonObject& params) const;
  void editFeature(int featureId) const;
  // The component of the first 3D pick on a component body, else of the
  // first selected component row of the model tree; 0 for none.
  int selectedComponent() const;
  // The side panels' openers: each checks for a body first, keeps its panel
  // until it closes and places it; null without a panel.
  QWidget* openCamPanel() const;
  // A panel already open switches to the mode.
  QWidget* openAnalysisPanel(int mode) const;
  SimulationPanel* openSimulationPanel() const;
  // True when the caller may replace or close the document (the files
  // module asks about unsaved changes).
  bool confirmDiscard() const;
  // Opens without asking; false when nothing was opened.
  bool openFile(const QString& path) const;
  void addRecentFile(const QString& path) const;
  // The document's title in the title bar and the window's title.
  void updateTitle() const;
  // The window takes the settings again (navigation, touchpad).
  void loadSettings() const;
  // Replaces the open document with the example model of the key, without
  // asking.
  void buildExample(const QString& key) const;

  // Whether the section view is on, whoever switched it; its view-bar
  // button shows it.
  bool sectionActive() const;
  void setSectionActive(bool on) const;

  // The side panels the areas opened; null until one is built, and again
  // once it closed.
  SimulationPanel* simulationPanel() const;
  AnalysisPanel* analysisPanel() const;
  CamPanel* camPanel() const;

  // The window's own frames and labels, which the command-line steps and the
  // window's tests read: the view bar and two of its buttons, the sketch-mode
  // bar, the toast and its timer (made with the first toast), the title
  // bar's document title and badge, the status bar's two texts and the 3D
  // annotations over the view.
  QFrame* floatingBar() const;
  QToolButton* orbitButton() const;
  QToolButton* sectionButton() const;
  QFrame* hud() const;
  QFrame* toast() const;
  QTimer* toastTimer() const;
  QLabel* docTitle() const;
  QLabel* badge() const;
  QLabel* statusLabel() const;
  QLabel* selectionLabel() const;
  AnnotationOverlay* annotationOverlay() const;

 private:
  std::vector<WindowModule*> moduleList() const;

  MainWindow& window_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace tvk::app
