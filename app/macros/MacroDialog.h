// The macro editor beside the main window: macros are written, loaded,
// saved, recorded from the features the user adds in the window, and run on
// the window's document with their output in a log below the editor.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace tvk::model {
class Document;
}

namespace tvk::app {

class WindowContext;

class MacroDialog : public TvkDialog {
  Q_OBJECT

 public:
  // The editor starts with the macro run last ("macro/last"), else the example.
  MacroDialog(WindowContext* context, QWidget* parent);
  ~MacroDialog() override;

  // Runs the script on the document of the window and commits what it
  // changed as the one undo step "Makro", also after a failure. Relative file
  // names resolve against folder; a write outside it asks the user once per
  // run. An open replaces the document and the run goes on with the new one.
  // On failure *error (when given) is "Zeile <n>: <message>".
  static bool run(WindowContext* context, const QString& script, const QString& folder,
                  const std::function<void(const QString&)>& log, QString* error);

  // "Ausführen": runs the editor's text with its output in the log.
  void runEditor();
  // "● Aufzeichnen" and "■ Aufzeichnung beenden".
  void toggleRecording();
  void load();
  void save();

  QPlainTextEdit* editor() const { return editor_; }
  QPlainTextEdit* log() const { return log_; }
  QPushButton* recordButton() const { return recordButton_; }
  const QString& filePath() const { return filePath_; }
  bool recording() const { return recording_; }

 private:
  // Where relative names of a run resolve: the macro file's folder, else the
  // last folder of the file dialogs.
  QString macroFolder() const;
  void appendLog(const QString& line);

  WindowContext* context_;
  QPlainTextEdit* editor_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QString filePath_;
  bool recording_ = false;
  int recordingStart_ = 0;
  QPushButton* recordButton_ = nullptr;
};

// The recorder's lines for the document: every parameter whose name reads
// back through the parameter statement, then every feature from index start
// on that is no sketch. *skipped (when given) counts the parameters left out.
QStringList recordedMacroLines(const model::Document& document, int start, int* skipped = nullptr);

}  // namespace tvk::app
