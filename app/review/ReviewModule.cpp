#include "app/review/ReviewModule.h"

#include "app/dialogs/DialogPlacement.h"
#include "app/review/ApprovalDialog.h"
#include "app/review/CommentsDialog.h"
#include "app/review/PmiDialog.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QPointer>

namespace tvk::app {

ReviewHost ReviewHost::of(WindowContext& context) {
  // The dialogs may outlive neither the window nor its view; guarded all the same.
  QPointer<Scene> scene = context.scene();
  QPointer<Viewer> viewer = context.viewer();
  ReviewHost host;
  host.document = context.document();
  host.selection = [scene] { return scene ? scene->selection() : QList<Pick>(); };
  host.redraw = [viewer] {
    if (viewer) viewer->forceRedraw();
  };
  host.toast = [&context](const QString& text, bool warning) { context.showToast(text, warning); };
  return host;
}

namespace {

template <class Dialog>
void showModeless(WindowContext& context) {
  auto* dialog = new Dialog(ReviewHost::of(context), context.parent());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // It asks for picks on the model: the model stays in sight.
  placeKeepingModelInSight(*dialog, *context.viewer());
  dialog->show();
}

}  // namespace

void ReviewModule::addCommands() {
  addCommand(context_, QStringLiteral("comments"), [this] { showModeless<CommentsDialog>(context_); });
  addCommand(context_, QStringLiteral("pmi"), [this] { showModeless<PmiDialog>(context_); });
  addCommand(context_, QStringLiteral("approval"), [this] {
    ApprovalDialog dialog(ReviewHost::of(context_), context_.parent());
    // The release is of the part in the view: it stays in sight.
    placeKeepingModelInSight(dialog, *context_.viewer());
    dialog.exec();
  });
}

}  // namespace tvk::app
