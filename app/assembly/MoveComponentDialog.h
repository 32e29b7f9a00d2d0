// Moves one component by an offset and three turns relative to where it is
// now, as one undo step "Komponente bewegen". The mates are solved after the
// move, so a component held by them may end up elsewhere.
#pragma once

#include "app/shell/TvkDialog.h"

#include <array>

class QLabel;
class QLineEdit;

namespace tvk::app {

class DocumentController;

class MoveComponentDialog : public TvkDialog {
  Q_OBJECT

 public:
  MoveComponentDialog(DocumentController* controller, int componentId, QWidget* parent);
  ~MoveComponentDialog() override;

  // "Bewegen": evaluates the six fields; a field that gives no finite value
  // is named in the hint and moves nothing.
  void apply();

 private:
  DocumentController* controller_;
  int componentId_;
  QLabel* hint_ = nullptr;
  // X, Y, Z (mm), then the turns about X, Y and Z (°).
  std::array<QLineEdit*, 6> fields_{};
};

}  // namespace tvk::app
