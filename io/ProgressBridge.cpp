#include "io/ProgressBridge.h"

#include <Message_ProgressIndicator.hxx>

#include <algorithm>

namespace tvk::io {
namespace {

class ProgressBridge : public Message_ProgressIndicator {
 public:
  ProgressBridge(const ProgressCallback& progress, const std::function<bool()>& stop)
      : progress_(progress), stop_(stop) {}

 protected:
  Standard_Boolean UserBreak() override { return stop_ && stop_(); }

  void Show(const Message_ProgressScope&, const Standard_Boolean) override {
    if (!progress_) return;
    // The kernel sums many small steps, so the end of a run can land a hair
    // below 1; the margin keeps it from showing 99 when it is done.
    const int percent = static_cast<int>(GetPosition() * 100.0 + 1e-7);
    progress_(std::clamp(percent, 0, 100), QString());
  }

  void Reset() override {}

 private:
  ProgressCallback progress_;
  std::function<bool()> stop_;
};

}  // namespace

Handle(Message_ProgressIndicator) newProgressBridge(const ProgressCallback& progress,
                                                    const std::function<bool()>& stop) {
  return new ProgressBridge(progress, stop);
}

}  // namespace tvk::io
