// Click tools of an editor that replace each other on its tool stack: one
// entered at a time, the others leaving without being closed.
#pragma once

#include "app/shell/ActiveTools.h"

#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace tvk::app {

// Enters the tool of that id on the stack and lets every other one of the
// table (pairs of id and name) leave; an id not in the table leaves them all.
// Escape closes the entered one with `close`.
template <class Id, class Table>
void enterClickTool(ActiveTools& stack, const Table& names, Id entered, QObject* owner,
                    std::function<void()> close) {
  for (const auto& [id, name] : names) {
    if (id != entered) {
      stack.remove(QString::fromUtf8(name));
      continue;
    }
    ActiveTool entry;
    entry.name = QString::fromUtf8(name);
    entry.kind = ActiveTool::Tool;
    entry.owner = owner;
    entry.close = close;
    stack.open(std::move(entry));
  }
}

// Whether the tool of that id is entered on the stack.
template <class Id, class Table>
bool clickToolEntered(const ActiveTools& stack, const Table& names, Id tool) {
  for (const auto& [id, name] : names)
    if (id == tool) return stack.isOpen(QString::fromUtf8(name));
  return false;
}

}  // namespace tvk::app
