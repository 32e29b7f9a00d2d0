#include "app/analysis/AnalysisModule.h"

#include "app/analysis/AnalysisPanelWidget.h"
#include "app/analysis/SectionDialog.h"
#include "app/shell/WindowContext.h"

#include <iterator>

namespace tvk::app {

void AnalysisModule::addCommands() {
  // The panel's modes: wall thickness, draft, distance, comparison, print check.
  const char* const analyses[] = {"an_wall", "an_draft", "an_dist", "an_compare", "printcheck"};
  for (int mode = 0; mode < int(std::size(analyses)); ++mode)
    addCommand(context_, QString::fromLatin1(analyses[mode]),
               [this, mode] { context_.openAnalysisPanel(mode); });
  addCommand(context_, QStringLiteral("section_props"), [this] {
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
