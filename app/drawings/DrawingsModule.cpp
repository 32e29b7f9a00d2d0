/*
 * Registers the command and opens the drawing window of the current document: a window still
 * visible is brought forward, otherwise a new one is built, shown and kept in open_ for the next
 * call.
 */
#include "app/drawings/DrawingsModule.h"

#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "model/Document.h"

namespace tvk::app {

void DrawingsModule::addCommands() {
  addCommand(context_, QStringLiteral("drawing"), [this] { openDrawingWindow(); });
}

QMainWindow* DrawingsModule::openDrawingWindow() {
  context_.closeBusyEditors();
  // Two windows on one document would show each other's edits only after a click.
  if (open_ && open_->isVisible()) {
    // Clears just the minimised bit, so a maximised window comes back maximised.
    open_->setWindowState(open_->windowState() & ~Qt::WindowMinimized);
    open_->raise();
    open_->activateWindow();
    return open_;
  }
  // Without a body the user gets a message and the caller null.
  if (context_.document()->document().finalState.bodies.empty()) {
    context_.showToast(QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"), true);
    return nullptr;
  }
  auto* drawing = new DrawingWindow(context_.document(), 0, context_.parent());
  drawing->editsAllowed() = whenNoEditIsOpen(context_);
  drawing->setWindowFlag(Qt::Window);
  drawing->show();
  open_ = drawing;
  return drawing;
}

}  // namespace tvk::app
