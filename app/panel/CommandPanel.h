// The side panel in which one feature is created or edited: one row per
// visible parameter of its type, every change written straight into the
// feature and previewed 120 ms after the last one; OK commits one undo step,
// cancel returns to the last one. Selection rows are filled by picks in the
// 3D view and clicks in the timeline (CommandPanelPicking.cpp).
#pragma once

#include "app/panel/PanelHost.h"

#include <QFrame>
#include <QJsonValue>
#include <QTimer>

#include <map>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tvk::model {
struct Feature;
struct ParamDef;
}  // namespace tvk::model

namespace tvk::app {

class CommandPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kPreviewDelayMs = 120;

  explicit CommandPanel(PanelHost host, QWidget* parent = nullptr);

  void edit(int featureId, bool isNew);
  void apply();
  void cancel();
  void buildFields();
  void setParam(const QString& key, const QJsonValue& value);
  void preview();
  void schedulePreview();
  void updateHint();
  model::Feature* currentFeature() const;

  // Selection references.
  void setPickKey(const QString& key);
  void acceptSelection();
  void toggleFeature(int featureId);
  // The two above under their other names.
  void takeSelection() { acceptSelection(); }
  void takeFeature(int featureId) { toggleFeature(featureId); }
  QJsonValue referenceForPick(const model::ParamDef& definition, const Pick& pick) const;
  QString selectionCaption(const model::ParamDef& definition) const;
  void highlightReferences();
  void setPickKeyLater(const QString& key);
  static int selectionMask(int kind);

  PanelHost host;
  int featureId = 0;
  bool isNew = false;
  int savedRollback = -1;
  QString pickKey;
  QVBoxLayout* fieldsLayout = nullptr;
  QWidget* form = nullptr;
  QLabel* titleLabel = nullptr;
  QLabel* iconLabel = nullptr;
  QLabel* hintLabel = nullptr;
  QPushButton* okButton = nullptr;
  QTimer previewTimer;
  std::map<QString, QAbstractButton*> selectButtons;
  bool busy = false;
  // Value fields by parameter key, each with the message line under it.
  struct ValueRow {
    QLineEdit* edit = nullptr;
    QLabel* message = nullptr;
  };
  std::map<QString, ValueRow> valueRows;
  // Texts of value fields that do not evaluate; their parameter keeps its last good value.
  std::map<QString, QString> fieldErrors;
  QString lastEditedKey;
  // Set while a required selection is still empty during picking: the panel
  // asks for it instead of reporting the build's complaint.
  bool awaitingSelection = false;
  bool openedWithError = false;

  // Whether OK may commit now: every field evaluates and the feature builds
  // (a feature that failed already when opened may still be committed).
  bool mayCommit() const;

 Q_SIGNALS:
  // Before finished() when the panel was left without its change.
  void cancelled();
  void finished();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int featureIndex() const;
  // The rollback position that builds the feature, and the one that stops before it.
  int rollbackIncluding() const;
  const model::ParamDef* definition(const QString& key) const;
  QWidget* selectionRow(const model::ParamDef& definition);
  // The first required, visible, empty selection parameter after `after` (empty: from the start).
  QString nextEmptySelection(const QString& after) const;
  void refreshButton(const QString& key);
  // A selection button no narrower than its whole caption, as far as the
  // form has room; where that does not fit beside the label, the form puts
  // the row below it.
  void fitCaption(QAbstractButton* button) const;
  // The caption of an empty selection while it is being picked.
  static QString pickingCaption();
  void showFieldMessages();
};

}  // namespace tvk::app
