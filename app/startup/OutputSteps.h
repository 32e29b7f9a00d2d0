// The command-line steps after the drawing: an example study, an analysis
// picture, assembly instructions, the cantilever's topology optimisation,
// review data, a turntable video, a rendered picture and the automatic
// update check. A step that returns true has armed its timer and stopped the
// run: no later step runs, and the process ends in that timer.
#pragma once

#include <QString>

namespace tvk::app {

class CommandLineActions;

// --simulate KIND:DATEI: the first colon separates the two; without a colon
// the file is empty.
struct SimulationSpec {
  QString kind;
  QString file;
};
SimulationSpec parseSimulationSpec(const QString& value);

// --analysis ART[@VERGLEICH]:BILD: the last colon separates the picture,
// unless it is the picture's drive ("C:\", "d:/"); without a separator both
// are the whole value. An unknown kind gives mode 0 (wall thickness).
struct AnalysisSpec {
  QString kind;
  QString compareFile;
  QString image;
  int mode = 0;
};
AnalysisSpec parseAnalysisSpec(const QString& value);

// --render MODUS:BREITExHÖHE:DATEI: the file is every part from the third on,
// colons included; numbers that cannot be read are 0.
struct RenderSpec {
  int mode = 0;
  int width = 0;
  int height = 0;
  QString file;
};
RenderSpec parseRenderSpec(const QString& value);

// Before any file opens: a box during a run that owes its result line ends
// it with that line as a failed output.
void prepareOutputSteps(const CommandLineActions& cli);

bool runSimulationStep(const CommandLineActions& cli);
bool runAnalysisStep(const CommandLineActions& cli);
bool runInstructionsStep(const CommandLineActions& cli);
// Synchronous: the optimisation blocks the window until it returns. Its line
// is printed in any case; without a later step that makes a picture
// (--cam, --turntable, --render, --screenshot) the run ends there, status 0
// or 3, and the step returns true.
bool runTopologyDemoStep(const CommandLineActions& cli);
// Seam for tests: the cantilever's cells along its length (0: the demo's own).
void setTopologyDemoResolution(int resolution);
// Without a body: "Anmerkungen: FEHLER – …", status 2, and true.
bool runDocExtrasStep(const CommandLineActions& cli);
// True when a step after the review data will make the run's picture and end it.
bool laterStepMakesPicture(const CommandLineActions& cli);
bool runTurntableStep(const CommandLineActions& cli);
bool runRenderStep(const CommandLineActions& cli);
// Without --render and --screenshot: the automatic update check 5 s later,
// where the platform has an updater.
void runUpdateCheckStep(const CommandLineActions& cli);

}  // namespace tvk::app
