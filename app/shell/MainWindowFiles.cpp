// The window's document files: the question about unsaved changes, saving
// under the current or a new name, opening by suffix, the recent files, the
// window geometry kept between runs and files dropped onto the window.
#include "app/shell/MainWindow.h"

#include "app/panel/CommandPanel.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MessageBoxes.h"
#include "app/shell/WindowModule.h"
#include "app/tree/Browser.h"
#include "app/view/Viewer.h"
#include "io/Import.h"
#include "io/ImportResult.h"
#include "model/Document.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include <utility>

namespace tvk::app {

namespace {

constexpr int kMaxRecentFiles = 12;
const QString kPartSuffix = QStringLiteral(".tvpart");
const QString kAssemblySuffix = QStringLiteral(".tvasm");
const QString kRecentKey = QStringLiteral("recent");
const QString kLastDirKey = QStringLiteral("lastDir");

// Case-sensitive on purpose: a name in capitals opens natively, but is saved
// through save-as, which gives it the program's own spelling.
bool hasNativeSuffix(const QString& path) {
  return path.endsWith(kPartSuffix) || path.endsWith(kAssemblySuffix);
}

}  // namespace

void MainWindow::closeBusyEditors() {
  if (sketchEditor) finishSketch(true);
  if (commandPanel && commandPanel->featureId != 0) commandPanel->apply();
}

bool MainWindow::confirmDiscard() {
  closeBusyEditors();
  if (!documentController->modified()) return true;
  switch (askSaveChanges(this, documentController->title())) {
    case SaveChanges::Save:
      return save();
    case SaveChanges::Discard:
      return true;
    case SaveChanges::Cancel:
      break;
  }
  return false;
}

bool MainWindow::save() {
  const QString path = documentController->path();
  // A document read from a foreign file has no path of its own yet.
  if (!hasNativeSuffix(path)) return saveAs();
  closeBusyEditors();
  QString error;
  const bool saved = documentController->saveFile(path, &error);
  if (saved)
    showToast(QStringLiteral("Gespeichert"), false);
  else
    showWarningBox(this, QStringLiteral("Speichern fehlgeschlagen:\n") + error);
  return saved;
}

bool MainWindow::saveAs() {
  model::Document& document = documentController->document();
  const bool assembly = !document.components.empty();
  const QString suffix = assembly ? kAssemblySuffix : kPartSuffix;
  const QString filter =
      assembly ? QStringLiteral("Tarvik-Baugruppe (*.tvasm)") : QStringLiteral("Tarvik-Bauteil (*.tvpart)");
  const QString proposed = QDir(platform::lastDir()).filePath(documentController->title() + suffix);
  QString path = platform::saveFileName(this, QStringLiteral("Speichern unter"), proposed, filter);
  if (path.isEmpty()) return false;
  if (!hasNativeSuffix(path)) path += suffix;

  // A sketch or feature still being edited belongs in the file.
  closeBusyEditors();
  platform::rememberDir(path);
  QString error;
  if (!documentController->saveFileAs(path, &error)) {
    showWarningBox(this, QStringLiteral("Speichern fehlgeschlagen:\n") + error);
    return false;
  }
  addRecentFile(path);
  showToast(QStringLiteral("Gespeichert"), false);
  return true;
}

void MainWindow::openDialog() {
  if (!confirmDiscard()) return;
  const QString path = platform::openFileName(this, QStringLiteral("Öffnen"),
                                              QSettings().value(kLastDirKey).toString(), io::importFilter());
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  openFile(path);
}

bool MainWindow::openFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("asm")) return openSolidEdgeAssembly(path);
  if (suffix == QLatin1String("tvpart") || suffix == QLatin1String("tvasm")) {
    // An editor left open would work on a document that is gone.
    closeBusyEditors();
    QString error;
    if (!documentController->openFile(path, &error)) {
      showWarningBox(this, QStringLiteral("Datei konnte nicht geöffnet werden:\n") + error);
      return false;
    }
    addRecentFile(path);
    browser->refresh();
    viewer->fitAll(false);
    return true;
  }
  if (!io::isImportable(path)) {
    showWarningBox(this, QStringLiteral("Dieses Dateiformat wird nicht unterstützt."));
    return false;
  }
  // Read first: a file that brings no bodies must not cost the open document.
  const io::ImportResult result = readForeignFile(path);
  if (!result.ok) {
    if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showImportFailure(result, path);
    return false;
  }
  closeBusyEditors();
  documentController->newDocument();
  documentController->document().name = QFileInfo(path).completeBaseName();
  addImportedBodies(result, path);
  updateTitle();
  browser->refresh();
  return true;
}

void MainWindow::addRecentFile(const QString& path) {
  recentFiles.removeAll(path);
  recentFiles.prepend(path);
  while (recentFiles.size() > kMaxRecentFiles) recentFiles.removeLast();
  QSettings().setValue(kRecentKey, recentFiles);
}

void MainWindow::saveGeometry() {
  QSettings().setValue(QStringLiteral("geometry"), QMainWindow::saveGeometry());
}

void MainWindow::fillRecentMenu(QMenu* menu) {
  menu->clear();
  menu->setToolTipsVisible(true);
  if (recentFiles.isEmpty()) {
    menu->addAction(QStringLiteral("(keine)"))->setEnabled(false);
    return;
  }
  for (const QString& path : std::as_const(recentFiles)) {
    // "&" in a file name is text, not the mark of a menu key.
    QAction* entry =
        menu->addAction(QFileInfo(path).fileName().replace(QLatin1Char('&'), QLatin1String("&&")));
    entry->setToolTip(path);
    connect(entry, &QAction::triggered, this, [this, path] {
      if (confirmDiscard()) openFile(path);
    });
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  for (const QUrl& url : urls) {
    const QString path = url.toLocalFile();
    if (hasNativeSuffix(path) || path.endsWith(QLatin1String(".asm"))) {
      if (confirmDiscard()) openFile(path);
    } else if (io::isImportable(path)) {
      importFile(path);
    }
  }
}

}  // namespace tvk::app
