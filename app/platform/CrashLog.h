// The opt-in log of a run for diagnosing start-up and graphics problems:
// switched on by the environment variable TARVIK_CRASHLOG, silent otherwise.
// A run that dies leaves a crash note; the next start with the log turns it
// into a report and offers to share it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tvk::app::diagnostics {

// Keeps the previous run's log as "protokoll-vorher.txt", sends every Qt
// message into a fresh "protokoll.txt" in the data folder, prepares the crash
// note and logs the start lines. Needs the application's names; does nothing
// without the variable or when already on.
void initCrashLog();

// Writes "<letter> <message>" as a log line, then hands the message to the
// handler installed before.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Appends one line with the time of day to the log of this run.
void logLine(const QString& text);
// logLine while the log is on; nothing otherwise.
void log(const QString& text);

// While the log is on: remembers the running step for the crash note and logs
// "Schritt: <step>". Nothing otherwise.
void markStep(const char* step);
// The step a crash note would name now.
const char* currentStep();
// Called around every 3D frame; does nothing on this platform.
void markPainting(bool painting);

// The setting "glSafe" as it stood at the first call.
bool safeGraphicsMode();

// Called when the program starts with its window; nothing to do on this platform.
void guiStartHook();

// While the log is on and a crash note is left: writes "Tarvik-Absturzbericht.txt"
// into the scratch folder, deletes the notes, switches on the safe graphics
// mode after a crash in the 3D view and asks, modally, whether to share the report.
void reportPreviousCrash();

}  // namespace tvk::app::diagnostics
