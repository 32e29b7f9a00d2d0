/*
 * Keeps the undo history as a list of whole JSON snapshots with a cursor, index_, on the current
 * one. An edit passes through apply(), which makes the change, then either rebuilds at once (live)
 * or goes through commitNow(), which records a snapshot before it rebuilds. recompute() is the
 * shared last stage: it builds the model, works out new warnings and changed ids, and then emits
 * `changed`. Undo, redo and revert load a snapshot through restore() and rebuild everything.
 * recomputing_ and committing_ guard against re-entry: edits that reach apply() during a build are
 * queued, and runDeferred() applies them afterwards.
 */
#include "app/shell/DocumentController.h"

#include "model/ComponentFolder.h"
#include "model/ProfileCarry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopedValueRollback>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

namespace tvk::app {

namespace {

const QString kOpenLabel = QStringLiteral("Öffnen");

// Compares the 3x4 matrices, rotation and scale in columns 1 to 3 and translation in column 4,
// without a tolerance. A placement that differs by rounding counts as moved.
bool sameLocation(const TopLoc_Location& a, const TopLoc_Location& b) {
  if (a.IsEqual(b)) return true;
  // Placements are made anew at each recompute: equal ones differ only as
  // objects.
  const gp_Trsf& ta = a.Transformation();
  const gp_Trsf& tb = b.Transformation();
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 4; ++col)
      if (ta.Value(row, col) != tb.Value(row, col)) return false;
  return true;
}

// The same shapes where they were: a recompute of hidden marks may still
// bring new geometry (a component's file changed on disk) or move a
// component.
bool sameBodies(const model::SharedMap<int, model::Body>& a, const model::SharedMap<int, model::Body>& b) {
  if (a.sharesWith(b)) return true;
  // The three-iterator std::equal below reads as many entries of b as a has, so the sizes must
  // match first.
  if (a.size() != b.size()) return false;
  return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
    // TShape is compared by identity, not by geometry: a body rebuilt to the same form counts as
    // new.
    const TopoDS_Shape& p = x.second.shape;
    const TopoDS_Shape& q = y.second.shape;
    return x.first == y.first && p.TShape() == q.TShape() && p.Orientation() == q.Orientation() &&
           sameLocation(p.Location(), q.Location());
  });
}

bool sameLook(const model::Appearance& a, const model::Appearance& b) {
  return a.material == b.material && a.r == b.r && a.g == b.g && a.b == b.b && a.density == b.density;
}

// Adds the keys whose value differs between the maps, or that only one holds.
template <class T, class Same>
void addChangedKeys(const std::map<int, T>& before, const std::map<int, T>& now, Same same,
                    std::vector<int>& keys) {
  auto b = before.begin();
  auto n = now.begin();
  // Walks both ordered maps in step, so the keys come out ascending. With keys 1, 3 before and 3,
  // 4 now, it adds 1, compares the values under 3, and adds 4. The end tests stand before the key
  // comparisons so that no end iterator is dereferenced.
  while (b != before.end() || n != now.end()) {
    if (n == now.end() || (b != before.end() && b->first < n->first)) {
      keys.push_back((b++)->first);
    } else if (b == before.end() || n->first < b->first) {
      keys.push_back((n++)->first);
    } else {
      if (!same(b->second, n->second)) keys.push_back(b->first);
      ++b;
      ++n;
    }
  }
}

}  // namespace

DocumentController::DocumentController(QObject* parent)
    : QObject(parent), document_(std::make_unique<model::Document>()) {
  // Gives the history its entry 0 at once, so that index_ is valid from here on. Nothing is
  // recomputed and no signal is emitted yet.
  resetHistory();
}

DocumentController::~DocumentController() = default;

QString DocumentController::title() const {
  if (!path_.isEmpty()) return QFileInfo(path_).completeBaseName();
  if (!document_->name.isEmpty()) return document_->name;
  return QStringLiteral("Unbenannt");
}

