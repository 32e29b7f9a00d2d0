// The document controller: undo history of whole-document snapshots, the
// modified flag against the saved state, taking back a release on edits, and
// opening and saving files with the signals each step sends.
#include "app/shell/DocumentController.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::DocumentController;

// Records the controller's signals in the order they arrive.
class SignalLog {
 public:
  // The connections capture this and name no context object, so they last as long as the
  // controller. A log must stay where it was built, and the controller must send nothing once the
  // log is gone.
  explicit SignalLog(DocumentController& c) {
    QObject::connect(&c, &DocumentController::changed, [this] { names << QStringLiteral("changed"); });
    QObject::connect(&c, &DocumentController::structureChanged,
                     [this] { names << QStringLiteral("structureChanged"); });
    QObject::connect(&c, &DocumentController::titleChanged,
                     [this] { names << QStringLiteral("titleChanged"); });
    // The revision becomes part of the entry, so one comparison of the list checks the argument
    // along with the order, as in "releaseRevoked C".
    QObject::connect(&c, &DocumentController::releaseRevoked,
                     [this](const QString& rev) { names << QStringLiteral("releaseRevoked ") + rev; });
  }
  QStringList names;
};

// Expected in this order after a commit that changed the content, and equally after an undo and
// after opening a file.
const QStringList kCommitSignals = {QStringLiteral("changed"), QStringLiteral("structureChanged"),
                                    QStringLiteral("titleChanged")};

// A real change of the document: a parameter with a distinct name.
void edit(DocumentController& c, int n) {
  model::Parameter p;
  p.name = QStringLiteral("p%1").arg(n);
  p.expr = QString::number(n);
  // Written straight into the document, without a commit. Tests use this to leave an edit pending,
  // for revert to discard or for a later commit under a label of their choice.
  c.document().parameters.push_back(p);
}

void commitEdit(DocumentController& c, int n) {
  edit(c, n);
  // The label carries the number of the parameter it adds, so a label found in the history tells
  // the content: after plain commits from 1 on, "Schritt 6" stands for p1 to p6.
  c.commit(QStringLiteral("Schritt %1").arg(n));
}

TEST(DocumentController, FreshControllerHasOneOpenEntry) {
  DocumentController c;
  // The opening state itself is an entry, so index 0 is valid from the start and there is still
  // nothing to undo or redo.
  EXPECT_EQ(c.entryCount(), 1);
  EXPECT_EQ(c.entry(0).label, QStringLiteral("Öffnen"));
  EXPECT_EQ(c.index(), 0);
  EXPECT_FALSE(c.modified());
  EXPECT_TRUE(c.undoLabel().isEmpty());
  EXPECT_TRUE(c.redoLabel().isEmpty());
  EXPECT_EQ(c.title(), QStringLiteral("Unbenannt"));
  // The title follows the document's name at once, without a commit; "Unbenannt" stands only while
  // there is neither a name nor a file.
  c.document().name = QStringLiteral("Halter");
  EXPECT_EQ(c.title(), QStringLiteral("Halter"));
}

TEST(DocumentController, UnchangedCommitOnlyRebuilds) {
  DocumentController c;
  SignalLog log(c);
  commitEdit(c, 1);
  EXPECT_EQ(log.names, kCommitSignals);
  log.names.clear();
  // Nothing was edited since "Schritt 1", so no entry is added and the label "Nochmal" is dropped.
  // The count stays at 2, the opening entry and one step, and neither structure nor title is
  // announced.
  c.commit(QStringLiteral("Nochmal"));
  EXPECT_EQ(c.entryCount(), 2);
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Schritt 1"));
  EXPECT_EQ(log.names, QStringList{QStringLiteral("changed")});
}

TEST(DocumentController, HistoryKeepsTheLatest200States) {
  DocumentController c;
  // With the opening entry this makes 206 states. A limit of 200 drops the six oldest, the opening
  // entry and steps 1 to 5, so entry 0 is "Schritt 6" and the current index is 199.
  for (int n = 1; n <= 205; ++n) commitEdit(c, n);
  EXPECT_EQ(c.entryCount(), DocumentController::kMaxHistory);
  EXPECT_EQ(c.entry(0).label, QStringLiteral("Schritt 6"));
  EXPECT_EQ(c.index(), 199);
  // The saved state was the opening entry. Once that is dropped no index can stand for it, so the
  // controller counts as modified.
  EXPECT_EQ(c.savedIndex(), -1);
  EXPECT_TRUE(c.modified());
  // The oldest state is still reachable and complete.
  c.restore(0);
  // Step 6 was taken with p1 to p6 in place. Finding all six shows that an entry holds the whole
  // document and does not build on the dropped ones.
  EXPECT_EQ(c.document().parameters.size(), 6u);
}

