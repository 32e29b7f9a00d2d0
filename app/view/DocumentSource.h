// What the timeline and the model tree read of the open document. The
// document controller that owns it lives in a folder above theirs, so they
// reach it through these accessors; the document behind them is replaced
// when a file is opened, which is why they are asked anew on every use.
#pragma once

#include "model/Document.h"

#include <QString>

#include <functional>

namespace tvk::app {

struct DocumentSource {
  std::function<model::Document&()> document;
  std::function<QString()> title;
  std::function<double()> rebuildMs;  // of the last recompute

  // From any owner with document(), title() and rebuildMs(), such as the
  // document controller; the owner must outlive the widgets that ask it.
  template <class Owner>
  static DocumentSource of(const Owner* owner) {
    return {[owner]() -> model::Document& { return owner->document(); }, [owner] { return owner->title(); },
            [owner] { return owner->rebuildMs(); }};
  }
};

}  // namespace tvk::app