// Entry 0 is the state undo cannot go behind. It counts as saved, so the document starts
// unmodified.
void DocumentController::resetHistory() {
  history_.clear();
  history_.push_back({document_->toJson(), kOpenLabel});
  index_ = 0;
  savedIndex_ = 0;
  modified_ = false;
}

// Names follow the table's order, not the caller's: label "Bohrung" with Sketch | Features gives
// "Bohrung (Merkmale, Skizze)".
QString Edit::text() const {
  static const std::pair<int, const char*> names[] = {
      {Features, "Merkmale"},       {Rollback, "Zeitachse"},   {Appearance, "Aussehen"},
      {Visibility, "Sichtbarkeit"}, {Parameters, "Parameter"}, {Assembly, "Baugruppe"},
      {NamedViews, "Ansichten"},    {Drawings, "Zeichnungen"}, {Review, "Prüfung"},
      {Sketch, "Skizze"},           {Whole, "Dokument"},
  };
  QStringList parts;
  if (what == Everything) {
    parts << QStringLiteral("alles");
  } else {
    for (const auto& [bit, name] : names)
      if (what & bit) parts << QString::fromUtf8(name);
  }
  // Both values go into one arg() call, so a "%2" typed in a label is not taken for a placeholder.
  return QStringLiteral("%1 (%2)").arg(label.isEmpty() ? QStringLiteral("Vorschau") : label,
                                       parts.join(QStringLiteral(", ")));
}

void DocumentController::apply(const Edit& edit) {
  // Live edits without a change function need no queue, since the document already holds their
  // change: their bits are merged, 1 and 512 into 513, for one recompute. Others are copied into
  // the queue in the order they came.
  if (recomputing_) {
    // The progress dialog of long work lets queued calls through: the edit
    // waits for the recompute it would otherwise run inside.
    if (edit.label.isEmpty() && !edit.change)
      rebuildAgain_ |= edit.what;
    else
      deferredEdits_.push_back(edit);
    return;
  }
  if (edit.change) edit.change(*document_);
  // Profiles follow the regions of the sketches the edit changed, within
  // its own undo step. A live change is carried when it is committed, from
  // the state recorded before it.
  if (!edit.label.isEmpty() && index_ >= 0)
    model::carryProfiles(*document_, history_[std::size_t(index_)].snapshot);
  if (edit.label.isEmpty()) {
    recompute(edit.what);
    liveSinceStep_ = true;
  } else {
    // Listeners stay silent when commitNow() recorded nothing, be it an unchanged document or
    // stopped work.
    if (commitNow(edit.label, edit.what)) tellListeners(edit);
  }
  runDeferred();
}

void DocumentController::commit(const QString& label) {
  apply({Edit::Everything, label, {}});
}

void DocumentController::rebuild() {
  apply({Edit::Everything, {}, {}});
}

int DocumentController::addListener(Listener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  // Returns the number just stored, then steps on. Handles count up from 1 and are not reused, so
  // removing a listener twice does no harm.
  return nextListener_++;
}

