// Edits the document's user parameters as a table of name, expression, value
// and comment. Each edit is evaluated at once on a copy of the document, so
// the value column shows each row's result or error while the user types;
// "Übernehmen" replaces the whole parameter list in one undo step.
#pragma once

#include "app/shell/TvkDialog.h"
#include "model/Parameter.h"

#include <vector>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace tvk::app {

class DocumentController;

class ParametersDialog : public TvkDialog {
  Q_OBJECT

 public:
  // Filled from the document and validated; the caller runs it modally.
  ParametersDialog(DocumentController* controller, QWidget* parent);
  ~ParametersDialog() override;

  // Rebuilds the table from the document's parameter list.
  void fill();
  // Writes each row's value or error and the status line.
  void validate();
  // Writes the rows with a valid name into the document, commits and accepts.
  void apply();

 private:
  void addRow();
  void removeRow();
  void itemChanged(QTableWidgetItem* item);
  // The rows as parameters; a missing expression item reads as missingExpr.
  std::vector<model::Parameter> rowParameters(const QString& missingExpr) const;

  DocumentController* controller_;
  QTableWidget* table_;
  QLabel* status_;
};

}  // namespace tvk::app
