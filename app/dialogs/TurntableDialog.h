// The turntable video dialog: format, size, duration and rendering, then the
// output path; it shows the progress of the render and its outcome.
#pragma once

#include "app/shell/TvkDialog.h"

class QComboBox;
class QProgressBar;
class QSpinBox;

namespace tvk::app {

class WindowContext;

class TurntableDialog : public TvkDialog {
  Q_OBJECT

 public:
  TurntableDialog(WindowContext* context, QWidget* parent);

  // Asks for the output path and renders; success closes the dialog with a
  // toast, a failure stays in the progress bar, a cancel closes it.
  void start();
  // While a render runs, "Abbrechen" and Escape stop it (after the frame in
  // hand) instead of closing the dialog under it.
  void reject() override;

 private:
  bool running_ = false;
  bool cancelRequested_ = false;
  WindowContext* context_;
  QComboBox* format_;
  QComboBox* size_;
  QSpinBox* seconds_;
  QComboBox* rendering_;
  QProgressBar* progress_;
};

}  // namespace tvk::app
