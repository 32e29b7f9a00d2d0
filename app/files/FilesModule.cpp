#include "app/files/FilesModule.h"
#include "app/view/Scene.h"

#include "app/automation/DocumentBodies.h"
#include "app/automation/ImportFeature.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/LongWorkProgress.h"
#include "app/shell/MessageBoxes.h"
#include "app/shell/WindowContext.h"
#include "app/tree/Browser.h"
#include "app/view/Viewer.h"
#include "io/Export.h"
#include "io/Import.h"
#include "io/ImportResult.h"
#include "model/Document.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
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

const QString kExportFilterKey = QStringLiteral("exportFilter");
const QString kDefaultExportFilter = QStringLiteral("STEP AP242 (*.step *.stp)");
constexpr double kDefaultMeshQuality = 0.02;
// Below this the triangulation of an ordinary part runs into millions of
// triangles; a settings file edited by hand must not get there.
constexpr double kFinestMeshQuality = 0.001;
constexpr double kExportAngularDeflection = 0.3;
const QString kAssemblyImportHint = QStringLiteral(
    "Solid-Edge-Baugruppen werden mit „Öffnen“ als Baugruppe geöffnet oder auf der Seite „Baugruppe“ mit "
    "„Einfügen“ als Komponente eingefügt");

// The first pattern of a filter without its "*.": "STL binär (*.stl)" gives "stl".
QString filterSuffix(const QString& filter) {
  const qsizetype start = filter.indexOf(QLatin1String("*."));
  if (start < 0) return {};
  QString suffix = filter.mid(start + 2);
  const qsizetype next = suffix.indexOf(QLatin1String("*."));
  if (next >= 0) suffix.truncate(next);
  const qsizetype blank = suffix.indexOf(QLatin1Char(' '));
  if (blank >= 0) suffix.truncate(blank);
  return suffix.remove(QLatin1Char(')'));
}

}  // namespace

FilesModule::FilesModule(WindowContext& context) : context_(context) {}

void FilesModule::addCommands() {
  addCommand(context_, QStringLiteral("open"), [this] { openDialog(); });
  addCommand(context_, QStringLiteral("save"), [this] { save(); });
  addCommand(context_, QStringLiteral("saveas"), [this] { saveAs(); });
  addCommand(context_, QStringLiteral("import"), [this] { importFile({}); });
  addCommand(context_, QStringLiteral("export"), [this] { exportBodies(0); });
}

void FilesModule::loadSettings() {
  recentFiles_ = QSettings().value(kRecentKey).toStringList();
}

bool FilesModule::confirmDiscard() {
  context_.closeBusyEditors();
  if (!context_.document()->modified()) return true;
  // The part it asks about stays in sight.
  const auto beside = [this](QWidget& box) { placeKeepingModelInSight(box, *context_.viewer()); };
  switch (askSaveChanges(context_.parent(), context_.document()->title(), beside)) {
    case SaveChanges::Save:
      return save();
    case SaveChanges::Discard:
      return true;
    case SaveChanges::Cancel:
      break;
  }
  return false;
}

bool FilesModule::save() {
  const QString path = context_.document()->path();
  // A document read from a foreign file has no path of its own yet.
  if (!hasNativeSuffix(path)) return saveAs();
  context_.closeBusyEditors();
  QString error;
  const bool saved = context_.document()->saveFile(path, &error);
  if (saved)
    context_.showToast(QStringLiteral("Gespeichert"), false);
  else
    showWarningBox(context_.parent(), QStringLiteral("Speichern fehlgeschlagen:\n") + error);
  return saved;
}

