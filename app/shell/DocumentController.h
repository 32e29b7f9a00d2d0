// Owner of the open document and of everything the user interface needs to
// know about it beyond its content: file, modified flag, the time of the last
// recompute and the undo history. Every change of the window reaches the
// document as an Edit through apply(): one undo step with a German label, one
// recompute, one `changed` naming what changed, and then the listeners (the
// macro recorder, the release revocation) hear it. GUI thread only; signal
// handlers and listeners run inside the applying call and see the history
// already updated.
#pragma once

#include "model/Document.h"
#include "model/LongWork.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tvk::app {

// One change of the document: what it changes and its undo label.
struct Edit {
  // What an edit changes, for those that redo only what it touches.
  enum What : int {
    Features = 1,  // parameters of features; features added, removed, renamed, suppressed
    Rollback = 2,
    Appearance = 4,   // material and colour of bodies
    Visibility = 8,   // hidden bodies, elements and components
    Parameters = 16,  // the parameters table
    Assembly = 32,    // components, mates, fixing
    NamedViews = 64,
    Drawings = 128,  // drawing sheets and views
    Review = 256,    // approval and review records
    Sketch = 512,    // a sketch's content
    Whole = 1024,    // another document: new, opened, an example, undo and redo
    Everything = 2047,
  };
  int what = Everything;
  // The undo step's label; empty for a live change (the preview while a value
  // is typed), recomputed without an undo step.
  QString label;
  // Makes the change; empty when the caller made it in place before.
  std::function<void(model::Document&)> change;

  // "<label> (<what>)" in German, as a log shows it.
  QString text() const;
};

class DocumentController : public QObject {
  Q_OBJECT

 public:
  // Hears an applied edit once its recompute is through.
  using Listener = std::function<void(const Edit&)>;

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
  // Replaces the document by one read from a file of another program (an
  // assembly of another CAD program): opened, not edited, so unmodified and
  // without an undo step, and without a path, so that saving asks for one.
  void openDocument(std::unique_ptr<model::Document> document);
  // Writes the document atomically; saving is no undo step.
  bool saveFile(const QString& path, QString* error = nullptr);
  // Save-as: first makes the file's folder the document's, rewriting the
  // component paths of the document and of every undo state relative to it,
  // so that each state, undone or redone later, still finds its components.
  // On failure the paths, the folder and the history stay as they were.
  bool saveFileAs(const QString& path, QString* error = nullptr);

  // Makes the edit's change, records the document under its label as one undo
  // step, recomputes once and emits `changed` with what it changed. A document
  // unchanged since the last undo step and already built is neither recorded
  // nor recomputed. An edit without a label is a live result: recomputed, no
  // undo step, and not heard by the listeners. An edit of a released document
  // sets it back to draft with a note in its approval history, unless the
  // label begins with "Freigabe" or "Anmerkung" (the approval and the review
  // comments) but not with "Anmerkung PMI" (3D annotations define the
  // product). Asked while a recompute runs, it is applied once it is over.
  void apply(const Edit& edit);
  // apply() of an edit made in place whose extent the caller does not name.
  void commit(const QString& label);
  // apply() of a live result of a change made in place.
  void rebuild();
  // Every labelled edit, opened or new document, undo and redo; the handle
  // removes it again.
  int addListener(Listener listener);
  void removeListener(int handle);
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

  // During `changed` of an edit that changed hidden marks or appearances
  // alone: the ids whose mark or appearance it changed, ascending, the
  // bodies of the build state being the very ones of the recompute before
  // (same shapes where they were). Null when it changed more, so that the
  // views look at every body.
  const std::vector<int>* changedIds() const { return idsKnown_ ? &changedIds_ : nullptr; }

  // The warnings ("<feature>: <text>") a commit brought up that the state
  // before it did not show; handed out once, for the window to show.
  QStringList takeNewWarnings();

 Q_SIGNALS:
  // Once per recompute, with the Edit::What bits of what changed.
  void changed(int what);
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
  void replaceDocument(std::unique_ptr<model::Document> document, const QString& path);
  // Sets the document back to draft and notes why; false when it was not released.
  bool revokeRelease(const QString& label);
  // After a recompute: what the features warn of now, and (for a commit)
  // which of it is new.
  void noteWarnings();
  // After a recompute: what changedIds names, and the state it compares
  // the next recompute with.
  void noteChangedIds(int what);
  // Timed recompute, then changed(what).
  void recompute(int what);
  // False when nothing was recorded (unchanged, or the user stopped it).
  bool commitNow(const QString& label, int what);
  void tellListeners(const Edit& edit);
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
  // What live edits asked while a recompute ran, recomputed once it is over.
  int rebuildAgain_ = 0;
  std::vector<Edit> deferredEdits_;
  // Whether a live result was built since the last undo step was recorded or
  // restored: the build may then differ from that step.
  bool liveSinceStep_ = false;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
  // The bodies, hidden marks and appearances as the last `changed` left
  // them.
  model::SharedMap<int, model::Body> lastBodies_;
  std::map<int, bool> lastHidden_;
  std::map<int, model::Appearance> lastLooks_;
  std::vector<int> changedIds_;
  bool idsKnown_ = false;
};

}  // namespace tvk::app
