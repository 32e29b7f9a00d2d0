// Review comments: short texts pinned to points of the model, each open or
// done, listed, added, switched, deleted and exported as a workbook. Not
// modal; several may be open at once, and each follows every change of the
// document (undo, another dialog, another file).
#pragma once

#include "app/review/ReviewHost.h"
#include "app/shell/TvkDialog.h"

class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace tvk::app {

class CommentsDialog : public TvkDialog {
  Q_OBJECT

 public:
  CommentsDialog(ReviewHost owner, QWidget* parent);
  ~CommentsDialog() override;

  // Rebuilds the list from the document; a row keeps the id of its comment.
  void fillList();
  // The text at the first selected element, else at the middle of the model.
  void addComment();
  // "offen" ↔ "erledigt" of the current row's comment.
  void toggleStatus();
  void removeComment();
  void exportExcel();
  // The setting "comments/visible"; no document change.
  void setShowInView(bool on);

  QTreeWidget* list = nullptr;
  QLineEdit* text = nullptr;
  QCheckBox* showInView = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The array position of the current row while the comment there is still
  // the one the row was filled from; -1 otherwise (the list is refilled then).
  int currentComment();
  void commitReview(const QString& label);

  ReviewHost owner_;
};

}  // namespace tvk::app
