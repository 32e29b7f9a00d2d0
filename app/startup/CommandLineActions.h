// What the command line asks of the shown window: 50 ms after the window
// appears, the options handed over to it are carried out one step after the
// other; some steps end the process.
#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace tvk::app {

class DrawingWindow;
class MainWindow;

// The command line as the steps see it: the parser and the window, with only
// the options handed over to the steps answering.
class CommandLineActions {
 public:
  CommandLineActions(const QCommandLineParser& parser, MainWindow* window);

  MainWindow* window() const { return window_; }
  // False for an option that is not handed over, whatever the command line says.
  bool isSet(const QString& option) const;
  // The last value given; empty for an option that is not handed over.
  QString value(const QString& option) const;
  QStringList positionalArguments() const;

 private:
  const QCommandLineParser& parser_;
  MainWindow* window_;
};

// Runs the steps in their fixed order; empty, or the German reason of the
// first step that cannot do what it was asked (the later steps do not run).
QString runCommandLineActions(const QCommandLineParser& parser, MainWindow* window);

// A number in an option's value: base 10, 0 for text that is not a number or
// lies outside the int range.
int commandLineNumber(const QString& text);

// The steps, each doing nothing when its option is absent.
// --command TYP opens a new feature of that type in the panel; "edit:N" opens
// the N-th feature that is not a sketch. An unknown type or a missing feature
// gives the German reason and opens nothing.
QString runCommandStep(const CommandLineActions& cli);

// --drawing: a drawing window on the document, dimensioned for a part and
// completed with --drawing-extras; with --drawing-export its PDF and
// inspection plan are written 1.5 s later and the process ends ("stop": no
// later step runs). An export without bodies ends at once with status 2.
struct DrawingStepResult {
  DrawingWindow* window = nullptr;
  bool stop = false;
};
DrawingStepResult runDrawingStep(const CommandLineActions& cli);
// Before any file opens: a box during an export run ends it as a failed export.
void prepareDrawingStep(const CommandLineActions& cli);
// The inspection plan's files are named after the PDF without its ".pdf" (in
// any letter case): base + "_Pruefplan.pdf" and base + "_Pruefplan.csv".
QString inspectionPlanBase(const QString& pdf);

// --cam FILE: opens the CAM panel, computes its example set-up and writes the
// G-code with the line "CAM: ok – <summary>" or "CAM: FEHLER – <reason>",
// plain text. The run ends there (status 0, 3; 2 without a body) unless it
// succeeded and --screenshot follows; true when it ended.
bool runCamStep(const CommandLineActions& cli);

// --screenshot: writes the window as a PNG once its 3D view has drawn, then
// ends the process; with a drawing window, that window once its views are exact.
void runScreenshotStep(const CommandLineActions& cli, DrawingWindow* drawing = nullptr);

// Writes the window as a PNG once its 3D view has drawn, then ends the process
// at once: status 0, or 3 with "Bildschirmfoto: FEHLER" when the file cannot be written.
void takeScreenshotAndExit(MainWindow* window, const QString& path);

}  // namespace tvk::app
