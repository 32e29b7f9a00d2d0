// "Stapelumwandlung": converts every file of a folder (and its sub-folders)
// into one exchange format on a worker thread, one result line per file.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace tvk::app {

class BatchRun;

class BatchConvertDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit BatchConvertDialog(QWidget* parent);
  // A run still going is stopped after the file in hand; its later results
  // lapse with the dialog.
  ~BatchConvertDialog() override;

  // "Umwandeln": checks the folders, collects the files and starts the run.
  // Does nothing while a run is going.
  void start();
  // Closing stops a run the same way.
  void done(int result) override;

  QLineEdit* sourceEdit() const { return source_; }
  QLineEdit* targetEdit() const { return target_; }
  QCheckBox* subfoldersBox() const { return subfolders_; }
  QComboBox* formatBox() const { return format_; }
  QProgressBar* progressBar() const { return progress_; }
  QListWidget* resultList() const { return results_; }
  bool running() const { return running_; }

 private:
  QWidget* folderRow(QLineEdit* edit);
  void addLine(const QString& line);

  QLineEdit* source_ = nullptr;
  QLineEdit* target_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  QComboBox* format_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QListWidget* results_ = nullptr;
  bool running_ = false;
  QPointer<BatchRun> run_;
};

}  // namespace tvk::app
