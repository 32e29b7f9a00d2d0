// Running a macro file on a part without a window: the macro's messages on
// standard output, failures on standard error.
#include "app/automation/BatchConvert.h"
#include "app/automation/DocumentBodies.h"
#include "app/startup/Console.h"
#include "app/startup/WindowlessRuns.h"
#include "io/BoundedRead.h"
#include "io/Export.h"
#include "model/Document.h"
#include "model/macro/Macro.h"
#include "model/macro/MacroLimits.h"

#include <QFile>
#include <QFileInfo>

namespace tvk::app {

namespace {

model::MacroHost windowlessHost(model::Document& document, const QString& folder) {
  model::MacroHost host;
  host.exportFile = [&document](const QString& path, QString* error) {
    return io::exportShapes(path, visibleBodies(document), conversionOptions(), error);
  };
  host.save = [&document](const QString& path, QString* error) { return document.saveDocument(path, error); };
  host.open = [&document](const QString& path, QString* error) {
    if (!document.loadDocument(path, error)) return false;
    document.recompute();
    return true;
  };
  host.log = [](const QString& line) { printLine(line); };
  host.folder = folder;
  return host;
}

}  // namespace

int runMacroCommand(const QString& macroPath, const QString& partPath) {
  QFile file(macroPath);
  if (!file.open(QIODevice::ReadOnly)) {
    printError(QStringLiteral("Makro nicht lesbar: ") + macroPath);
    return 2;
  }
  model::Document document;
  if (!partPath.isEmpty()) {
    QString error;
    if (!document.loadDocument(partPath, &error)) {
      printError(QStringLiteral("Datei nicht lesbar: ") + error);
      return 2;
    }
  }
  document.recompute();
  model::MacroHost host = windowlessHost(document, QFileInfo(macroPath).absolutePath());
  QByteArray bytes;
  const io::BoundedRead read = io::readBounded(file, model::macrolimits::kMaxTextLength, bytes);
  QString error;
  int line = 0;
  if (read == io::BoundedRead::TooLarge) {
    error = model::macrolimits::tooLargeText();
    line = 1;
  } else if (read == io::BoundedRead::Failed) {
    printError(QStringLiteral("Makro nicht lesbar: ") + macroPath);
    return 2;
  } else if (model::runMacro(document, QString::fromUtf8(bytes), &host, &error, &line)) {
    return 0;
  }
  printError(QStringLiteral("Makro-Fehler in Zeile %1: %2").arg(QString::number(line), error));
  return 3;
}

}  // namespace tvk::app
