// The render dialog: while it is open the 3D view ray-traces or path-traces
// with the chosen switches, and pictures of the view are saved in a chosen
// size. Not modal, so the view stays turnable; deleted when it closes, which
// puts the view back into its normal display. The view turns to the chosen
// mode only once the dialog has painted itself: the first traced frame takes
// seconds, and until then the dialog and the view as it was stay visible.
#pragma once

#include "app/shell/TvkDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace tvk::app {

class WindowContext;

class RenderDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit RenderDialog(WindowContext* context);

  // The view in the chosen mode with the chosen switches, the scene rebuilt.
  void applyChoices();
  // Asks for the file, makes the picture and writes it; the dialog stays open.
  void saveImage();

  QComboBox* quality;
  QCheckBox* shadows;
  QCheckBox* reflections;
  QComboBox* imageSize;

 protected:
  bool event(QEvent* event) override;

 private:
  // Path tracing cannot run here: the choice is closed and the hint says why.
  void pathTracingFailed();

  WindowContext* context_;
  QLabel* hint_;
  bool applied_ = false;
};

}  // namespace tvk::app
