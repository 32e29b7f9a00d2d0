// 3D annotations (product and manufacturing information): free notes,
// dimensions between two picked elements, form and position tolerances and
// roughness symbols, each anchored at a model point and drawn by the view's
// annotation overlay. Not modal; the list follows every change of the
// document.
#pragma once

#include "app/review/ReviewHost.h"
#include "app/shell/TvkDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace tvk::app {

// The list's name of a kind key; an unknown key is its own name.
QString pmiKindLabel(const QString& kind);

class PmiDialog : public TvkDialog {
  Q_OBJECT

 public:
  PmiDialog(ReviewHost owner, QWidget* parent);
  ~PmiDialog() override;

  void fillList();
  // One annotation of the chosen kind from the current 3D selection.
  void addFromSelection();
  void removeSelected();
  void exportExcel();
  // The setting "pmi/visible"; no document change.
  void setShowInView(bool on);

  QTreeWidget* list = nullptr;
  QComboBox* kind = nullptr;
  QLineEdit* text = nullptr;
  QCheckBox* showInView = nullptr;

 private:
  ReviewHost owner_;
};

}  // namespace tvk::app
