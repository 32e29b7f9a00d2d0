#include "app/analysis/AnalysisModule.h"

#include "app/analysis/AnalysisPanelWidget.h"
#include "app/analysis/SectionDialog.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void AnalysisModule::addCommands() {
  connectCommand(context_, QStringLiteral("section_props"), [this] {
    auto* dialog = new SectionDialog(context_, context_.parent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  });
}

AnalysisPanel* AnalysisModule::createAnalysisPanel(QWidget* parent, int /*mode*/) {
  // The window's opener sets the mode once the panel is in place.
  return new AnalysisPanelWidget(context_, parent);
}

}  // namespace tvk::app
