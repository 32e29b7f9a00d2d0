#include "app/dialogs/AnalysisPanelPending.h"

#include "app/shell/WindowContext.h"

#include <iterator>

namespace tvk::app {

namespace {

// The commands of the analysis modes, in mode order.
constexpr const char* kAnalysisCommands[] = {"an_wall", "an_draft", "an_dist", "an_compare", "printcheck"};

}  // namespace

AnalysisPanel* AnalysisPanelPending::createAnalysisPanel(QWidget* /*parent*/, int mode) {
  const bool known = mode >= 0 && mode < int(std::size(kAnalysisCommands));
  context_.showNotAvailable(known ? QString::fromLatin1(kAnalysisCommands[mode]) : QStringLiteral("Analyse"));
  return nullptr;
}

}  // namespace tvk::app
