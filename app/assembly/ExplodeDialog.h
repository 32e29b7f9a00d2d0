// Pulls the components apart in the 3D view only: the slider sets the
// scene's explode factor in whole percent; the document stays as it is and
// the factor outlives the dialog.
#pragma once

#include "app/shell/TvkDialog.h"

class QLabel;
class QSlider;

namespace tvk::app {

class Scene;

class ExplodeDialog : public TvkDialog {
  Q_OBJECT

 public:
  // Starts at the scene's factor, cut down to whole percent within 0 … 200.
  ExplodeDialog(Scene* scene, QWidget* parent);
  ~ExplodeDialog() override;

  QSlider* slider() const { return slider_; }
  QLabel* valueLabel() const { return valueLabel_; }

 private:
  void applyValue(int percent);

  Scene* scene_;
  QSlider* slider_ = nullptr;
  QLabel* valueLabel_ = nullptr;
};

}  // namespace tvk::app
