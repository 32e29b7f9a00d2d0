#include "app/dialogs/InitialSize.h"

#include <QDialog>
#include <QLayout>

#include <algorithm>

namespace tvk::app {

void setInitialSize(QDialog& dialog, int width, int height) {
  // Fonts come from the style sheet, so the texts are measured once it applies.
  dialog.ensurePolished();
  QSize size = QSize(width, height).expandedTo(dialog.minimumSizeHint());
  if (QLayout* layout = dialog.layout(); layout && layout->hasHeightForWidth())
    size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
  dialog.resize(size);
}

}  // namespace tvk::app