bool FilesModule::saveAs() {
  model::Document& document = context_.document()->document();
  const bool assembly = !document.components.empty();
  const QString suffix = assembly ? kAssemblySuffix : kPartSuffix;
  const QString filter =
      assembly ? QStringLiteral("Tarvik-Baugruppe (*.tvasm)") : QStringLiteral("Tarvik-Bauteil (*.tvpart)");
  const QString proposed = QDir(platform::lastDir()).filePath(context_.document()->title() + suffix);
  QString path =
      platform::saveFileName(context_.parent(), QStringLiteral("Speichern unter"), proposed, filter);
  if (path.isEmpty()) return false;
  if (!hasNativeSuffix(path)) path += suffix;

  // A sketch or feature still being edited belongs in the file.
  context_.closeBusyEditors();
  platform::rememberDir(path);
  QString error;
  if (!context_.document()->saveFileAs(path, &error)) {
    showWarningBox(context_.parent(), QStringLiteral("Speichern fehlgeschlagen:\n") + error);
    return false;
  }
  addRecentFile(path);
  context_.showToast(QStringLiteral("Gespeichert"), false);
  return true;
}

void FilesModule::openDialog() {
  if (!confirmDiscard()) return;
  const QString path = platform::openFileName(context_.parent(), QStringLiteral("Öffnen"),
                                              QSettings().value(kLastDirKey).toString(), io::importFilter());
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  openFile(path);
}

bool FilesModule::openFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("asm")) {
    auto* assembly = context_.find<AssemblyEditing>();
    return assembly && assembly->openSolidEdgeAssembly(path);
  }
  if (suffix == QLatin1String("tvpart") || suffix == QLatin1String("tvasm")) {
    // An editor left open would work on a document that is gone.
    context_.closeBusyEditors();
    QString error;
    if (!context_.document()->openFile(path, &error)) {
      showWarningBox(context_.parent(), QStringLiteral("Datei konnte nicht geöffnet werden:\n") + error);
      return false;
    }
    addRecentFile(path);
    context_.browser()->refresh();
    // The camera is fitted to the model shown.
    context_.scene()->flush();
    context_.viewer()->fitAll(false);
    return true;
  }
  if (!io::isImportable(path)) {
    showWarningBox(context_.parent(), QStringLiteral("Dieses Dateiformat wird nicht unterstützt."));
    return false;
  }
  // Read first: a file that brings no bodies must not cost the open document.
  const io::ImportResult result = readForeignFile(path);
  if (result.error == io::kImportStopped) {
    context_.showToast(result.error, false);
    return false;
  }
  if (!result.ok) {
    if (auto* dialogs = context_.find<DocumentDialogs>()) dialogs->showImportFailure(result, path);
    return false;
  }
  context_.closeBusyEditors();
  context_.document()->newDocument();
  context_.document()->document().name = QFileInfo(path).completeBaseName();
  addImportedBodies(result, path);
  context_.updateTitle();
  context_.browser()->refresh();
  return true;
}

void FilesModule::addRecentFile(const QString& path) {
  recentFiles_.removeAll(path);
  recentFiles_.prepend(path);
  while (recentFiles_.size() > kMaxRecentFiles) recentFiles_.removeLast();
  QSettings().setValue(kRecentKey, recentFiles_);
}

void FilesModule::fillRecentMenu(QMenu* menu) {
  menu->clear();
  menu->setToolTipsVisible(true);
  if (recentFiles_.isEmpty()) {
    menu->addAction(QStringLiteral("(keine)"))->setEnabled(false);
    return;
  }
  for (const QString& path : std::as_const(recentFiles_)) {
    // "&" in a file name is text, not the mark of a menu key.
    QAction* entry =
        menu->addAction(QFileInfo(path).fileName().replace(QLatin1Char('&'), QLatin1String("&&")));
    entry->setToolTip(path);
    QObject::connect(entry, &QAction::triggered, context_.parent(), [this, path] {
      if (confirmDiscard()) openFile(path);
    });
  }
}

void FilesModule::openDropped(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    const QString path = url.toLocalFile();
    if (hasNativeSuffix(path) || path.endsWith(QLatin1String(".asm"))) {
      if (confirmDiscard()) openFile(path);
    } else if (io::isImportable(path)) {
      importFile(path);
    }
  }
}

io::ImportResult FilesModule::readForeignFile(const QString& path) {
  // After a moment a progress dialog with "Abbrechen"; until the read ends
  // the window is painted but takes no input.
  const model::LongWorkAnswer answer = longWorkProgress(context_.parent());
  QString step = QStringLiteral("Datei wird gelesen …");
  std::atomic<bool> stopped{false};
  const io::ProgressCallback report = [&](int percent, const QString& text) {
    if (!text.isEmpty()) step = text;
    if (!answer(step, percent)) stopped = true;
  };
  return io::importShapes(path, report, [&stopped] { return stopped.load(); });
}

