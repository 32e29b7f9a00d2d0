// The variant table of a part: one row per variant, one column per
// parameter. Variants are created from the current values, edited, deleted
// and activated here, each change one undo step; every variant can be
// exported as an exchange file, the table as an Excel workbook.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QStringList>

class QTableWidget;

namespace tvk::app {

class WindowContext;

// A variant's name as a file name may carry it: every character but ASCII
// letters, digits, "_", "-", blanks and the German umlauts and ß becomes "_".
QString cleanVariantName(const QString& name);

class VariantDialog : public TvkDialog {
  Q_OBJECT

 public:
  VariantDialog(WindowContext* context, QWidget* parent);
  ~VariantDialog() override;

  // Every action works on the document the controller holds at its call.
  void fillTable();
  // The table into the document's variants, one undo step when they differ.
  void storeEdits();
  void addFromCurrent();
  void removeVariant();
  void activateVariant();
  void exportAllVariants();
  void exportExcel();

  QTableWidget* table() const { return table_; }
  const QStringList& columns() const { return columns_; }

 private:
  WindowContext* context_;
  QTableWidget* table_ = nullptr;
  QStringList columns_;
};

}  // namespace tvk::app