void DocumentController::removeListener(int handle) {
  std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

void DocumentController::tellListeners(const Edit& edit) {
  // A listener may remove itself or add others while it is told.
  const auto listeners = listeners_;
  // The copy fixes who hears this edit: a listener added meanwhile starts with the next one, and
  // one removed meanwhile is still told of this one.
  for (const auto& [handle, listener] : listeners) listener(edit);
}

void DocumentController::recompute(int what) {
  QElapsedTimer clock;
  clock.start();
  {
    // The flag falls at the end of this block, before `changed` is emitted, so an edit applied by
    // a signal handler runs directly instead of being queued.
    const QScopedValueRollback<bool> running(recomputing_, true);
    const model::LongWorkScope answer(longWorkAnswers_ ? longWorkAnswers_() : model::LongWorkAnswer{});
    document_->recompute();
  }
  // Nanoseconds to milliseconds: 2500000 becomes 2.5. The time the views spend on `changed` is not
  // in it.
  rebuildMs_ = double(clock.nsecsElapsed()) / 1e6;
  // Both notes come before the signal, because its handlers may ask for changedIds() and
  // takeNewWarnings().
  noteWarnings();
  noteChangedIds(what);
  Q_EMIT changed(what);
}

void DocumentController::noteChangedIds(int what) {
  const model::Document& doc = *document_;
  changedIds_.clear();
  // Any bit besides Visibility (8) and Appearance (4) rules the id list out: 12 passes, 9 does not
  // because of its Features bit.
  idsKnown_ = !(what & ~(Edit::Visibility | Edit::Appearance)) &&
              sameBodies(lastBodies_, std::as_const(doc.finalState).bodies);
  if (idsKnown_) {
    addChangedKeys(lastHidden_, doc.hidden, std::equal_to<bool>(), changedIds_);
    addChangedKeys(lastLooks_, doc.appearances, sameLook, changedIds_);
    // An id changed in both maps is listed twice, and std::unique removes neighbours only. Hidden
    // 2, 5 and looks 2 give 2, 5, 2, sorted 2, 2, 5, and in the end 2, 5.
    std::sort(changedIds_.begin(), changedIds_.end());
    changedIds_.erase(std::unique(changedIds_.begin(), changedIds_.end()), changedIds_.end());
  }
  // Taken over even when no ids are known, so that the next comparison is with this recompute and
  // not an older one.
  lastBodies_ = doc.finalState.bodies;
  lastHidden_ = doc.hidden;
  lastLooks_ = doc.appearances;
}

void DocumentController::runDeferred() {
  // An apply() made by a signal handler inside a commit leaves the queue alone; the outer apply()
  // drains it once its commit has returned.
  if (committing_) return;
  // Taken and cleared in one step before the recompute, so that bits asked for while it runs are
  // not wiped afterwards.
  if (const int what = std::exchange(rebuildAgain_, 0); what && deferredEdits_.empty()) {
    recompute(what);
    liveSinceStep_ = true;
  }
  while (!deferredEdits_.empty()) {
    // Copied and removed before it is applied: apply() ends in runDeferred() again, which would
    // otherwise find the same edit at the front.
    const Edit edit = deferredEdits_.front();
    deferredEdits_.erase(deferredEdits_.begin());
    apply(edit);
  }
}

void DocumentController::noteWarnings() {
  QSet<QString> now;
  QStringList fresh;
  for (const auto& feature : document_->features) {
    if (feature->warning.isEmpty()) continue;
    const QString text = feature->name + QStringLiteral(": ") + feature->warning;
    now.insert(text);
    // New means absent at the recompute before, live ones included. The feature's name is part of
    // the text, so the same warning under a new name counts as new.
    if (committing_ && !warnings_.contains(text)) fresh << text;
  }
  warnings_ = std::move(now);
  // commitNow() sets the notice just before it rebuilds the old state, so it comes out with that
  // same commit, and once.
  if (committing_ && !notice_.isEmpty()) fresh.prepend(std::exchange(notice_, {}));
  // Replaces the list: warnings not fetched before the next commit's recompute are dropped.
  if (committing_) newWarnings_ = std::move(fresh);
}

QStringList DocumentController::takeNewWarnings() {
  return std::exchange(newWarnings_, {});
}

void DocumentController::newDocument() {
  // Destroys the document before it; references obtained from document() must not be used past
  // this point.
  document_ = std::make_unique<model::Document>();
  path_.clear();
  resetHistory();
  recompute(Edit::Everything);
  Q_EMIT structureChanged();
  Q_EMIT titleChanged();
  tellListeners({Edit::Everything, QStringLiteral("Neu"), {}});
  Q_EMIT replaced();
}

bool DocumentController::openFile(const QString& path, QString* error) {
  // Loaded into an object of its own, so a failed read leaves the open document and its history
  // untouched.
  auto loaded = std::make_unique<model::Document>();
  if (!loaded->loadDocument(path, error)) return false;
  replaceDocument(std::move(loaded), path);
  return true;
}

void DocumentController::openDocument(std::unique_ptr<model::Document> document) {
  replaceDocument(std::move(document), QString());
}

void DocumentController::replaceDocument(std::unique_ptr<model::Document> document, const QString& path) {
  document_ = std::move(document);
  path_ = path;
  resetHistory();
  recompute(Edit::Everything);
  Q_EMIT structureChanged();
  Q_EMIT titleChanged();
  tellListeners({Edit::Everything, kOpenLabel, {}});
  Q_EMIT replaced();
}

bool DocumentController::saveFile(const QString& path, QString* error) {
  Q_EMIT aboutToRecord();
  if (!document_->saveDocument(path, error)) return false;
  path_ = path;
  // Marks the history position that matches the file. Saved at 3, an undo to 2 shows the document
  // as modified, and a redo to 3 as unmodified again.
  savedIndex_ = index_;
  modified_ = false;
  Q_EMIT titleChanged();
  return true;
}

bool DocumentController::saveFileAs(const QString& path, QString* error) {
  // Read before moveToFolder() changes it: the snapshots need the old folder to rewrite their
  // paths, and a failed save puts it back.
  const QString from = document_->folder;
  const QString to = QFileInfo(path).absolutePath();
  const std::vector<model::Component> components = document_->components;
  const std::vector<UndoEntry> history = history_;
  model::moveToFolder(*document_, to);
  for (UndoEntry& entry : history_) model::moveComponentPaths(entry.snapshot, from, to);
  if (saveFile(path, error)) return true;
  // The file on disk still names the components from the old folder; so must
  // the next save.
  document_->components = components;
  document_->folder = from;
  history_ = history;
  return false;
}

bool DocumentController::revokeRelease(const QString& label) {
  model::ApprovalRecord approval = document_->approval;
  if (approval.value(QStringLiteral("status")).toString() != QLatin1String("released")) return false;
  // Comments and the approval itself keep a release; 3D annotations are
  // product definition (dimensions, tolerances, roughness), so they take it back.
  const bool review =
      label.startsWith(QLatin1String("Anmerkung")) && !label.startsWith(QLatin1String("Anmerkung PMI"));
  // "Freigabe erteilt" and "Anmerkung 3" keep the release, "Anmerkung PMI 3" and "Bohrung" revoke
  // it. Labels are thus part of the logic, and rewording one can change what it does to a release.
  if (label.startsWith(QLatin1String("Freigabe")) || review) return false;
  const QString revision = approval.value(QStringLiteral("revision")).toString();
  approval.insert(QStringLiteral("status"), QStringLiteral("draft"));
  QJsonArray history = approval.value(QStringLiteral("history")).toArray();
  history.append(model::ApprovalHistoryEntry{
      {QStringLiteral("rev"), revision},
      {QStringLiteral("date"), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))},
      {QStringLiteral("by"), qEnvironmentVariable("USER")},
      {QStringLiteral("status"), QStringLiteral("draft")},
      {QStringLiteral("note"), QString(QStringLiteral("Geändert nach Freigabe: ") + label)},
  });
  // toArray() gave a copy, so the extended list has to be put back into the record.
  approval.insert(QStringLiteral("history"), history);
  document_->approval = approval;
  // Emitted before commitNow() records the step: handlers still see the history as it was.
  Q_EMIT releaseRevoked(revision);
  return true;
}

