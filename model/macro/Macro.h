// The macro language: small text programs that set parameters, add features,
// recompute, apply variants, export, save and open files on one document, with
// counted loops and loops over the variants. German and English keywords.
// Everything that touches files or the screen goes through the caller's host.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tvk::model {

class Document;
struct Feature;

// Callbacks of the caller; every member may be empty.
struct MacroHost {
  // Writes the document's bodies in the format given by the path's suffix.
  std::function<bool(const QString& path, QString* message)> exportFile;
  // Writes the document as a native part file.
  std::function<bool(const QString& path, QString* message)> save;
  // Opens or loads a file; the following statements act on what it opened.
  std::function<bool(const QString& path, QString* message)> open;
  std::function<void(const QString& line)> log;
  QString folder;  // base of relative file names (the macro file's folder); may be empty
  // The document the statements after a successful open act on, for hosts
  // whose open puts another document object in place of the one the run
  // was given (and destroys that one). Empty: the run keeps its document.
  std::function<Document*()> currentDocument;
};

// The state of one run.
struct MacroRun {
  Document* document = nullptr;  // not owned
  MacroHost* host = nullptr;     // not owned, never null while running
  QStringList lines;
  QString error;      // empty until a statement fails
  int errorLine = 0;  // 1-based; 0 until a statement fails

  // What the run has spent so far; macro texts come from outside, so every
  // kind of repetition is bounded (see MacroLimits.h).
  long long passes = 0;      // loop passes of all loops together
  long long characters = 0;  // characters of all lines prepared so far
  int depth = 0;             // loops currently running inside each other
  int featuresAdded = 0;
  int parametersAdded = 0;
};

// Runs the text line by line. On failure writes the message and the 1-based
// line to the pointers that are given; on success writes neither. The
// document keeps every change made before a failing statement.
bool runMacro(Document& doc, const QString& text, MacroHost* host, QString* message, int* line);

// Runs lines [from, to) (0-based) of the run; false at the first failing
// statement, with its message and line stored in the run.
bool executeMacroLines(MacroRun& run, int from, int to);

// Lower case, then ä→ae, ö→oe, ü→ue, ß→ss; nothing trimmed.
QString normalizeMacroKeyword(QString text);

// Sets the expression of the first parameter of exactly that name, or appends
// a new one (unit "mm", comment "Makro"). Does not recompute.
void setMacroParameter(MacroRun& run, const QString& name, const QString& expression);

// A relative name joined to the host's folder when it has one; anything else
// unchanged.
QString resolveMacroPath(MacroRun& run, const QString& name);

// Replaces every {expression} that has a value by the value with up to three
// decimals and a decimal comma; the others stay as they are.
QString expandPlaceholders(MacroRun& run, const QString& text);

// "feature <type> json='<parameters as compact JSON>'", the line the recorder
// writes for a feature.
QString macroFeatureLine(const Feature& feature);

// The macro a new macro editor starts with.
QString macroExample();

// The features whose last build failed, each as „name“: message, joined by
// "; "; empty when none did.
QString failingFeatures(const Document& doc);

// The last line of the log of a run that no statement stopped but that left
// features of the document failing: a warning that counts them and names
// each with its message. Empty when no feature fails.
QString failingFeaturesWarning(const Document& doc);

}  // namespace tvk::model
