// The render dialog: while it is open the 3D view ray-traces or path-traces
// with the chosen switches, and pictures of the view are saved in a chosen
// size. Not modal, so the view stays turnable; deleted when it closes, which
// puts the view back into its normal display.
#pragma once

#include "app/shell/TvkDialog.h"

class QCheckBox;
class QComboBox;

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

 private:
  WindowContext* context_;
};

}  // namespace tvk::app
