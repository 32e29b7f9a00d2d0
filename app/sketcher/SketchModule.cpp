// The window's side of the sketch editor: creating and deleting it, showing
// its state in the sketch-mode bar, its entries in the 3D view's menu and the
// 3D selection its projection tool takes.
#include "app/sketcher/SketchModule.h"

#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Ribbon.h"
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchToolCommands.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace tvk::app {

SketchModule::SketchModule(MainWindow& window) : window_(window) {}

// The editor works on the view, which the widget tree deletes after the modules.
SketchModule::~SketchModule() {
  if (window_.sketchEditor) closeEditor();
}

void SketchModule::openEditor(int featureId) {
  auto* editor = new SketchEditor(&window_, featureId);
  window_.sketchEditor = editor;
  const auto refresh = [this] { window_.refreshStatus(); };
  QObject::connect(editor, &SketchEditor::changed, &window_, refresh);
  QObject::connect(editor, &SketchEditor::toolChanged, &window_, refresh);
  QObject::connect(editor, &SketchEditor::finishRequested, &window_, [this] { window_.finishSketch(true); });
  // Its keys come through the view; Escape ends its tools, never the sketch.
  window_.tools->open({.name = QStringLiteral("sketch"),
                       .kind = ActiveTool::Editor,
                       .owner = editor,
                       .takeSelection = [this] { return projectSelection(); },
                       .takeKey = {},
                       .close = {},
                       .state = {},
                       .holdsCommands = true});
  window_.viewer->setCamera(editor->plane, true);
}

int SketchModule::closeEditor() {
  const int featureId = window_.sketchEditor->featureId;
  delete window_.sketchEditor;
  window_.sketchEditor = nullptr;
  markTool();
  return featureId;
}

// The ribbon shows which drawing tool is in use, and none outside a sketch.
// The commands themselves stay plain actions; their buttons carry the mark.
void SketchModule::markTool() {
  const SketchEditor* editor = window_.sketchEditor;
  const QWidget* ribbon = window_.ribbon;
  if (!ribbon) return;
  // From each tool's action to the buttons that show it, instead of searching
  // the whole ribbon on every edit: an action knows the widgets it was added
  // to, which also keeps up with buttons made or dropped later.
  for (const SketchToolCommand& command : kSketchToolCommands) {
    const QAction* action = window_.actions.value(QLatin1String(command.id));
    if (!action) continue;
    const bool current = editor && editor->tool == command.tool;
    for (QObject* object : action->associatedObjects()) {
      auto* button = qobject_cast<QToolButton*>(object);
      if (!button || button->defaultAction() != action ||
          button->objectName() != QLatin1String("RibbonButton") || !ribbon->isAncestorOf(button))
        continue;
      if (button->property("current").toBool() == current) continue;
      button->setProperty("current", current);
      button->style()->unpolish(button);
      button->style()->polish(button);
    }
  }
}

void SketchModule::refreshStatus() {
  markTool();
  if (!window_.sketchEditor) return;
  const SketchEditor& editor = *window_.sketchEditor;
  // The editor's own history takes over undo and redo while it lives.
  if (QAction* undo = window_.actions.value(QStringLiteral("undo")))
    undo->setEnabled(!editor.undoStack.empty());
  if (QAction* redo = window_.actions.value(QStringLiteral("redo")))
    redo->setEnabled(!editor.redoStack.empty());
  const Theme& theme = Theme::instance();
  const model::Feature* feature = window_.documentController->document().findFeature(editor.featureId);
  const bool open = editor.freeDegrees > 0 || !editor.unsatisfied.empty();
  window_.hudLabel->setText(QStringLiteral("<b>%1</b> &nbsp;<span style='color:%2'>%3</span><br><span "
                                           "style='color:%4;font-size:11px'>%5</span>")
                                .arg(feature ? feature->name.toHtmlEscaped() : QString(),
                                     (open ? theme.accent : theme.success).name(), editor.statusText(),
                                     theme.textMute.name(), editor.hintText().toHtmlEscaped()));
  window_.layoutOverlays();
}

bool SketchModule::projectSelection() {
  SketchEditor* editor = window_.sketchEditor;
  if (!editor || editor->tool != SketchEditor::Project) return false;
  editor->takeOverEdges();
  return true;
}

// A dimension under the cursor gets the editor's own entries; elsewhere the
// drawing tools, the entries for the editor's selection, the dimension
// display and the two ways out.
bool SketchModule::fillViewerMenu(QMenu* menu, const QPoint& globalPos) {
  SketchEditor* editor = window_.sketchEditor;
  if (!editor) return false;
  const int dimension = editor->dimensionAt(window_.viewer->mapFromGlobal(globalPos));
  if (dimension != 0) {
    editor->showDimensionMenu(menu, dimension);
    return true;
  }
  MainWindow* window = &window_;
  const Theme& theme = Theme::instance();
  QObject::connect(
      menu->addAction(theme.icon(QStringLiteral("finish"), theme.success), QStringLiteral("Skizze beenden")),
      &QAction::triggered, window, [window] { window->finishSketch(true); });
  menu->addSeparator();
  for (const char* id : {"sk_line", "sk_rect", "sk_circle", "sk_arc3", "sk_dimension", "sk_trim"})
    if (QAction* action = window->actions.value(QString::fromLatin1(id))) menu->addAction(action);
  menu->addSeparator();
  if (!editor->selectedEntities.empty() || !editor->selectedConstraints.empty()) {
    if (QAction* construction = window->actions.value(QStringLiteral("sk_construction")))
      menu->addAction(construction);
    QObject::connect(
        menu->addAction(theme.icon(QStringLiteral("delete"), theme.danger), QStringLiteral("Löschen")),
        &QAction::triggered, window, [window] {
          if (window->sketchEditor) window->sketchEditor->deleteSelection();
        });
  }
  QMenu* display =
      menu->addMenu(theme.icon(QStringLiteral("dimension")), QStringLiteral("Maße anzeigen als"));
  auto* modes = new QActionGroup(display);
  const int current = editor->dimDisplayMode();
  int mode = 0;
  for (const QString& text :
       {QStringLiteral("Wert"), QStringLiteral("Name (d1, d2 …)"), QStringLiteral("Name = Wert / Formel")}) {
    QAction* entry = display->addAction(text);
    entry->setCheckable(true);
    entry->setChecked(mode == current);
    modes->addAction(entry);
    QObject::connect(entry, &QAction::triggered, window, [window, mode] {
      if (window->sketchEditor) window->sketchEditor->setDimDisplayMode(mode);
    });
    ++mode;
  }
  QObject::connect(menu->addAction(theme.icon(QStringLiteral("cancel")), QStringLiteral("Skizze verwerfen")),
                   &QAction::triggered, window, [window] { window->finishSketch(false); });
  return true;
}

}  // namespace tvk::app
