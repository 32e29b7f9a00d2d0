#include "app/dialogs/AssemblyToolsPending.h"

#include "app/shell/WindowContext.h"

#include <QDialog>
#include <QTimer>

namespace tvk::app {

namespace {

int notAvailable(WindowContext* window, const char* command) {
  window->showNotAvailable(QString::fromLatin1(command));
  return QDialog::Rejected;
}

}  // namespace

MatePanelPending::MatePanelPending(WindowContext* window, const QString& kind, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_DontShowOnScreen);
  window->showNotAvailable(QStringLiteral("mate_") + kind);
  // As the real panel does once its mate is added or cancelled.
  QTimer::singleShot(0, this, [this] {
    Q_EMIT finished();
    deleteLater();
  });
}

MoveComponentDialogPending::MoveComponentDialogPending(DocumentController*, int, WindowContext* window)
    : window_(window) {}

int MoveComponentDialogPending::exec() {
  return notAvailable(window_, "asm_move");
}

ExplodeDialogPending::ExplodeDialogPending(Scene*, WindowContext* window) : window_(window) {}

int ExplodeDialogPending::exec() {
  return notAvailable(window_, "asm_explode");
}

}  // namespace tvk::app
