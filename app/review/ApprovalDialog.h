// The document's release workflow: send to review, release, declare
// obsolete. Each step is one undo step labelled "Freigabe: <status>"; any
// other change of a released document takes the release back (the document
// controller does that). Runs modally.
#pragma once

#include "app/review/ReviewHost.h"
#include "app/shell/TvkDialog.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace tvk::app {

// The next revision code: the last character that is not "Z" goes up by one
// code, the "Z"s after it become "A"; all "Z" gets a leading "A" (Z → AA,
// AZ → BA, ZZ → AAA; a → b).
QString nextRevision(const QString& in);
// "In Arbeit", "In Prüfung", "Freigegeben", "Ungültig"; any other key is its own label.
QString approvalStatusLabel(const QString& status);

class ApprovalDialog : public TvkDialog {
  Q_OBJECT

 public:
  ApprovalDialog(ReviewHost owner, QWidget* parent);
  ~ApprovalDialog() override;

  // Writes the new status with a history entry, commits and closes.
  void setStatus(const QString& status, bool raiseRevision);
  // Asks first while comments are open; raises the revision when the
  // document was changed since its last release.
  void release();

  QLabel* header = nullptr;
  QLabel* warning = nullptr;  // null without open comments
  QLineEdit* name = nullptr;
  QLineEdit* note = nullptr;
  QTreeWidget* history = nullptr;

 private:
  ReviewHost owner_;
  QString statusAtOpening_;
  int openComments_ = 0;
};

}  // namespace tvk::app
