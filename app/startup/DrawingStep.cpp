// --drawing, --drawing-extras and --drawing-export: a drawing window on the
// document, filled automatically, written as PDF with its inspection plan or
// photographed by the screenshot step.
#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/Console.h"
#include "app/startup/StepTiming.h"
#include "app/startup/UnattendedRun.h"
#include "io/AtomicFile.h"
#include "model/Document.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace tvk::app {

namespace {

void endDrawingExport(const QString& failure, int status = kOutputFailed, const QStringList& warnings = {}) {
  printError(failure.isEmpty() ? QStringLiteral("Zeichnung: ok")
                               : QStringLiteral("Zeichnung: FEHLER – ") + failure);
  for (const QString& warning : warnings) printError(QStringLiteral("Warnung: ") + warning);
  endCommandLineRun(failure.isEmpty() ? 0 : status);
}

// The drawing and its plan are one set: either all three files are this
// run's or they stay as they were, so that a plan never describes another
// drawing. Empty on success, else the cause.
QString exportDrawing(DrawingWindow* drawing, const QString& pdf) {
  const QString base = inspectionPlanBase(pdf);
  const std::vector<io::FileBytes> files = {
      {pdf, drawing->sheetsPdf()},
      {base + QStringLiteral("_Pruefplan.pdf"), drawing->inspectionPlanFile(false)},
      {base + QStringLiteral("_Pruefplan.csv"), drawing->inspectionPlanFile(true)},
  };
  for (const io::FileBytes& file : files)
    if (file.bytes.isEmpty())
      return QFileInfo(file.path).fileName() + QStringLiteral(" konnte nicht erzeugt werden");
  QString cause;
  return io::writeFilesAtomic(files, &cause) ? QString() : cause;
}

}  // namespace

QString inspectionPlanBase(const QString& pdf) {
  // Only the suffix goes: a name without ".pdf" keeps every character.
  const QLatin1String suffix(".pdf");
  return pdf.endsWith(suffix, Qt::CaseInsensitive) ? pdf.chopped(suffix.size()) : pdf;
}

void prepareDrawingStep(const CommandLineActions& cli) {
  // The export owes its one line: a box that would wait for a click (a file
  // that cannot be opened) answers it instead.
  if (cli.isSet(QStringLiteral("drawing")) && cli.isSet(QStringLiteral("drawing-export")))
    reportModalDialogsAs(QStringLiteral("Zeichnung: FEHLER"), kOutputFailed);
}

DrawingStepResult runDrawingStep(const CommandLineActions& cli) {
  DrawingStepResult result;
  if (!cli.isSet(QStringLiteral("drawing"))) return result;
  MainWindow* window = cli.window();
  const bool exporting = cli.isSet(QStringLiteral("drawing-export"));
  auto* drawing = qobject_cast<DrawingWindow*>(window->openDrawing());
  if (!drawing) {
    // Without bodies nothing would ever end an export run.
    if (exporting) {
      endDrawingExport(QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"), kMissingPrecondition);
      result.stop = true;
    }
    return result;
  }
  // Nobody watches: the automatic steps wait for exact views without a dialog.
  drawing->setQuietWaits(true);
  drawing->resize(window->size());
  drawing->runCommand([drawing, &cli] {
    if (drawing->controller()->document().components.empty()) drawing->autoDimension();
    if (cli.isSet(QStringLiteral("drawing-extras"))) drawing->autoDrawing();
  });
  result.window = drawing;
  if (!exporting) return result;
  const QString pdf = cli.value(QStringLiteral("drawing-export"));
  // Once the window is up; no fixed wait: the writers wait for the exact
  // projections of the views they write themselves.
  QTimer::singleShot(0, drawing, [drawing, pdf] {
    // A drawing of empty views is no drawing of the part.
    if (const QString refusal = drawing->viewRefusal(); !refusal.isEmpty()) return endDrawingExport(refusal);
    const QString cause = exportDrawing(drawing, pdf);
    // What the files do not show as the sheets mean it: written, yet not as meant.
    endDrawingExport(cause, kOutputFailed, cause.isEmpty() ? drawing->exportWarnings(true) : QStringList());
  });
  result.stop = true;
  return result;
}

}  // namespace tvk::app