// Each row: a sequence of steps, then the expected modified flag and whether
// redo is offered. c = commit, u = undo, r = redo, s = save.
struct Sequence {
  const char* steps;
  bool modified;
  bool redo;
};

TEST(DocumentController, ModifiedFlagFollowsTheSavedState) {
  // Traced for "ccsuurr": two commits and a save put the saved state at index 2, two undos lead to
  // 0, and the first redo to 1, still modified. The second redo arrives at 2, which is the saved
  // state again with nothing left to redo.
  const Sequence cases[] = {
      {"cuc", true, false},   // the undone step is dropped
      {"csuc", true, false},  // same index as the saved entry, but another state
      {"csu", true, true},   {"csur", false, false}, {"cs", false, false},
      {"ccsuu", true, true}, {"ccsuur", true, true}, {"ccsuurr", false, false},
  };
  for (const Sequence& s : cases) {
    TempDir dir;
    DocumentController c;
    int n = 0;
    for (const char* step = s.steps; *step; ++step) {
      switch (*step) {
        case 'c':
          // The number keeps rising across undos. In "csuc" the saved entry 1 holds p1 and its
          // replacement holds p2, so the two differ in content and not just in label.
          commitEdit(c, ++n);
          break;
        case 'u':
          c.undo();
          break;
        case 'r':
          c.redo();
          break;
        case 's':
          // A failed ASSERT leaves the whole test, so a file that could not be written does not
          // show up as a wrong modified flag.
          ASSERT_TRUE(c.saveFile(dir.file(QStringLiteral("teil.tvpart"))));
          break;
      }
    }
    EXPECT_EQ(c.modified(), s.modified) << s.steps;
    EXPECT_EQ(c.canRedo(), s.redo) << s.steps;
  }
}

TEST(DocumentController, UndoRedoRestoreTheContentAndStopAtTheEnds) {
  DocumentController c;
  commitEdit(c, 1);
  commitEdit(c, 2);
  // Attached after the two commits, so the list starts with the signals of the first undo.
  SignalLog log(c);
  c.undo();
  EXPECT_EQ(c.document().parameters.size(), 1u);
  EXPECT_EQ(c.redoLabel(), QStringLiteral("Schritt 2"));
  EXPECT_EQ(log.names, kCommitSignals);
  c.undo();
  c.undo();  // at the first entry: nothing
  EXPECT_EQ(c.index(), 0);
  EXPECT_TRUE(c.document().parameters.empty());
  log.names.clear();
  // Three entries exist, 0 to 2, and the current one is 0. An undo here and a restore to 7 or -1
  // are ignored without a signal, so callers need not check the range first.
  c.undo();
  c.restore(7);
  c.restore(-1);
  EXPECT_TRUE(log.names.isEmpty());
  // Two redos reach the last entry; the third has nowhere to go and must leave the content alone.
  c.redo();
  c.redo();
  c.redo();
  EXPECT_EQ(c.document().parameters.size(), 2u);
  // Edits since the last commit are thrown away.
  edit(c, 3);
  // The document holds p1 to p3 here, the last one uncommitted. Revert goes back to the current
  // entry, which has two.
  c.revert();
  EXPECT_EQ(c.document().parameters.size(), 2u);
}

class Release : public ::testing::Test {
 protected:
  void SetUp() override {
    // The history record written on a revocation names the user, and the test compares that name,
    // so it must not depend on the account running the tests.
    qputenv("USER", "pruefer");
    c.document().approval = QJsonObject{{QStringLiteral("status"), QStringLiteral("released")},
                                        {QStringLiteral("revision"), QStringLiteral("C")},
                                        {QStringLiteral("reviewer"), QStringLiteral("Lenz")}};
    // This label is of the kind that leaves a release standing, so entry 1 holds the released
    // state that the tests return to. The edit after it stays pending for the test to commit.
    c.commit(QStringLiteral("Freigabe: freigegeben"));
    edit(c, 1);
  }
  QString status() const { return c.document().approval.value(QStringLiteral("status")).toString(); }
  DocumentController c;
};

