// Measuring, analysis, tool, simulation, dialog and view
// commands (the assembly commands are the assembly module's): each calls one
// operation of the window or opens one panel or dialog. Operations this
// version does not have yet say so after their own precondition.
#include "app/assembly/AssemblyInstructions.h"
#include "app/commands/CommandWiring.h"
#include "app/dialogs/TurntableDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "model/Document.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace tvk::app {

namespace {

void wireNotAvailable(MainWindow& window, const char* id) {
  connectCommand(window, id, [&window, id] { window.showNotAvailable(QString::fromLatin1(id)); });
}

// Asks where to save beside the last folder used, under the document's title
// with the suffix; empty when cancelled. A chosen file becomes the last folder.
QString askSavePath(MainWindow& window, const QString& caption, const QString& suffix,
                    const QString& filter) {
  const QString proposed = QDir(platform::lastDir()).filePath(window.documentController->title() + suffix);
  const QString path = platform::saveFileName(&window, caption, proposed, filter);
  if (!path.isEmpty()) platform::rememberDir(path);
  return path;
}

void reportWrite(MainWindow& window, const QString& error, const QString& success, const QString& path) {
  if (error.isEmpty())
    window.showToast(success + QFileInfo(path).fileName(), false);
  else
    window.showToast(error, true);
}

void writeInstructions(MainWindow& window) {
  const QString path = askSavePath(window, QStringLiteral("Montageanleitung"), QStringLiteral("_Montage.pdf"),
                                   QStringLiteral("PDF (*.pdf);;Word-Dokument (*.docx)"));
  if (path.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString error = writeAssemblyInstructions(&window, path);
  QApplication::restoreOverrideCursor();
  reportWrite(window, error, QStringLiteral("Montageanleitung gespeichert: "), path);
}

void wireMeasuring(MainWindow& window) {
  connectCommand(window, "measure", [&window] { window.showMeasurePanel(); });
  connectCommand(window, "mass", [&window] { window.showMassDialog(); });
  connectCommand(window, "section", [&window] { window.toggleSectionView(); });
  connectCommand(window, "interference", [&window] { window.checkInterference(); });
  connectCommand(window, "appearance", [&window] { window.showAppearanceDialog(0); });
  connectCommand(window, "parameters", [&window] { window.showParametersDialog(); });
  connectCommand(window, "settings", [&window] { window.showSettingsDialog(); });
  connectCommand(window, "about", [&window] { window.showAboutDialog(); });
  wireNotAvailable(window, "section_props");
}

void wireAnalysesAndTools(MainWindow& window) {
  const std::pair<const char*, int> analyses[] = {
      {"an_wall", 0}, {"an_draft", 1}, {"an_dist", 2}, {"an_compare", 3}, {"printcheck", 4}};
  for (const auto& [id, mode] : analyses)
    connectCommand(window, id, [&window, mode = mode] { window.openAnalysisPanel(mode); });
  connectCommand(window, "cam", [&window] { window.openCamPanel(); });
  connectCommand(window, "turntable", [&window] {
    TurntableDialog dialog(&window, &window);
    dialog.exec();
  });
  for (const char* id : {"batch", "variants", "macro", "pmi", "comments", "approval"})
    wireNotAvailable(window, id);
  connectCommand(window, "topopt", [&window] {
    if (!window.documentController->modelHasBody())
      window.showToast(QStringLiteral("Zuerst einen Bauraum-Körper anlegen"), true);
    else
      window.showNotAvailable(QStringLiteral("topopt"));
  });
  connectCommand(window, "motion", [&window] {
    if (window.documentController->document().mates.empty())
      window.showToast(QStringLiteral("Bewegung braucht eine Baugruppe mit Beziehungen"), true);
    else
      window.showNotAvailable(QStringLiteral("motion"));
  });
  connectCommand(window, "instructions", [&window] { writeInstructions(window); });
}

void wireRender(MainWindow& window) {
  connectCommand(window, "render", [&window] { window.showRenderDialog(); });
}

}  // namespace

void wireWindowCommands(MainWindow& window) {
  wireMeasuring(window);
  wireAnalysesAndTools(window);
  wireRender(window);
}

}  // namespace tvk::app
