// The review tools as a module of the main window: the commands "comments"
// and "pmi" open a further non-modal dialog each time, "approval" runs the
// approval dialog modally.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class ReviewModule : public WindowModule {
 public:
  explicit ReviewModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
