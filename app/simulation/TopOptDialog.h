// The topology optimisation of one body: design space, fixture and load
// faces taken from the 3D selection, one force, the wanted share of material
// and the grid, run on a worker thread; a good result comes back as a new
// body through an "import" feature and one undo step.
#pragma once

#include "app/shell/TvkDialog.h"
#include "sim/TopOpt.h"

#include <TopoDS_Shape.hxx>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tvk::app {

class WindowContext;
struct TopOptJob;

using TopOptimizer = std::function<sim::TopOptResult(const sim::TopOptParams&)>;

class TopOptDialog : public TvkDialog {
  Q_OBJECT

 public:
  // An empty optimiser is the engine's.
  TopOptDialog(WindowContext& context, QWidget* parent, TopOptimizer optimizer = {});
  ~TopOptDialog() override;

  void takeFaces(bool asLoad);
  void start();
  // Stops the run in progress within an iteration; it ends as a failure.
  void cancel();
  void showProgress(int iteration, double compliance, double volumeFraction);
  void finish(const sim::TopOptResult& result, const QString& bodyName);
  bool isOptimizing() const { return optimizing; }

  // Told every result once the dialog has shown it (and inserted a good
  // one), for callers that drive the dialog without a user.
  std::function<void(const sim::TopOptResult&)> finished;

  QComboBox* designCombo = nullptr;
  QLabel* fixtureLabel = nullptr;
  QLabel* loadLabel = nullptr;
  QDoubleSpinBox* forceXSpin = nullptr;
  QDoubleSpinBox* forceYSpin = nullptr;
  QDoubleSpinBox* forceZSpin = nullptr;
  QDoubleSpinBox* materialSpin = nullptr;
  QSpinBox* resolutionSpin = nullptr;
  QSpinBox* iterationsSpin = nullptr;
  QCheckBox* smoothCheck = nullptr;
  QProgressBar* progressBar = nullptr;
  QLabel* resultLabel = nullptr;
  QPushButton* optimizeButton = nullptr;
  QPushButton* cancelButton = nullptr;
  std::vector<TopoDS_Shape> fixedFaces;
  std::vector<TopoDS_Shape> loadFaces;

 private:
  // The run's parameters on a private copy of the design body, so that the
  // worker shares no kernel data with the document; false with the error
  // shown when the copy fails.
  bool copyInputs(const TopoDS_Shape& body, sim::TopOptParams& params);
  void showError(const QString& message);
  void showResult(const sim::TopOptResult& result, const QString& bodyName);
  void setRunning(bool running);

  WindowContext& context_;
  TopOptimizer optimizer_;
  bool optimizing = false;
  std::shared_ptr<TopOptJob> job_;
};

}  // namespace tvk::app
