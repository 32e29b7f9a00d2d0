// The cross-section values of the model in a plane: area, centroid, second
// moments, principal moments with their angle, polar moment, section moduli
// and edge distances. The cut face shows as the scene's translucent preview
// while the dialog is open.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QPointer>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace tvk::app {

class Scene;
class WindowContext;

class SectionDialog : public TvkDialog {
  Q_OBJECT

 public:
  // Not modal; computes once at once.
  SectionDialog(WindowContext& context, QWidget* parent);
  ~SectionDialog() override;

  // Cuts the current document in the chosen plane and shows the values.
  void compute();

  QComboBox* planeBox = nullptr;
  QDoubleSpinBox* offsetSpin = nullptr;
  QLabel* resultLabel = nullptr;

 private:
  WindowContext& context_;
  // The window may be torn down before the dialog it parents.
  QPointer<Scene> scene_;
};

}  // namespace tvk::app
