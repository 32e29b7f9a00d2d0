// Who owns the user's picks and keys: the tools open over the window (the
// feature panel, the sketch editor, the pick-plane prompt, a side panel, the
// measuring tool) in the order they opened. The latest one gets the 3D
// selection and the keys first; Escape closes it. At most one panel is open:
// opening one closes the one before and ends a prompt.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace tvk::app {

struct ActiveTool {
  enum Kind {
    Panel,   // one at a time over the view: the feature panel and the side panels
    Prompt,  // asks for one pick, such as the plane of a new sketch
    Editor,  // a mode of its own with its own keys, such as the sketch editor
    Tool,    // works beside the others, such as measuring
  };
  QString name;
  Kind kind = Panel;
  // The tool leaves the stack by itself when its owner is deleted.
  QPointer<QObject> owner;
  // True when it took the selection or the key.
  std::function<bool()> takeSelection;
  std::function<bool(QKeyEvent*)> takeKey;
  // Escape and a replacing panel; null: Escape is the tool's own business.
  std::function<void()> close;
  // What the mode keeps while it is open, such as the rollback to restore.
  std::any state;
  // While it is open, commands that start other work wait (the sketch
  // editor, the feature panel editing, the mate panel).
  bool holdsCommands = false;
};

class ActiveTools {
 public:
  // On top; a tool of that name leaves first, and an open panel closes when
  // a panel opens.
  void open(ActiveTool tool);
  // Leaves the stack without being closed (the tool closed itself).
  void remove(const QString& name);
  bool isOpen(const QString& name) const;
  // A tool that holds the commands back is open.
  bool holdsCommands() const;
  QObject* owner(const QString& name) const;
  // The state the open tool of that name keeps, also while Escape closes
  // it; null when none is open or it keeps another kind.
  template <class State>
  State* state(const QString& name) {
    for (ActiveTool& tool : tools_)
      if (tool.name == name && !tool.owner.isNull()) return std::any_cast<State>(&tool.state);
    if (closing_ && closing_->name == name && !closing_->owner.isNull())
      return std::any_cast<State>(&closing_->state);
    return nullptr;
  }
  // Gives the open tool of that name its state; nothing when none is open.
  void keep(const QString& name, std::any state);

  // From the top down, until a tool takes it.
  bool offerSelection();
  bool offerKey(QKeyEvent* event);
  // Closes the topmost tool that Escape closes; false when there is none.
  bool closeTop();

 private:
  void prune();
  std::vector<ActiveTool> tools_;
  // The tool Escape is closing: off the stack, its state still readable.
  std::optional<ActiveTool> closing_;
};

}  // namespace tvk::app