TEST_F(Release, EditTakesBackTheRelease) {
  SignalLog log(c);
  // The record's date has no seconds, and the commit may cross a minute. With 10:59 before and
  // 11:00 after, either is a right answer, so the time is read on both sides.
  const QString before = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  c.commit(QStringLiteral("Fase bearbeiten"));
  const QString after = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  EXPECT_EQ(status(), QStringLiteral("draft"));
  // Only the status falls back to draft; the other approval fields, such as the reviewer, are
  // kept.
  EXPECT_EQ(c.document().approval.value(QStringLiteral("reviewer")).toString(), QStringLiteral("Lenz"));
  const QJsonArray history = c.document().approval.value(QStringLiteral("history")).toArray();
  ASSERT_EQ(history.size(), 1);
  QJsonObject entry = history[0].toObject();
  // Taking the date out leaves fixed values only, so the rest can be compared as one object, which
  // also fails on a surplus key.
  const QString date = entry.take(QStringLiteral("date")).toString();
  EXPECT_TRUE(date == before || date == after) << date.toStdString();
  EXPECT_EQ(entry, (QJsonObject{
                       {QStringLiteral("rev"), QStringLiteral("C")},
                       {QStringLiteral("by"), QStringLiteral("pruefer")},
                       {QStringLiteral("status"), QStringLiteral("draft")},
                       {QStringLiteral("note"), QStringLiteral("Geändert nach Freigabe: Fase bearbeiten")}}));
  // The revocation is announced ahead of the commit's own signals and names the revision that lost
  // its release.
  EXPECT_EQ(log.names, QStringList{QStringLiteral("releaseRevoked C")} + kCommitSignals);
  // The new entry holds the draft; undo brings the release back.
  EXPECT_EQ(c.entry(c.index())
                .snapshot.value(QStringLiteral("approval"))
                .toObject()
                .value(QStringLiteral("status")),
            QStringLiteral("draft"));
  // The revocation record is part of the approval inside the snapshot. Going back one entry
  // therefore removes the record together with the edit.
  c.undo();
  EXPECT_EQ(status(), QStringLiteral("released"));
  EXPECT_FALSE(c.document().approval.contains(QStringLiteral("history")));
}

TEST_F(Release, ReviewLabelsKeepItOthersRevoke) {
  // The start of the label decides. "Anmerkung" keeps the release except when "PMI" follows it,
  // and the lower-case rows and the one with a leading blank revoke it.
  const struct {
    const char* label;
    bool stays;
  } cases[] = {{"Freigabe: x", true},
               {"Anmerkung hinzufügen", true},
               {"Anmerkung Status", true},
               {"Anmerkung PMI", false},
               {"Anmerkung PMI löschen", false},
               {"freigabe x", false},
               {"anmerkung", false},
               {" Freigabe", false}};
  for (const auto& k : cases) {
    // Back to the released entry, so that a draft left by the row before cannot decide this one.
    c.restore(1);
    edit(c, 2);
    c.commit(QString::fromUtf8(k.label));
    EXPECT_EQ(status(), k.stays ? QStringLiteral("released") : QStringLiteral("draft")) << k.label;
  }
}

// Work the user stops inside a commit's rebuild takes the edit back: the
// history and the document stay as before, and the next warning says so.
// Without an answer that stops, the same edit is taken.
TEST(DocumentController, StoppedWorkTakesTheEditBack) {
  DocumentController c;
  c.document().addFeature(QStringLiteral("box"), {}, -1);
  c.commit(QStringLiteral("Quader"));
  // The new feature refers to the box's body, not to the feature, and that body's id is the
  // feature's id times 100.
  const int box = c.document().features.back()->id * 100;
  const QJsonObject before = c.document().toJson();
  bool stop = true;
  // What is set is a factory: it returns the function that is asked during the work, and false
  // from that function stops it. The flag is captured by reference, so flipping it later changes
  // the answer without setting a new one.
  c.setLongWorkAnswers([&stop] { return [&stop](const QString&, int) { return !stop; }; });
  // Both runs make exactly the same edit, so the answer alone accounts for the different outcome.
  const auto convert = [&] {
    c.document().addFeature(QStringLiteral("mesh_solid"), {{QStringLiteral("body"), QJsonArray{box}}}, -1);
    c.commit(QStringLiteral("Netz in Volumenkörper"));
  };
  convert();
  EXPECT_EQ(c.entryCount(), 2);
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Quader"));
  EXPECT_EQ(c.document().toJson(), before);
  EXPECT_EQ(c.document().features.size(), 1u);
  EXPECT_EQ(c.takeNewWarnings(),
            QStringList{QStringLiteral("Abgebrochen – die Änderung wurde nicht übernommen")});
  // The box from before must still be there as a computed body, not just as a feature in the
  // document.
  EXPECT_TRUE(c.modelHasBody());

  stop = false;
  convert();
  EXPECT_EQ(c.entryCount(), 3);
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Netz in Volumenkörper"));
  EXPECT_TRUE(c.document().features.back()->error.isEmpty());
  EXPECT_FALSE(
      c.takeNewWarnings().contains(QStringLiteral("Abgebrochen – die Änderung wurde nicht übernommen")));

  // An edit committed while the recompute runs (a queued call the progress
  // dialog let through) waits for it and follows it in the history.
  bool nested = false;
  c.setLongWorkAnswers([&] {
    return [&](const QString&, int) {
      // std::exchange returns the old value, so the inner commit happens on the first question
      // only, however often the progress is reported.
      if (!std::exchange(nested, true)) commitEdit(c, 7);
      return true;
    };
  });
  QJsonObject& params = c.document().features.back()->params;
  // Flipping the flag makes this a real change of the mesh feature; a missing value reads as false
  // and becomes true.
  params.insert(QStringLiteral("merge"), !params.value(QStringLiteral("merge")).toBool());
  c.commit(QStringLiteral("Zusammenfassen"));
  // Shows that the recompute did ask. Otherwise the inner commit would not have taken place and
  // the checks on the order would mean nothing.
  EXPECT_TRUE(nested);
  // Three entries stood before. The outer commit becomes entry 3 although the inner one was called
  // before it had finished, and the inner one follows as entry 4.
  EXPECT_EQ(c.entryCount(), 5);
  EXPECT_EQ(c.entry(3).label, QStringLiteral("Zusammenfassen"));
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Schritt 7"));
  EXPECT_TRUE(c.document().features.back()->error.isEmpty());
}

