// Measuring, analysis, tool, simulation, dialog and view
// commands (the assembly commands are the assembly module's): each calls one
// operation of the window or opens one panel or dialog. Operations this
// version does not have yet say so after their own precondition.
#include "app/assembly/AssemblyInstructions.h"
#include "app/commands/CommandWiring.h"
#include "app/dialogs/TurntableDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "model/Document.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace tvk::app {

namespace {

// Asks where to save beside the last folder used, under the document's title
// with the suffix; empty when cancelled. A chosen file becomes the last folder.
QString askSavePath(WindowContext& context, const QString& caption, const QString& suffix,
                    const QString& filter) {
  const QString proposed = QDir(platform::lastDir()).filePath(context.document()->title() + suffix);
  const QString path = platform::saveFileName(context.parent(), caption, proposed, filter);
  if (!path.isEmpty()) platform::rememberDir(path);
  return path;
}

void reportWrite(WindowContext& context, const QString& error, const QString& success, const QString& path) {
  if (error.isEmpty())
    context.showToast(success + QFileInfo(path).fileName(), false);
  else
    context.showToast(error, true);
}

void writeInstructions(WindowContext& context) {
  const QString path =
      askSavePath(context, QStringLiteral("Montageanleitung"), QStringLiteral("_Montage.pdf"),
                  QStringLiteral("PDF (*.pdf);;Word-Dokument (*.docx)"));
  if (path.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString error = writeAssemblyInstructions(context, path);
  QApplication::restoreOverrideCursor();
  reportWrite(context, error, QStringLiteral("Montageanleitung gespeichert: "), path);
}

void wireMeasuring(WindowContext& context) {
  connectService(context, QStringLiteral("measure"), &ModelInspection::toggleMeasurePanel);
  connectService(context, QStringLiteral("mass"), &DocumentDialogs::showMass);
  connectService(context, QStringLiteral("section"), &ModelInspection::toggleSectionView);
  connectService(context, QStringLiteral("interference"), &ModelInspection::checkInterference);
  connectService(context, QStringLiteral("appearance"), &DocumentDialogs::showAppearance, 0);
  connectService(context, QStringLiteral("parameters"), &DocumentDialogs::showParameters);
  connectService(context, QStringLiteral("settings"), &DocumentDialogs::showSettings);
  connectService(context, QStringLiteral("about"), &DocumentDialogs::showAbout);
}

void wireAnalysesAndTools(WindowContext& context) {
  const std::pair<const char*, int> analyses[] = {
      {"an_wall", 0}, {"an_draft", 1}, {"an_dist", 2}, {"an_compare", 3}, {"printcheck", 4}};
  for (const auto& [id, mode] : analyses)
    connectCommand(context, id, [&context, mode = mode] { context.openAnalysisPanel(mode); });
  connectCommand(context, "cam", [&context] { context.openCamPanel(); });
  connectCommand(context, "turntable", [&context] {
    TurntableDialog dialog(&context, context.parent());
    dialog.exec();
  });
  connectCommand(context, "instructions", [&context] { writeInstructions(context); });
}

void wireRender(WindowContext& context) {
  connectService(context, QStringLiteral("render"), &DocumentDialogs::showRender);
}

}  // namespace

void wireWindowCommands(WindowContext& context) {
  wireMeasuring(context);
  wireAnalysesAndTools(context);
  wireRender(context);
}

}  // namespace tvk::app
