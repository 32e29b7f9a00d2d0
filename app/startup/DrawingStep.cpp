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
#include "model/Document.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <functional>

namespace tvk::app {

namespace {

void endDrawingExport(const QString& failure, int status = kOutputFailed) {
  printError(failure.isEmpty() ? QStringLiteral("Zeichnung: ok")
                               : QStringLiteral("Zeichnung: FEHLER – ") + failure);
  endCommandLineRun(failure.isEmpty() ? 0 : status);
}

// Empty when the PDF and both files of the inspection plan were written.
QString exportDrawing(DrawingWindow* drawing, const QString& pdf) {
  const QString base = inspectionPlanBase(pdf);
  QStringList failures;
  const auto write = [&failures](const QString& path, const std::function<bool(const QString&)>& writer) {
    errno = 0;
    if (!writer(path)) failures << notWrittenReason(path, errno);
  };
  write(pdf, [drawing](const QString& path) { return drawing->writeSheetsPdf(path); });
  for (const char* suffix : {"_Pruefplan.pdf", "_Pruefplan.csv"})
    write(base + QLatin1String(suffix),
          [drawing](const QString& path) { return drawing->writeInspectionPlan(path); });
  return failures.join(QStringLiteral("; "));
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
    endDrawingExport(exportDrawing(drawing, pdf));
  });
  result.stop = true;
  return result;
}

}  // namespace tvk::app