// What a view hears of the ids a change touched: those of hidden marks and
// appearances changed by an edit of nothing else, and nothing (look at all)
// once the bodies themselves may have changed.
TEST(DocumentController, ChangedIdsNameOnlyMarksAndLooksOfUnchangedBodies) {
  DocumentController c;
  model::Document& d = c.document();
  d.addFeature(QStringLiteral("box"), {}, -1);
  model::Feature* second = d.addFeature(QStringLiteral("box"), {{"x", "80 mm"}}, -1);
  c.commit(QStringLiteral("Quader"));
  // The first and the last id are those of two different bodies only if both boxes were built, so
  // the test ends here otherwise.
  ASSERT_EQ(d.finalState.bodies.size(), 2u);
  const int first = d.finalState.bodies.begin()->first;
  const int last = d.finalState.bodies.rbegin()->first;
  QStringList heard;
  QObject::connect(&c, &DocumentController::changed, [&](int) {
    // Asked while the signal is being sent. A null pointer is noted as "alle", whereas an empty
    // list would give an empty string, so the two stay apart.
    const std::vector<int>* ids = c.changedIds();
    QStringList names;
    if (ids)
      for (const int id : *ids) names << QString::number(id);
    heard << (ids ? names.join(QLatin1Char(' ')) : QStringLiteral("alle"));
  });
  using app::Edit;
  c.apply({Edit::Visibility, QStringLiteral("Ausblenden"),
           [&](model::Document& doc) { doc.hidden[last] = true; }});
  d.appearances[first].r = 0.1;
  // The colour was changed before the call and the edit brings no function of its own; the id of
  // the body must be reported all the same.
  c.apply({Edit::Appearance, QStringLiteral("Material ändern"), {}});
  // The last body changes in two respects, visibility and colour, yet its id is to appear once,
  // after that of the first.
  c.apply({Edit::Visibility | Edit::Appearance, QStringLiteral("Beides"), [&](model::Document& doc) {
             doc.hidden[last] = false;
             doc.appearances[last].g = 0.3;
             doc.hidden[first] = true;
           }});
  // An edit that says less than it did: its recompute brings a new body.
  c.apply({Edit::Visibility, QStringLiteral("Einblenden"), [&](model::Document& doc) {
             doc.hidden[first] = false;
             second->params.insert(QStringLiteral("length"), QStringLiteral("70 mm"));
           }});
  c.apply({Edit::Features, QStringLiteral("Quader bearbeiten"), [&](model::Document&) {
             second->params.insert(QStringLiteral("length"), QStringLiteral("60 mm"));
           }});
  c.undo();
  c.apply({Edit::Visibility, QStringLiteral("Ausblenden"),
           [&](model::Document& doc) { doc.hidden[last] = true; }});
  const QString a = QString::number(first), b = QString::number(last);
  // One text for each signal: hiding gives b, the material a, both together "a b". The understated
  // edit, the feature edit and the undo each give "alle". The final b shows that single ids are
  // named again afterwards.
  EXPECT_EQ(heard, (QStringList{b, a, a + QLatin1Char(' ') + b, QStringLiteral("alle"),
                                QStringLiteral("alle"), QStringLiteral("alle"), b}));
}

