// The 2.5D milling panel over the 3D view: the set-up and the operations kept
// in the document's "cam" block, operations added from the faces picked in
// the view, the selected operation's tool and values edited in place, the
// toolpaths computed and drawn over the model, and their G-code written.
//
// The panel keeps no copy of the block: every edit reads the document's
// current block, changes a copy, writes it back and commits it with a German
// label; faces are kept as signatures and found again before each
// computation. Computed toolpaths belong to the block they were computed
// from, so every edit of the panel drops them together with their lines.
#pragma once

#include "app/panel/AreaPanels.h"
#include "cam/Records.h"

#include <AIS_InteractiveObject.hxx>
#include <TopoDS_Shape.hxx>

#include <QJsonObject>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QSpinBox;

namespace tvk::app {

class DocumentController;
class Scene;
class Viewer;

// What the panel takes of the window: the document, the view with its
// selection, and the toast.
struct CamPanelContext {
  DocumentController* controller = nullptr;
  Scene* scene = nullptr;
  Viewer* viewer = nullptr;
  std::function<void(const QString& text, bool warning)> toast;
};

class CamPanelWidget : public CamPanel {
  Q_OBJECT

 public:
  // The nine value fields of the operation editor, in their order on the panel.
  enum Field { Diameter, Feed, Plunge, Rpm, Stepdown, Stepover, Allowance, Depth, Peck, FieldCount };

  CamPanelWidget(CamPanelContext context, QWidget* parent);
  ~CamPanelWidget() override;

  static cam::Tool readTool(const QJsonObject& tool);
  static QJsonObject writeTool(const cam::Tool& tool);
  // "Kontur innen · T4 Schaftfräser ⌀8 · 2 Fläche(n)".
  static QString operationLabel(const QJsonObject& op);

  // The set-up from the fields, the operations from the block with their
  // faces found again on the chosen body. False with one of "Bauteil wählen",
  // "<Art>: eine Fläche wurde im geänderten Modell nicht wiedergefunden –
  // Operation neu anlegen" or "Noch keine Operationen".
  bool refresh(cam::Setup& setup, std::vector<cam::Operation>& ops, TopoDS_Shape& body, QString& error) const;

  void addOperation(int kind, bool outside);
  void selectOperation(int row);
  void fillOperationList();
  void editOperation();
  void applySetup();
  void deleteOperation();

  bool computePaths() override;
  QString summaryText() const override;
  QString failureText() const override { return failure_; }
  bool writeGcodeFile(const QString& path) override;
  void saveGcode();
  void removePreview();
  void createExample() override;

  const std::vector<cam::Toolpath>& toolpaths() const { return toolpaths_; }
  const std::vector<Handle(AIS_InteractiveObject)>& previewObjects() const { return preview_; }

  QComboBox* bodyChoice = nullptr;
  QComboBox* originChoice = nullptr;
  QDoubleSpinBox* marginField = nullptr;
  QComboBox* dialectChoice = nullptr;
  QListWidget* operationList = nullptr;
  QWidget* operationEditor = nullptr;
  QSpinBox* toolNumberField = nullptr;
  std::array<QDoubleSpinBox*, FieldCount> valueFields{};
  QLabel* messageLabel = nullptr;
  QScrollArea* scroll = nullptr;

 private:
  QJsonObject block() const;
  // Writes the block into the document and commits it; computed toolpaths
  // and their lines belong to the block before and go.
  void store(const QJsonObject& cam, const QString& label);
  // The body id of the body choice when the final build state still has it.
  bool chosenBody(int& id, TopoDS_Shape& shape) const;
  // Why the body cannot be milled (no exact faces: a mesh body, a body of
  // edges); empty when it can.
  QString bodyRefusal(int bodyId, const TopoDS_Shape& shape) const;
  // A failure of the example or the computation: the reason in the message
  // line and kept for failureText, and a warning toast where asked.
  void fail(const QString& reason, bool toast);
  // Scrolls the message line into sight.
  void revealMessage();
  void setBodyChoice(int bodyId);
  void dropPaths();
  void showPreview(const TopoDS_Shape& cutting, const TopoDS_Shape& rapid);

  CamPanelContext context_;
  bool filling_ = false;
  std::vector<Handle(AIS_InteractiveObject)> preview_;
  std::vector<cam::Toolpath> toolpaths_;
  QString failure_;
};

}  // namespace tvk::app
