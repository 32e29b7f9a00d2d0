#include "app/shell/ActiveTools.h"

#include <algorithm>
#include <utility>

namespace tvk::app {

void ActiveTools::prune() {
  std::erase_if(tools_, [](const ActiveTool& tool) { return tool.owner.isNull(); });
}

void ActiveTools::open(ActiveTool tool) {
  remove(tool.name);
  if (tool.kind == ActiveTool::Panel) {
    // A panel replaces the open one and ends a prompt. Closing may remove
    // other entries; collect first.
    const auto replaced = [](const ActiveTool& open) {
      return open.kind == ActiveTool::Panel || open.kind == ActiveTool::Prompt;
    };
    std::vector<std::function<void()>> closers;
    for (const ActiveTool& open : tools_)
      if (replaced(open) && open.close) closers.push_back(open.close);
    std::erase_if(tools_, replaced);
    for (const auto& close : closers) close();
  }
  prune();
  tools_.push_back(std::move(tool));
}

void ActiveTools::remove(const QString& name) {
  std::erase_if(tools_, [&name](const ActiveTool& tool) { return tool.name == name; });
}

bool ActiveTools::isOpen(const QString& name) const {
  return std::any_of(tools_.begin(), tools_.end(),
                     [&name](const ActiveTool& tool) { return tool.name == name && !tool.owner.isNull(); });
}

bool ActiveTools::holdsCommands() const {
  return std::any_of(tools_.begin(), tools_.end(),
                     [](const ActiveTool& tool) { return tool.holdsCommands && !tool.owner.isNull(); });
}

QObject* ActiveTools::owner(const QString& name) const {
  for (const ActiveTool& tool : tools_)
    if (tool.name == name) return tool.owner;
  return nullptr;
}

void ActiveTools::keep(const QString& name, std::any state) {
  for (ActiveTool& tool : tools_)
    if (tool.name == name && !tool.owner.isNull()) tool.state = std::move(state);
}

bool ActiveTools::offerSelection() {
  prune();
  // A copy: a tool that takes the selection may close itself or open another.
  const std::vector<ActiveTool> tools = tools_;
  for (auto it = tools.rbegin(); it != tools.rend(); ++it)
    if (it->takeSelection && it->takeSelection()) return true;
  return false;
}

bool ActiveTools::offerKey(QKeyEvent* event) {
  prune();
  const std::vector<ActiveTool> tools = tools_;
  for (auto it = tools.rbegin(); it != tools.rend(); ++it)
    if (it->takeKey && it->takeKey(event)) return true;
  return false;
}

bool ActiveTools::closeTop() {
  prune();
  for (auto it = tools_.rbegin(); it != tools_.rend(); ++it) {
    if (!it->close) continue;
    // What it keeps stays readable while it closes (the sketch's rollback to
    // restore); it is off the stack already, so that it looks closed.
    std::optional<ActiveTool> outer = std::exchange(closing_, std::move(*it));
    tools_.erase(std::next(it).base());
    const std::function<void()> close = closing_->close;
    close();
    closing_ = std::move(outer);
    return true;
  }
  return false;
}

}  // namespace tvk::app