void FilesModule::addImportedBodies(const io::ImportResult& result, const QString& path) {
  const QFileInfo file(path);
  model::Document& document = context_.document()->document();
  model::Feature* feature =
      document.addFeature(QStringLiteral("import"), importFeatureParams(result.bodies, file.fileName()), -1);
  feature->name = file.completeBaseName();
  context_.document()->apply({Edit::Features, QStringLiteral("Importieren"), {}});
  context_.browser()->refresh();
  context_.scene()->flush();
  context_.viewer()->fitAll(true);
  QString text = QStringLiteral("%1: %2 Körper importiert").arg(result.format).arg(result.bodies.size());
  if (result.mesh) text += QStringLiteral(" (Netzkörper)");
  // What the reader left out is told as the conversion tells it.
  if (!result.note.isEmpty()) text += QStringLiteral(" – Hinweis: ") + result.note;
  context_.showToast(text, !result.note.isEmpty());
}

void FilesModule::importFile(const QString& path) {
  QString file = path;
  if (file.isEmpty()) {
    file =
        platform::openFileName(context_.parent(), QStringLiteral("Importieren"),
                               QSettings().value(QStringLiteral("lastDir")).toString(), io::importFilter());
    if (file.isEmpty()) return;
    platform::rememberDir(file);
  }
  // An assembly brings no bodies of its own to add to this document: it
  // becomes a document of its own, or a component of an assembly.
  if (QFileInfo(file).suffix().toLower() == QLatin1String("asm")) {
    context_.showToast(kAssemblyImportHint, true);
    return;
  }
  const io::ImportResult result = readForeignFile(file);
  if (result.error == io::kImportStopped) {
    context_.showToast(result.error, false);
    return;
  }
  if (!result.ok) {
    if (auto* dialogs = context_.find<DocumentDialogs>()) dialogs->showImportFailure(result, file);
    return;
  }
  // The import is an edit of the settled model: an open sketch or feature is
  // committed before it.
  context_.closeBusyEditors();
  addImportedBodies(result, file);
}

void FilesModule::exportBodies(int onlyBody) {
  const model::Document& document = context_.document()->document();
  if (document.finalState.bodies.empty()) {
    context_.showToast(QStringLiteral("Es gibt noch keine Körper zum Exportieren"), true);
    return;
  }
  QSettings settings;
  QString filter = settings.value(kExportFilterKey, kDefaultExportFilter).toString();
  // The name always proposes STEP; the filter only remembers the last choice.
  const QString proposed =
      QDir(platform::lastDir()).filePath(context_.document()->title() + QStringLiteral(".step"));
  QString path = platform::saveFileName(context_.parent(), QStringLiteral("Exportieren"), proposed,
                                        io::exportFilter(), &filter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + filterSuffix(filter);
  settings.setValue(kExportFilterKey, filter);
  platform::rememberDir(path);

  const QList<io::ExportBody> bodies = visibleBodiesInColour(document, onlyBody);

  io::ExportOptions options;
  const double quality = settings.value(QStringLiteral("meshQuality"), kDefaultMeshQuality).toDouble();
  options.linearDeflection =
      std::isfinite(quality) && quality > 0 ? std::max(quality, kFinestMeshQuality) : kDefaultMeshQuality;
  options.angularDeflection = kExportAngularDeflection;
  options.binaryStl = true;
  options.stepSchema = QStringLiteral("AP242");
  options.author = qEnvironmentVariable("USER");

  QString error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool written = io::exportShapes(path, bodies, options, &error);
  QApplication::restoreOverrideCursor();
  if (written)
    context_.showToast(
        QStringLiteral("%1 Körper nach %2 exportiert").arg(bodies.size()).arg(QFileInfo(path).fileName()),
        false);
  else
    showWarningBox(context_.parent(), error);
}

}  // namespace tvk::app
