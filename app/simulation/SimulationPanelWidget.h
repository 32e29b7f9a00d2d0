// The simulation panel over the 3D view: the part's finite-element studies
// with their type, body, mesh fineness, mode count and supports and loads on
// picked faces, kept in the document's "simulations" array; the run of the
// current study on a worker thread; and its result as a coloured mesh in the
// model's place, with legend and summary.
//
// The panel follows the document: after an undo, a redo or an edit made
// elsewhere it shows the records as they are, and an edit applies only while
// the study it shows is still the one at its index.
#pragma once

#include "app/panel/AreaPanels.h"
#include "app/simulation/ResultDisplay.h"
#include "app/simulation/StudyWorker.h"
#include "sim/Records.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace tvk::app {

class DocumentController;
class SimLegend;

// What the panel takes of the window.
struct SimulationPanelContext {
  DocumentController* controller = nullptr;
  Scene* scene = nullptr;
  Viewer* viewer = nullptr;
  std::function<void(const QString& text, bool warning)> toast;
  // The answer of a command this version does not have yet.
  std::function<void(const QString& command)> notAvailable;
  // Empty: the engine.
  StudyRunner runner;
  // The study made when the document has none as the panel opens.
  int firstStudyType = sim::Study::Static;
};

class SimulationPanelWidget : public SimulationPanel {
  Q_OBJECT

 public:
  SimulationPanelWidget(SimulationPanelContext context, QWidget* parent);
  ~SimulationPanelWidget() override;

  void newStudy(int type) override;
  void addLoadJson(const QJsonObject& load) override;
  void runStudy() override;
  QString runFailure() const override { return runFailure_; }
  void placeLegend() override;

  // Rebuilds the upper half from the current study record.
  void refresh();
  // A copy of the current study; empty when the index is outside the array.
  QJsonObject currentStudy() const;
  // Edits the current study in the document and records it under the label
  // (none: no undo step of its own).
  void modifyStudy(const std::function<void(QJsonObject&)>& edit, const QString& label);
  // Asks for the values of one support or load and adds it on the faces of
  // the study's body picked in the view.
  void addLoad(int kind);
  // The remove menu's "Entfernen" on that row of the load list.
  void removeLoad(int row);
  bool buildStudy(sim::Study& study, QString& error) const;
  // Stops the run in progress; its result is dropped.
  void cancelRun();
  void closePanel();

  void onRunFinished(const std::shared_ptr<sim::Result>& finished);
  void showResult();
  void clearResult();
  // The study report of the shown result.
  void exportReport();

  const sim::Result* lastResult() const { return result.get(); }
  const ResultDisplay& display() const { return *display_; }
  bool isRunning() const { return running; }

  // Input dialogs, replaceable by tests: a number (nullopt when cancelled)
  // and one of the items.
  std::function<std::optional<double>(const QString& title, const QString& label, double value, double min,
                                      double max, int decimals)>
      askNumber;
  std::function<std::optional<QString>(const QString& title, const QString& label, const QStringList& items)>
      askItem;

  int currentIndex = -1;
  QComboBox* studyCombo = nullptr;
  QComboBox* typeCombo = nullptr;
  QComboBox* bodyCombo = nullptr;
  QLabel* materialLabel = nullptr;
  QComboBox* meshCombo = nullptr;
  QSpinBox* modesSpin = nullptr;
  QListWidget* loadList = nullptr;
  QToolButton* addButton = nullptr;
  QPushButton* runButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QLabel* statusLabel = nullptr;
  QWidget* resultBox = nullptr;
  QComboBox* resultCombo = nullptr;
  QSlider* scaleSlider = nullptr;
  QCheckBox* animateCheck = nullptr;
  QLabel* summaryLabel = nullptr;
  QPushButton* reportButton = nullptr;
  QPointer<SimLegend> legend;
  QTimer animTimer;
  double animPhase = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWidgets();
  void fillAddMenu();
  void showRemoveMenu(const QPoint& pos);
  // Ends a run that failed or could not start: the reason in the status line
  // (red unless plain) and the end reported.
  void failRun(const QString& reason, bool red = true);
  // The mode count the spin box shows, as one undo step when it changed.
  void commitModes();
  // After any recompute: the current study may be gone or renamed.
  void followDocument();
  void endRun();
  int chosenBody() const;

  SimulationPanelContext context_;
  // Shared with the scene while it is one of its layers.
  std::shared_ptr<ResultDisplay> display_;
  std::unique_ptr<sim::Result> result;
  // What a tick of the animation or a slider step does not change: the
  // summary table, the mesh's diagonal, and the chosen field with its range
  // and largest deformation. They belong to `result` and go with it.
  struct ShownField {
    QString key;
    FieldValues field;
    double vmin = 0;
    double vmax = 0;
    double largest = 0;
  };
  std::optional<ShownField> shown_;
  QString summaryTable_;
  double diagonal_ = 0;
  bool running = false;
  StudyRunHandle run_;
  // The name of the study the controls show.
  QString shownName_;
  QString runFailure_;
};

}  // namespace tvk::app
