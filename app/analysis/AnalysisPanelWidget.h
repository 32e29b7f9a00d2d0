// The analysis panel over the 3D view: wall thickness, draft, the distance of
// two bodies, the comparison with an older version read from a file, and
// the 3D-print check of one body. Each evaluation shows its result in the
// view in the model's place and as a short text in the panel; the document
// is never changed.
#pragma once

#include "app/analysis/AnalysisDisplay.h"
#include "app/panel/AreaPanels.h"
#include "model/analysis/GeometryMeasures.h"
#include "model/analysis/PrintCheck.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace tvk::app {

class SimLegend;
class WindowContext;

// The engines the panel asks; tests put a failing one in their place.
struct AnalysisEngines {
  std::function<model::MeshField(const TopoDS_Shape&, double)> wall;
  std::function<model::MeshField(const TopoDS_Shape&, const gp_Dir&, double)> draft;
  std::function<model::DistanceResult(const TopoDS_Shape&, const TopoDS_Shape&)> distance;
  std::function<model::CompareResult(const TopoDS_Shape&, const TopoDS_Shape&)> compare;
  std::function<model::PrintCheckResult(const TopoDS_Shape&, const gp_Dir&, double, double)> print;
};

AnalysisEngines modelAnalysisEngines();

// "+Z", "−Z", "+X", "−X", "+Y" or "−Y": the axis a direction runs along.
QString directionName(const gp_Dir& direction);

class AnalysisPanelWidget : public AnalysisPanel {
  Q_OBJECT

 public:
  // The panel in `parent` (the viewer's container), the legend beside it.
  AnalysisPanelWidget(WindowContext& context, QWidget* parent);
  ~AnalysisPanelWidget() override;

  void evaluate() override;
  QString evaluationFailure() const override { return failure_; }
  void setMode(int mode) override;
  void setCompareFile(const QString& path) override;
  void placeInViewer() override;
  void updateOptions();
  void clearOverlay();
  void chooseCompareFile();

  QComboBox* modeBox = nullptr;
  QComboBox* bodyBox = nullptr;
  QComboBox* secondBodyBox = nullptr;
  QLabel* secondBodyLabel = nullptr;
  QDoubleSpinBox* limitSpin = nullptr;
  QLabel* limitLabel = nullptr;
  QComboBox* directionBox = nullptr;
  QLabel* directionLabel = nullptr;
  QLineEdit* compareEdit = nullptr;
  QWidget* compareRow = nullptr;
  QLabel* resultLabel = nullptr;
  QFormLayout* form = nullptr;
  // A child of the view, which may go first when the window closes.
  QPointer<SimLegend> legend;
  AnalysisDisplay overlay;
  AnalysisEngines engines = modelAnalysisEngines();

 private:
  // A result the evaluation could not give: the text shown in the panel and
  // the plain reason kept for evaluationFailure (the shown text when null).
  void fail(const QString& shown, const QString& reason = QString());
  class Cursor;
  // Each runs one mode on the body of diagonal `size` and sets the text.
  void evaluateWall(const TopoDS_Shape& shape, double size, Cursor& cursor);
  void evaluateDraft(const TopoDS_Shape& shape, double size, Cursor& cursor);
  void evaluateDistance(const TopoDS_Shape& shape, Cursor& cursor);
  void evaluateCompare(const TopoDS_Shape& shape, Cursor& cursor);
  void evaluatePrint(const TopoDS_Shape& shape, double size, Cursor& cursor);
  // Runs a field engine under the window's progress dialog; false, with the
  // text set, when the user stopped it or it gave no field.
  bool runLongWork(const std::function<void()>& engine, const model::MeshField& field, Cursor& cursor);
  void showField(const model::MeshField& field, const std::function<QColor(double)>& colourOf);
  gp_Dir chosenDirection() const;
  // Why the body cannot be analysed: the analyses measure exact faces, which
  // a mesh body has none of. Empty when it can.
  QString meshRefusal(int bodyId) const;

  WindowContext& context_;
  QString failure_;
};

}  // namespace tvk::app
