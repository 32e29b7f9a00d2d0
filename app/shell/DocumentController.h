// Owner of the open document and of everything the user interface needs to
// know about it beyond its content: file, modified flag, the time of the last
// recompute and the undo history. Every edit ends in commit(label): one undo
// step with a German label. GUI thread only; signal handlers run inside the
// emitting call and see the history already updated.
#pragma once

#include "model/Document.h"
#include "model/LongWork.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tvk::app {

class DocumentController : public QObject {
  Q_OBJECT

 public:
  // One state of the document: what the native file would hold, and the edit
  // that led to it (shown as "Rückgängig: <label>").
  struct UndoEntry {
    QJsonObject snapshot;
    QString label;
  };

  // The history keeps at most this many states, dropping the oldest.
  static constexpr int kMaxHistory = 200;

  explicit DocumentController(QObject* parent = nullptr);
  ~DocumentController() override;

  model::Document& document() const { return *document_; }
  // Whether the last recompute left a body.
  bool modelHasBody() const { return !document_->finalState.bodies.empty(); }
  const QString& path() const { return path_; }
  bool modified() const { return modified_; }
  double rebuildMs() const { return rebuildMs_; }
  int index() const { return index_; }
  int savedIndex() const { return savedIndex_; }
  int entryCount() const { return int(history_.size()); }
  const UndoEntry& entry(int i) const { return history_.at(std::size_t(i)); }
  bool canUndo() const { return index_ > 0; }
  bool canRedo() const { return index_ + 1 < entryCount(); }

  // The file's name without folder and last suffix, else the model name, else "Unbenannt".
  QString title() const;

  void newDocument();
  // Replaces the document by the file's; on failure nothing changes and the
  // reason is in *error.
  bool openFile(const QString& path, QString* error = nullptr);
  // Writes the document atomically; saving is no undo step.
  bool saveFile(const QString& path, QString* error = nullptr);
  // Save-as: first makes the file's folder the document's, rewriting the
  // component paths of the document and of every undo state relative to it,
  // so that each state, undone or redone later, still finds its components.
  // On failure the paths, the folder and the history stay as they were.
  bool saveFileAs(const QString& path, QString* error = nullptr);

  // Records the document as it is now under the label. An unchanged document
  // only rebuilds. An edit of a released document sets it back to draft with a
  // note in its approval history, unless the label begins with "Freigabe" or
  // "Anmerkung" (the approval and review tools themselves).
  void commit(const QString& label);
  // Timed recompute, then changed: a live result without an undo step.
  void rebuild();
  // Throws away the edits since the last commit.
  void revert();
  void restore(int i);
  void undo();
  void redo();
  QString undoLabel() const;
  QString redoLabel() const;
  // Makes, for each rebuild, the answer that long work inside it asks
  // whether to go on (the window's progress dialog); it lives as long as
  // that rebuild. Work the user stops inside a commit takes the edit back.
  void setLongWorkAnswers(std::function<model::LongWorkAnswer()> make) { longWorkAnswers_ = std::move(make); }

  // The warnings ("<feature>: <text>") a commit brought up that the state
  // before it did not show; handed out once, for the window to show.
  QStringList takeNewWarnings();

 Q_SIGNALS:
  void changed();
  void structureChanged();
  void titleChanged();
  void releaseRevoked(const QString& revision);
  // Another document took the open one's place (new, open, an example):
  // nothing said of the one before holds any more.
  void replaced();
  // Before a state is recorded (commit, save, save as): a tool that changed
  // the document only for a while puts it back, so that its change reaches
  // neither an undo entry nor a file.
  void aboutToRecord();

 private:
  void resetHistory();
  // Sets the document back to draft and notes why; false when it was not released.
  bool revokeRelease(const QString& label);
  // After a recompute: what the features warn of now, and (for a commit)
  // which of it is new.
  void noteWarnings();
  void commitNow(const QString& label);
  // What was asked while a recompute ran (the progress dialog of long work
  // lets queued calls through), done once it is over.
  void runDeferred();

  std::unique_ptr<model::Document> document_;
  std::vector<UndoEntry> history_;
  int index_ = -1;
  int savedIndex_ = -1;
  QString path_;
  bool modified_ = false;
  double rebuildMs_ = 0;
  bool committing_ = false;
  QSet<QString> warnings_;
  QStringList newWarnings_;
  // Shown first among the next commit's warnings.
  QString notice_;
  std::function<model::LongWorkAnswer()> longWorkAnswers_;
  bool recomputing_ = false;
  bool rebuildAgain_ = false;
  QStringList deferredCommits_;
};

}  // namespace tvk::app
