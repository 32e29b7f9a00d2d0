// What the review dialogs reach of the window: the document controller, the
// 3D selection, a redraw of the view (the annotation overlay follows its next
// frame) and the toast. A window module fills it from its context; tests fill
// it by hand, so the dialogs run without a 3D view.
#pragma once

#include "app/view/Pick.h"

#include <QList>
#include <QString>

#include <functional>

namespace tvk::app {

class DocumentController;
class WindowContext;

struct ReviewHost {
  DocumentController* document = nullptr;
  std::function<QList<Pick>()> selection;
  std::function<void()> redraw;
  std::function<void(const QString& text, bool warning)> toast;

  static ReviewHost of(WindowContext& context);
};

}  // namespace tvk::app
