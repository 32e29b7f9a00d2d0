#include "app/dialogs/InitialSize.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace tvk::app {

void setInitialSize(QDialog& dialog, int width, int height) {
  // Fonts come from the style sheet, so the texts are measured once it applies.
  dialog.ensurePolished();
  // A text set since the layouts last ran (a result line) would otherwise be
  // measured with the heights cached before it, and its new lines cut off:
  // the inner layouts run first, then the dialog's own.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (QLayout* layout = dialog.layout()) layout->activate();
  QSize size = QSize(width, height).expandedTo(dialog.minimumSizeHint());
  if (QLayout* layout = dialog.layout(); layout && layout->hasHeightForWidth())
    size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
  dialog.resize(size);
}

}  // namespace tvk::app
