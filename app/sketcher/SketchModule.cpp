// The window's side of the sketch editor: creating and deleting it, showing
// its state in the sketch-mode bar, its entries in the 3D view's menu and the
// 3D selection its projection tool takes.
#include "app/sketcher/SketchModule.h"

#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowContext.h"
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

SketchModule::SketchModule(WindowContext& context) : context_(context) {}

// The editor works on the view, which the widget tree deletes after the modules.
SketchModule::~SketchModule() {
  if (context_.sketchEditor()) closeEditor();
}

void SketchModule::openEditor(int featureId) {
  auto* editor = new SketchEditor(&context_, featureId);
  context_.setSketchEditor(editor);
  const auto refresh = [this] { context_.refreshStatus(); };
  QObject::connect(editor, &SketchEditor::changed, context_.parent(), refresh);
  QObject::connect(editor, &SketchEditor::toolChanged, context_.parent(), refresh);
  QObject::connect(editor, &SketchEditor::finishRequested, context_.parent(),
                   [this] { context_.finishSketch(true); });
  // Its keys come through the view, where Escape ends a step, a tool and a
  // selection in turn. An Escape the editor leaves unused leaves the sketch:
  // one with nothing done as "Abbrechen" would, one with edits keeping them,
  // so that a key pressed once too often never throws work away (Ctrl+Z
  // takes the finished sketch back in one step).
  context_.tools().open({.name = QStringLiteral("sketch"),
                         .kind = ActiveTool::Editor,
                         .owner = editor,
                         .takeSelection = [this] { return projectSelection(); },
                         .takeKey = {},
                         .close =
                             [this] {
                               const SketchEditor* open = context_.sketchEditor();
                               if (open) context_.finishSketch(!open->undoStack().empty());
                             },
                         .state = {},
                         .holdsCommands = true});
  context_.viewer()->setCamera(editor->plane(), true);
}

int SketchModule::closeEditor() {
  const int featureId = context_.sketchEditor()->featureId();
  delete context_.sketchEditor();
  context_.setSketchEditor(nullptr);
  markTool();
  return featureId;
}

// The ribbon shows which drawing tool is in use, and none outside a sketch.
// The commands themselves stay plain actions; their buttons carry the mark.
void SketchModule::markTool() {
  const SketchEditor* editor = context_.sketchEditor();
  const QWidget* ribbon = context_.ribbon();
  if (!ribbon) return;
  // From each tool's action to the buttons that show it, instead of searching
  // the whole ribbon on every edit: an action knows the widgets it was added
  // to, which also keeps up with buttons made or dropped later.
  for (const SketchToolCommand& command : kSketchToolCommands) {
    const QAction* action = context_.commands().action(QLatin1String(command.id));
    if (!action) continue;
    const bool current = editor && editor->tool() == command.tool;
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
  if (!context_.sketchEditor()) return;
  const SketchEditor& editor = *context_.sketchEditor();
  // The editor's own history takes over undo and redo while it lives; past
  // its first step undo takes back the start of the editing.
  if (QAction* undo = context_.commands().action(QStringLiteral("undo"))) undo->setEnabled(true);
  if (QAction* redo = context_.commands().action(QStringLiteral("redo")))
    redo->setEnabled(!editor.redoStack().empty());
  const Theme& theme = Theme::instance();
  const model::Feature* feature = context_.document()->document().findFeature(editor.featureId());
  const bool open = editor.freeDegrees() > 0 || !editor.unsatisfied().empty();
  context_.modeLabel()->setText(QStringLiteral("<b>%1</b> &nbsp;<span style='color:%2'>%3</span><br><span "
                                               "style='color:%4;font-size:11px'>%5</span>")
                                    .arg(feature ? feature->name.toHtmlEscaped() : QString(),
                                         (open ? theme.accent : theme.success).name(), editor.statusText(),
                                         theme.textMute.name(), editor.hintText().toHtmlEscaped()));
  context_.layoutOverlays();
}

bool SketchModule::projectSelection() {
  SketchEditor* editor = context_.sketchEditor();
  if (!editor || editor->tool() != SketchEditor::Project) return false;
  editor->takeOverEdges();
  return true;
}

// A dimension under the cursor gets the editor's own entries; elsewhere the
// drawing tools, the entries for the editor's selection, the dimension
// display and the two ways out.
bool SketchModule::fillViewerMenu(QMenu* menu, const QPoint& globalPos) {
  SketchEditor* editor = context_.sketchEditor();
  if (!editor) return false;
  const int dimension = editor->dimensionAt(context_.viewer()->mapFromGlobal(globalPos));
  if (dimension != 0) {
    editor->showDimensionMenu(menu, dimension);
    return true;
  }
  WindowContext* const context = &context_;
  QWidget* const receiver = context_.parent();
  const Theme& theme = Theme::instance();
  QObject::connect(
      menu->addAction(theme.icon(QStringLiteral("finish"), theme.success), QStringLiteral("Skizze beenden")),
      &QAction::triggered, receiver, [context] { context->finishSketch(true); });
  menu->addSeparator();
  for (const char* id : {"sk_line", "sk_rect", "sk_circle", "sk_arc3", "sk_dimension", "sk_trim"})
    if (QAction* action = context->commands().action(QString::fromLatin1(id))) menu->addAction(action);
  menu->addSeparator();
  if (!editor->selectedEntities().empty() || !editor->selectedConstraints().empty()) {
    if (QAction* construction = context->commands().action(QStringLiteral("sk_construction")))
      menu->addAction(construction);
    QObject::connect(
        menu->addAction(theme.icon(QStringLiteral("delete"), theme.danger), QStringLiteral("Löschen")),
        &QAction::triggered, receiver, [context] {
          if (context->sketchEditor()) context->sketchEditor()->deleteSelection();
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
    QObject::connect(entry, &QAction::triggered, receiver, [context, mode] {
      if (context->sketchEditor()) context->sketchEditor()->setDimDisplayMode(mode);
    });
    ++mode;
  }
  QObject::connect(menu->addAction(theme.icon(QStringLiteral("cancel")), QStringLiteral("Skizze verwerfen")),
                   &QAction::triggered, receiver, [context] { context->finishSketch(false); });
  return true;
}

}  // namespace tvk::app