bool DocumentController::commitNow(const QString& label, int what) {
  const QScopedValueRollback<bool> committing(committing_, true);
  Q_EMIT aboutToRecord();
  QJsonObject snapshot = document_->toJson();
  if (index_ >= 0 && snapshot == history_[std::size_t(index_)].snapshot) {
    // The build of that step is still the current one unless a live result
    // came after it; without a recompute the views hear that nothing changed.
    if (std::exchange(liveSinceStep_, false))
      recompute(what);
    else
      Q_EMIT changed(0);
    return false;
  }
  liveSinceStep_ = false;
  // Kept until the rebuild is through (the history's states share their data).
  const std::vector<UndoEntry> historyBefore = history_;
  const int indexBefore = index_;
  const int savedBefore = savedIndex_;
  const bool modifiedBefore = modified_;
  // The revocation changed the document, so the snapshot is taken again. The draft status thus
  // belongs to the same undo step as the edit that caused it.
  if (revokeRelease(label)) snapshot = document_->toJson();
  // Drops the states that could still be redone: with five entries and index_ 2, entries 3 and 4
  // go and the new one becomes 3. A saved state among them can no longer be reached, hence -1
  // below.
  history_.erase(history_.begin() + index_ + 1, history_.end());
  if (savedIndex_ > index_) savedIndex_ = -1;
  history_.push_back({std::move(snapshot), label});
  if (int(history_.size()) > kMaxHistory) {
    // Every position moves down by one: a saved index of 5 becomes 4, and 0 becomes -1 because its
    // entry is the one dropped.
    history_.erase(history_.begin());
    // A negative position stays negative: no entry is the saved one.
    savedIndex_ = savedIndex_ >= 0 ? savedIndex_ - 1 : -1;
  }
  index_ = int(history_.size()) - 1;
  modified_ = index_ != savedIndex_;
  // A stop shows as a change of this count across the recompute, so it has to be read before it.
  const std::uint64_t stops = model::longWorkStops();
  recompute(what);
  if (model::longWorkStops() != stops) {
    // The user stopped the work the edit started: the edit is not taken.
    history_ = historyBefore;
    // The history goes back before the second recompute, so that its signal handlers see the old
    // position.
    index_ = indexBefore;
    savedIndex_ = savedBefore;
    modified_ = modifiedBefore;
    // An edit has no inverse, so the last step is loaded whole; live changes made since that step
    // go with it.
    document_->fromJson(history_[std::size_t(index_)].snapshot);
    notice_ = QStringLiteral("Abgebrochen – die Änderung wurde nicht übernommen");
    recompute(Edit::Everything);
    Q_EMIT structureChanged();
    Q_EMIT titleChanged();
    return false;
  }
  Q_EMIT structureChanged();
  Q_EMIT titleChanged();
  return true;
}

