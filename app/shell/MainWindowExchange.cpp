// Foreign files in and out of the window: importing bodies as one feature
// with one undo step, and writing the document's bodies to exchange files.
#include "app/shell/MainWindow.h"

#include "app/automation/ImportFeature.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MessageBoxes.h"
#include "app/shell/WindowModule.h"
#include "app/tree/Browser.h"
#include "app/view/Viewer.h"
#include "io/Export.h"
#include "io/Import.h"
#include "io/ImportResult.h"
#include "model/Document.h"

#include <BRepBuilderAPI_Copy.hxx>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

const QString kExportFilterKey = QStringLiteral("exportFilter");
const QString kDefaultExportFilter = QStringLiteral("STEP AP242 (*.step *.stp)");
constexpr double kDefaultMeshQuality = 0.02;
// Below this the triangulation of an ordinary part runs into millions of
// triangles; a settings file edited by hand must not get there.
constexpr double kFinestMeshQuality = 0.001;
constexpr double kExportAngularDeflection = 0.3;
// Short imports finish before the progress dialog would appear.
constexpr int kProgressDelayMs = 400;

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

io::ImportResult MainWindow::readForeignFile(const QString& path) {
  QProgressDialog progress(QStringLiteral("Datei wird gelesen …"), QString(), 0, 100, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(kProgressDelayMs);
  // Keeps the window painted during a long read without letting the user act.
  const io::ProgressCallback report = [&progress](int percent, const QString& text) {
    progress.setValue(percent);
    if (!text.isEmpty()) progress.setLabelText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  io::ImportResult result = io::importShapes(path, report);
  progress.close();
  return result;
}

void MainWindow::addImportedBodies(const io::ImportResult& result, const QString& path) {
  const QFileInfo file(path);
  model::Document& document = documentController->document();
  model::Feature* feature =
      document.addFeature(QStringLiteral("import"), importFeatureParams(result.bodies, file.fileName()), -1);
  feature->name = file.completeBaseName();
  documentController->commit(QStringLiteral("Importieren"));
  browser->refresh();
  viewer->fitAll(true);
  QString text = QStringLiteral("%1: %2 Körper importiert").arg(result.format).arg(result.bodies.size());
  if (result.mesh) text += QStringLiteral(" (Netzkörper)");
  showToast(text, false);
}

void MainWindow::importFile(const QString& path) {
  QString file = path;
  if (file.isEmpty()) {
    file =
        platform::openFileName(this, QStringLiteral("Importieren"),
                               QSettings().value(QStringLiteral("lastDir")).toString(), io::importFilter());
    if (file.isEmpty()) return;
    platform::rememberDir(file);
  }
  const io::ImportResult result = readForeignFile(file);
  if (!result.ok) {
    if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showImportFailure(result, file);
    return;
  }
  // The import is an edit of the settled model: an open sketch or feature is
  // committed before it.
  closeBusyEditors();
  addImportedBodies(result, file);
}

void MainWindow::exportBodies() {
  const model::Document& document = documentController->document();
  if (document.finalState.bodies.empty()) {
    showToast(QStringLiteral("Es gibt noch keine Körper zum Exportieren"), true);
    return;
  }
  QSettings settings;
  QString filter = settings.value(kExportFilterKey, kDefaultExportFilter).toString();
  // The name always proposes STEP; the filter only remembers the last choice.
  const QString proposed =
      QDir(platform::lastDir()).filePath(documentController->title() + QStringLiteral(".step"));
  QString path =
      platform::saveFileName(this, QStringLiteral("Exportieren"), proposed, io::exportFilter(), &filter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + filterSuffix(filter);
  settings.setValue(kExportFilterKey, filter);
  platform::rememberDir(path);

  const int only = property("exportBody").toInt();
  QList<io::ExportBody> bodies;
  for (const auto& [id, body] : document.finalState.bodies) {
    if (only == 0) {
      const auto hidden = document.hidden.find(id);
      if (hidden != document.hidden.end() && hidden->second) continue;
    } else if (id != only) {
      continue;
    }
    const model::Appearance look = document.appearance(id);
    // A copy without the triangulation the view or an earlier export left on
    // the body: the writer meshes it anew, so the mesh quality alone decides.
    const TopoDS_Shape shape = body.shape.IsNull()
                                   ? body.shape
                                   : BRepBuilderAPI_Copy(body.shape, Standard_True, Standard_False).Shape();
    bodies.append({document.bodyName(id), shape, look.r, look.g, look.b});
  }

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
    showToast(
        QStringLiteral("%1 Körper nach %2 exportiert").arg(bodies.size()).arg(QFileInfo(path).fileName()),
        false);
  else
    showWarningBox(this, error);
}

}  // namespace tvk::app
