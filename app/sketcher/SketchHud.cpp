// What the window shows of the sketch editor while it lives: the sketch-mode
// bar's text. It lives with the editor because the window below this folder
// cannot see it.
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditorPending.h"
#include "app/theme/Theme.h"
#include "model/Document.h"

#include <QAction>
#include <QLabel>

namespace tvk::app {

void MainWindow::refreshSketchStatus() {
  if (!sketchEditor) return;
  const model::Feature* sketch = documentController->document().findFeature(sketchEditor->featureId);
  const Theme& theme = Theme::instance();
  const bool open = sketchEditor->dof > 0 || sketchEditor->conflicts > 0;
  hudLabel->setText(QStringLiteral("<b>%1</b> &nbsp;<span style='color:%2'>%3</span><br><span "
                                   "style='color:%4;font-size:11px'>%5</span>")
                        .arg(sketch ? sketch->name.toHtmlEscaped() : QString(),
                             (open ? theme.accent : theme.success).name(), sketchEditor->statusText(),
                             theme.textMute.name(), sketchEditor->hintText().toHtmlEscaped()));
  layoutOverlays();
}

}  // namespace tvk::app
