// The sketch-tool and constraint commands: each acts on the sketch editor
// while a sketch is edited; at any other time (from the command search) it
// says where it works.
#include "app/commands/CommandWiring.h"
#include "app/shell/DocumentController.h"
#include "app/shell/TvkDialog.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchToolCommands.h"
#include "model/Document.h"
#include "model/ValueText.h"

#include <QAction>

#include <functional>
#include <utility>

namespace tvk::app {

namespace {

using Tool = SketchEditor::Tool;

struct OperationCommand {
  const char* id;
  void (SketchEditor::*operation)();
};

struct ConstraintCommand {
  const char* id;
  sketch::ConstraintType kind;
};

constexpr OperationCommand kOperationCommands[] = {
    {"sk_offset", &SketchEditor::offsetSelection},          {"sk_mirror", &SketchEditor::startMirror},
    {"sk_pattern", &SketchEditor::patternSelection},        {"sk_text", &SketchEditor::insertText},
    {"sk_image_opacity", &SketchEditor::setImageOpacity},   {"sk_image_remove", &SketchEditor::removeImage},
    {"sk_construction", &SketchEditor::toggleConstruction},
};

constexpr ConstraintCommand kConstraintCommands[] = {
    {"c_horizontal", sketch::Horizontal},
    {"c_vertical", sketch::Vertical},
    {"c_coincident", sketch::Coincident},
    {"c_parallel", sketch::Parallel},
    {"c_perpendicular", sketch::Perpendicular},
    {"c_tangent", sketch::Tangent},
    {"c_equal", sketch::Equal},
    {"c_midpoint", sketch::Midpoint},
    {"c_concentric", sketch::Concentric},
    {"c_collinear", sketch::Collinear},
    {"c_symmetric", sketch::Symmetric},
    {"c_fix", sketch::Fixed},
};

// The editor of the open sketch; none, with a toast that names the command
// and where it works.
SketchEditor* sketchEditorFor(WindowContext& context, const QString& id) {
  if (SketchEditor* editor = context.sketchEditor()) return editor;
  const QAction* action = context.commands().action(id);
  const QString label = action ? action->text().remove(u'&') : id;
  context.showToast(QStringLiteral("„%1“ wirkt nur in einer Skizze – erst eine Skizze beginnen (S) oder "
                                   "im Browser bearbeiten")
                        .arg(label),
                    true);
  return nullptr;
}

// Asks for the corner-fillet radius, then selects the fillet tool; a value
// that does not evaluate to a positive length keeps the radius silently.
void promptFilletRadius(WindowContext& context) {
  if (!sketchEditorFor(context, QStringLiteral("sk_fillet"))) return;
  bool ok = false;
  const QString answer =
      promptText(context.parent(), QStringLiteral("Skizzenverrundung"), QStringLiteral("Radius"),
                 model::formatSignificant(context.sketchEditor()->filletRadius(), 6), &ok);
  // The prompt ran its own event loop: the sketch may have ended meanwhile.
  SketchEditor* editor = context.sketchEditor();
  if (!ok || !editor) return;
  // Finite only: "1e999" would give a fillet no corner can hold.
  const std::optional<double> radius = context.document()->document().tryEvalFinite(answer);
  if (radius && *radius > 0) editor->filletRadius() = *radius;
  editor->setTool(SketchEditor::Fillet);
}

}  // namespace

void wireSketchCommands(WindowContext& context) {
  const auto wire = [&context](const char* id, std::function<void(SketchEditor&)> run) {
    addCommand(context, QString::fromLatin1(id), [&context, id, run = std::move(run)] {
      if (SketchEditor* editor = sketchEditorFor(context, QString::fromLatin1(id))) run(*editor);
    });
  };
  for (const SketchToolCommand& c : kSketchToolCommands)
    wire(c.id, [tool = c.tool](SketchEditor& editor) { editor.setTool(tool); });
  for (const OperationCommand& c : kOperationCommands)
    wire(c.id, [operation = c.operation](SketchEditor& editor) { (editor.*operation)(); });
  for (const ConstraintCommand& c : kConstraintCommands)
    wire(c.id, [kind = c.kind](SketchEditor& editor) { editor.startConstraintTool(kind); });
  wire("sk_dxf", [](SketchEditor& editor) { editor.importDxf({}); });
  wire("sk_image", [](SketchEditor& editor) { editor.insertImage({}, 0); });
  addCommand(context, QStringLiteral("sk_fillet"), [&context] { promptFilletRadius(context); });
}

}  // namespace tvk::app
