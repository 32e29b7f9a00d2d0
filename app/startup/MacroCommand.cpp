// Running a macro file on a part without a window: the macro's messages on
// standard output, failures on standard error.
#include "app/automation/BatchConvert.h"
#include "app/automation/DocumentBodies.h"
#include "app/automation/ExampleModels.h"
#include "app/automation/ImportFeature.h"
#include "app/startup/Console.h"
#include "app/startup/WindowlessRuns.h"
#include "io/BoundedRead.h"
#include "io/Export.h"
#include "io/Import.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "model/macro/Macro.h"
#include "model/macro/MacroLimits.h"

#include <QFile>
#include <QFileInfo>

namespace tvk::app {

namespace {

model::MacroHost windowlessHost(model::Document& document, const QString& folder) {
  model::MacroHost host;
  // A part whose features fail still exports what was built; the run says
  // so on standard error, as the window says it in its toast.
  host.exportFile = [&document](const QString& path, QString* error) {
    const QList<io::ExportBody> bodies = visibleBodies(document);
    if (!io::exportShapes(path, bodies, conversionOptions(), error)) return false;
    const QString failing = model::failingFeatures(document);
    if (!failing.isEmpty()) {
      QStringList names;
      for (const io::ExportBody& body : bodies) names.append(body.name);
      printError(QStringLiteral("Warnung: %1 mit Features mit Fehlern exportiert (%2); geschrieben: %3")
                     .arg(QFileInfo(path).fileName(), failing, names.join(QStringLiteral(", "))));
    }
    return true;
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

// What the macro works on: a part or assembly file, a foreign file imported
// as the window imports it, an example model, or an empty part. False, with
// the reason, when the input cannot be had.
bool loadInput(model::Document& document, const QString& partPath, const QString& demo, QString* error) {
  if (!demo.isEmpty()) {
    if (!partPath.isEmpty()) {
      *error = QStringLiteral("Fehler: --demo und eine Datei lassen sich nicht zugleich laden");
      return false;
    }
    if (!fillExample(document, demo, [&] { document.recompute(); })) {
      *error = QStringLiteral("Fehler: Beispielmodell „%1“ gibt es nicht (%2)")
                   .arg(demo, exampleKeys().join(QStringLiteral(", ")));
      return false;
    }
    return true;
  }
  if (partPath.isEmpty()) return true;
  const QString suffix = QFileInfo(partPath).suffix().toLower();
  if (suffix != QLatin1String("tvpart") && suffix != QLatin1String("tvasm") && io::isImportable(partPath)) {
    const io::ImportResult imported = io::importShapes(partPath);
    if (!imported.ok) {
      *error = QStringLiteral("Datei nicht lesbar: ") + imported.error;
      return false;
    }
    const QFileInfo file(partPath);
    document.addFeature(QStringLiteral("import"), importFeatureParams(imported.bodies, file.fileName()), -1)
        ->name = file.completeBaseName();
    return true;
  }
  QString cause;
  if (document.loadDocument(partPath, &cause)) return true;
  *error = QStringLiteral("Datei nicht lesbar: ") + cause;
  return false;
}

}  // namespace

int runMacroCommand(const QString& macroPath, const QString& partPath, const QString& demo) {
  QFile file(macroPath);
  if (!file.open(QIODevice::ReadOnly)) {
    printError(QStringLiteral("Makro nicht lesbar: ") + macroPath);
    return 2;
  }
  model::Document document;
  QString inputError;
  if (!loadInput(document, partPath, demo, &inputError)) {
    printError(inputError);
    return 2;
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
    // Success prints no end line; features the run left failing are named.
    if (const QString warning = model::failingFeaturesWarning(document); !warning.isEmpty())
      printLine(warning);
    return 0;
  }
  printError(QStringLiteral("Makro-Fehler in Zeile %1: %2").arg(QString::number(line), error));
  return 3;
}

}  // namespace tvk::app
