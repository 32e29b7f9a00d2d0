// One area of the main window (sketch mode, the dialogs, the command table,
// a side panel, …) as the window sees it: it adds its commands and overlays,
// may take the 3D selection or fill the 3D view's menu first, and hears of
// document changes. The window holds one instance of every registered module,
// made in registration order when it is built; the top of app/ registers
// them, so that the shell never calls code of the folders above it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QPoint;
class QUrl;
class QWidget;

namespace tvk::io {
struct ImportResult;
}

namespace tvk::app {

class AnalysisPanel;
class CamPanel;
class WindowContext;
class SimulationPanel;

class WindowModule {
 public:
  virtual ~WindowModule();

  // Its commands into the window's registry, each with its handler.
  virtual void addCommands() {}
  // Its ribbon pages, on the registry's actions; every module's commands
  // stand by then.
  virtual void addRibbonPages() {}
  // True when it took the 3D selection; nobody else then sees it.
  virtual bool takeSelection() { return false; }
  // Entries of the 3D view's context menu; true when the menu is complete
  // with them, so that the window adds none of its own.
  virtual bool fillViewerMenu(QMenu* /*menu*/, const QPoint& /*globalPos*/) { return false; }
  // After the window refreshed its status (undo, redo, badge, commands).
  virtual void refreshStatus() {}
  // After every recompute of the document.
  virtual void documentChanged() {}
  // When the window is built and after the settings were accepted: takes
  // what it keeps of them again.
  virtual void loadSettings() {}
};

// The sketch editor's life, which the window's sketch mode starts and ends.
class SketchEditing : public WindowModule {
 public:
  // Opens the editor on the sketch as the tool "sketch" of the window's
  // stack, and turns the camera onto its plane.
  virtual void openEditor(int featureId) = 0;
  // Deletes the editor; returns the sketch it edited.
  virtual int closeEditor() = 0;
};

// The drawing editor: windows of their own on the window's document.
class DrawingEditing : public WindowModule {
 public:
  // Finishes a sketch or feature being edited, then shows the document's
  // drawing window, not modal, and returns it: the one already open, raised,
  // else a new one; null, with a warning, while there are no bodies.
  virtual QMainWindow* openDrawingWindow() = 0;
};

// The document-wide dialogs: each runs modally over the window, except the
// render dialog, which leaves the view turnable.
class DocumentDialogs : public WindowModule {
 public:
  virtual void showParameters() = 0;
  virtual void showSettings() = 0;
  virtual void showAbout() = 0;
  // 0: the body of the first selected face or edge.
  virtual void showAppearance(int bodyId) = 0;
  virtual void showMass() = 0;
  // Not modal; returns at once.
  virtual void showRender() = 0;
  // Tells why a foreign file brought no bodies.
  virtual void showImportFailure(const io::ImportResult& result, const QString& path) = 0;
};

// Assembly work on the window's document: components inserted, fixed and
// moved, mates started, the parts list and the exploded view, Solid Edge
// assemblies opened as assembly documents.
class AssemblyEditing : public WindowModule {
 public:
  // An empty path asks for the file.
  virtual void insertComponent(const QString& path) = 0;
  // A mate kind key: "planar", "flush", "concentric", "angle", "point".
  virtual void startMate(const QString& kind) = 0;
  virtual void toggleComponentFixed(int componentId) = 0;
  // 0: the selected component.
  virtual void moveComponent(int componentId) = 0;
  virtual void showBom() = 0;
  virtual void showExplode() = 0;
  // True when the assembly could be read.
  virtual bool openSolidEdgeAssembly(const QString& path) = 0;
};

// The document's files: the question about unsaved changes, saving, opening
// by suffix, the recent files, importing and exporting bodies.
class DocumentFiles : public WindowModule {
 public:
  // True when the caller may replace or close the document.
  virtual bool confirmDiscard() = 0;
  virtual bool save() = 0;
  // False when the dialog was cancelled or the file could not be written.
  virtual bool saveAs() = 0;
  virtual void openDialog() = 0;
  // Opens without asking.
  virtual bool openFile(const QString& path) = 0;
  virtual void addRecentFile(const QString& path) = 0;
  // The latest first, as the settings keep them.
  virtual const QStringList& recentFiles() const = 0;
  // The submenu "Zuletzt geöffnet" as it shows the recent files now.
  virtual void fillRecentMenu(QMenu* menu) = 0;
  // Empty path: asks for the file.
  virtual void importFile(const QString& path) = 0;
  // 0: the visible bodies; else only that body, hidden or not.
  virtual void exportBodies(int onlyBody) = 0;
  // Files dropped onto the window.
  virtual void openDropped(const QList<QUrl>& urls) = 0;
};

// Measuring and the ways of looking into the model that change nothing of
// the document: the measuring panel, the section view, the interference check.
class ModelInspection : public WindowModule {
 public:
  virtual void toggleMeasurePanel() = 0;
  virtual void toggleSectionView() = 0;
  virtual void checkInterference() = 0;
};

// The side panels over the 3D view, one service each, so that every area
// brings its own: each makes a new panel over the viewer area for the
// window's opener (openSimulationPanel, …), which checks for a body before,
// keeps the panel and places it. Null: this version has no such panel, and
// the service has told the user so.
class SimulationPanels : public WindowModule {
 public:
  virtual SimulationPanel* createSimulationPanel(QWidget* parent) = 0;
};

class AnalysisPanels : public WindowModule {
 public:
  // mode: wall thickness, draft, distance, comparison, print check (0 to 4).
  virtual AnalysisPanel* createAnalysisPanel(QWidget* parent, int mode) = 0;
};

class CamPanels : public WindowModule {
 public:
  virtual CamPanel* createCamPanel(QWidget* parent) = 0;
};

// The update check: handed to the platform's updater where there is one,
// else the window reads the signed version list itself.
class UpdateChecking : public WindowModule {
 public:
  // Returns at once; the result arrives later.
  virtual void checkForUpdates(bool manual) = 0;
  // The finished request of the version list, with the manager that sent it.
  virtual void handleVersionList(QNetworkReply* reply, QNetworkAccessManager* manager, bool manual) = 0;
};

// Registers the module's command: its row of the window's looks under the id,
// with what it does and when it may (null: always).
QAction* addCommand(WindowContext& context, const QString& id, std::function<void()> run,
                    std::function<bool()> isActive = {});

// When a command that starts new work may run: not while a sketch, a
// feature or a mate is being edited (a tool that holds the commands is open).
std::function<bool()> whenNoEditIsOpen(const WindowContext& context);

using WindowModuleFactory = std::function<std::unique_ptr<WindowModule>(WindowContext&)>;

// Adds the module under its name to every window built from now on; a name
// registered again replaces the earlier factory in its place.
void registerWindowModule(const QString& name, WindowModuleFactory factory);
// Windows built from now on go without it.
void unregisterWindowModule(const QString& name);

// The modules of one window, in registration order.
class WindowModules {
 public:
  explicit WindowModules(WindowContext& context);
  ~WindowModules();

  const std::vector<std::unique_ptr<WindowModule>>& all() const { return modules_; }

  template <class Service>
  Service* find() const {
    for (const auto& module : modules_)
      if (auto* service = dynamic_cast<Service*>(module.get())) return service;
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<WindowModule>> modules_;
};

}  // namespace tvk::app