TEST(DocumentController, OpenAndSaveFiles) {
  TempDir dir;
  DocumentController c;
  commitEdit(c, 1);
  SignalLog log(c);
  const QString path = dir.file(QStringLiteral("Welle.v2.tvpart"));
  ASSERT_TRUE(c.saveFile(path));
  // Saving leaves the content and the history as they are, so only the title is announced and the
  // count stays at 2.
  EXPECT_EQ(log.names, QStringList{QStringLiteral("titleChanged")});
  // Only the last suffix is cut off; the dot in "Welle.v2" belongs to the name.
  EXPECT_EQ(c.title(), QStringLiteral("Welle.v2"));
  EXPECT_FALSE(c.modified());
  EXPECT_EQ(c.entryCount(), 2);

  DocumentController other;
  // A step of its own, so that one entry and p1 after opening prove that both the old history and
  // the old content were replaced.
  commitEdit(other, 7);
  log.names.clear();
  SignalLog otherLog(other);
  QString error;
  ASSERT_TRUE(other.openFile(path, &error)) << error.toStdString();
  EXPECT_EQ(otherLog.names, kCommitSignals);
  EXPECT_EQ(other.entryCount(), 1);
  EXPECT_FALSE(other.modified());
  EXPECT_EQ(other.path(), path);
  ASSERT_EQ(other.document().parameters.size(), 1u);
  EXPECT_EQ(other.document().parameters[0].name, QStringLiteral("p1"));

  // A save that cannot be written changes nothing.
  edit(c, 2);
  c.commit(QStringLiteral("Schritt 2"));
  log.names.clear();
  // The folder "fehlt" does not exist, so the file cannot be created. The path must keep pointing
  // at the earlier file, and the step since then still counts as unsaved.
  EXPECT_FALSE(c.saveFile(dir.file(QStringLiteral("fehlt/x.tvpart")), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(c.modified());
  EXPECT_EQ(c.path(), path);
  EXPECT_TRUE(log.names.isEmpty());

  // The last step is unsaved at this point; the controller drops it without asking, along with the
  // history and the file's title.
  c.newDocument();
  EXPECT_EQ(c.title(), QStringLiteral("Unbenannt"));
  EXPECT_EQ(c.entryCount(), 1);
  EXPECT_TRUE(c.document().parameters.empty());
}

TEST(DocumentController, FailedOpenChangesNothing) {
  TempDir dir;
  const struct {
    const char* name;
    QByteArray bytes;  // empty: the file is missing
    // Only the start of the message is compared. An empty text matches any start, so for the
    // missing file the separate check for a non-empty message is what counts.
    const char* error;
  } cases[] = {
      {"fehlt.tvpart", {}, ""},
      {"kaputt.tvpart", "{\"format\": ", "Datei beschädigt: "},
      {"fremd.tvpart", "{\"format\": \"Anderes\", \"version\": 1}", "Keine Tarvik-Bauteildatei"},
      {"neu.tvpart", "{\"format\": \"Tarvik-Bauteil\", \"version\": 2}",
       "Die Datei stammt aus einer neueren Tarvik-Version"},
  };
  for (const auto& k : cases) {
    // Without bytes only the path is formed and nothing is written, which makes the missing file.
    const QString path = k.bytes.isEmpty() ? dir.file(QString::fromUtf8(k.name))
                                           : dir.write(QString::fromUtf8(k.name), k.bytes);
    DocumentController c;
    commitEdit(c, 1);
    model::Document* before = &c.document();
    SignalLog log(c);
    QString error;
    EXPECT_FALSE(c.openFile(path, &error)) << k.name;
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(k.error)) && !error.isEmpty()) << error.toStdString();
    // The object itself must stay, not just an equal one, since callers keep references to the
    // document.
    EXPECT_EQ(&c.document(), before);
    EXPECT_EQ(c.document().parameters.size(), 1u);
    EXPECT_EQ(c.entryCount(), 2);
    // The step committed before the attempt is unsaved, and a failed open must neither lose it nor
    // mark it as saved.
    EXPECT_TRUE(c.modified());
    EXPECT_EQ(c.title(), QStringLiteral("Unbenannt"));
    EXPECT_TRUE(log.names.isEmpty()) << k.name;
  }
}

}  // namespace
}  // namespace tvk::test
