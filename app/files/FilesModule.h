// The window's document files as a module: the question about unsaved
// changes, saving under the current or a new name, opening by suffix, the
// recent files, files dropped onto the window, and foreign files in and out
// (importing bodies as one feature with one undo step, writing the
// document's bodies to exchange files).
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class FilesModule : public DocumentFiles {
 public:
  explicit FilesModule(WindowContext& context);

  void addCommands() override;
  void loadSettings() override;
  bool confirmDiscard() override;
  bool save() override;
  bool saveAs() override;
  void openDialog() override;
  // Native files replace the document, foreign files become a new document
  // with their bodies when the import succeeds.
  bool openFile(const QString& path) override;
  void addRecentFile(const QString& path) override;
  const QStringList& recentFiles() const override { return recentFiles_; }
  void fillRecentMenu(QMenu* menu) override;
  void importFile(const QString& path) override;
  void exportBodies(int onlyBody) override;
  // Native files open after the question, foreign files join the document.
  void openDropped(const QList<QUrl>& urls) override;

 private:
  // With a progress dialog that shows only when the read takes long.
  io::ImportResult readForeignFile(const QString& path);
  // The bodies of a successful import as one feature and one undo step.
  void addImportedBodies(const io::ImportResult& result, const QString& path);

  WindowContext& context_;
  QStringList recentFiles_;
};

}  // namespace tvk::app
