// Runs that wait for nobody: a start that cannot show its window ends with one
// German line, and a run the command line drives to its end (a picture, a
// document, a video) answers what would wait for a click on standard error.
#pragma once

#include <functional>
#include <optional>

#include <QString>

class QApplication;
class QCommandLineParser;

namespace tvk::app {

// Exit status of a command-line action whose precondition is missing.
constexpr int kMissingPrecondition = 2;

// Before the application object exists: the window and its 3D view need an X
// display. When the run would show the window without one, prints why and
// gives the exit status (1); empty otherwise.
std::optional<int> refuseWindowWithoutDisplay(int argc, char** argv);

// While an object lives, a display that the windowing platform cannot reach
// ends the process with the German line and status 1 instead of an abort,
// after calling beforeEnd; Qt's own reports of that time are passed on when
// it ends normally.
class DisplayConnectionWatch {
 public:
  explicit DisplayConnectionWatch(std::function<void()> beforeEnd);
  ~DisplayConnectionWatch();
  DisplayConnectionWatch(const DisplayConnectionWatch&) = delete;
  DisplayConnectionWatch& operator=(const DisplayConnectionWatch&) = delete;
};

// True when a command-line action ends the process by itself.
bool runEndsByItself(const QCommandLineParser& parser);

// From now on a modal dialog that opens prints its texts on standard error
// as one line "Fehler: …" and ends the process with status 2 (a missing
// precondition of the command-line actions), as the actions end: at once.
void answerModalDialogsOnStandardError(QApplication& app);

// For a run that owes one result line: a modal dialog then prints that line
// with the dialog's texts after " – ", and ends the process with the status.
void reportModalDialogsAs(const QString& resultLine, int status);

}  // namespace tvk::app