// An index out of range is ignored. The entries stay, so redo remains possible. Listeners are not
// told here: undo() and redo() do that themselves, and revert() goes unheard.
void DocumentController::restore(int i) {
  if (i < 0 || i >= entryCount()) return;
  document_->fromJson(history_[std::size_t(i)].snapshot);
  index_ = i;
  modified_ = index_ != savedIndex_;
  liveSinceStep_ = false;
  recompute(Edit::Everything);
  Q_EMIT structureChanged();
  Q_EMIT titleChanged();
}

void DocumentController::revert() {
  restore(index_);
}

void DocumentController::undo() {
  if (index_ <= 0) return;
  // The label belongs to the entry being left, so it is read before restore() moves index_. At
  // index 2 labelled "Bohrung", listeners hear "Rückgängig: Bohrung" and state 1 is loaded.
  const QString label = QStringLiteral("Rückgängig: ") + undoLabel();
  restore(index_ - 1);
  tellListeners({Edit::Everything, label, {}});
}

void DocumentController::redo() {
  if (!canRedo()) return;
  const QString label = QStringLiteral("Wiederholen: ") + redoLabel();
  restore(index_ + 1);
  tellListeners({Edit::Everything, label, {}});
}

QString DocumentController::undoLabel() const {
  // Entry 0 was not made by an edit, so its label is not offered for undo.
  return index_ >= 1 ? history_[std::size_t(index_)].label : QString();
}

QString DocumentController::redoLabel() const {
  return canRedo() ? history_[std::size_t(index_ + 1)].label : QString();
}

}  // namespace tvk::app
