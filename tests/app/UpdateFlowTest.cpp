// The update check, download and installation end to end against a local HTTP
// server: lists signed with a key made here, boxes answered by ModalAnswer,
// program starts caught by the launcher seam, quitting by the quit seam.
#include "app/platform/AppUpdate.h"
#include "app/platform/ProgramLauncher.h"
#include "tests/app/UpdateSigning.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using namespace tvk::app::appupdate;
using LServer = LocalHttpServer;

// The signature has no constant of its own: it is served under this path with ".sig" appended.
const QString kListPath = QStringLiteral("/download/latest.json");
const QString kSetupPath = QStringLiteral("/pakete/setup.exe");
const QString kZipPath = QStringLiteral("/pakete/portabel.zip");
// Both forms of the offer end with this text, the one with a download size and the one for a
// package already on disk.
const QString kInfoTail = QStringLiteral(
    "\nTarvik wird dafür beendet und danach neu gestartet. Deine Dateien und Einstellungen bleiben "
    "erhalten.");

// One call of the status callback; the fixture keeps them in the order they came.
struct Status {
  QString text;
  bool warning;
};

// Yields values from 0 to 255. Random content lets a byte-by-byte comparison notice parts that
// were lost or swapped on the way.
QByteArray randomBytes(int size) {
  QByteArray bytes(size, '\0');
  for (char& b : bytes) b = char(QRandomGenerator::global()->bounded(256));
  return bytes;
}

// Sorts its own copy. Button texts are compared this way so that their order in the box does not
// matter.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// Looks for a dialog on screen, since a closed one may exist for a while before it is deleted.
// Null therefore means that none is visible. The caller does not own the result.
QProgressDialog* progressDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// Puts the updater into a closed setting: lists come from the local server, and program starts and
// quitting are recorded instead of carried out. A test publishes a release, drives a check with
// startCheck, runCheck or acceptOffer, and then reads statuses, starts, quits and guardAsked. The
// flags mayQuit and launcherWorks and the hook beforeQuit choose how the surroundings answer.
class UpdateFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running version for all tests: 2.0.0 is newer, 1.3.9 older. It also appears in the user
    // agent sent to the server.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    // Lists signed by this signer are now accepted, and those signed with another key are refused.
    setListKeyOverride(signer.publicKey());
    setTransferTimeoutMs(1500);
    setPortableOverride(false);
    // Quitting only counts, so the test process lives on.
    setQuitHandler([this] { ++quits; });
    // Program and arguments go into one list, so element 0 is the program. The returned flag is
    // what the updater takes as success or failure of the start.
    app::platform::setProgramLauncher([this](const QString& program, const QStringList& arguments) {
      starts << (QStringList{program} + arguments);
      return launcherWorks;
    });
    qApp->setProperty("updateUrl", server.url(kListPath));
    // Settings and the update folder outlive a single test. A stored check time or a package left
    // behind would change what the next check does.
    clearSettings();
    QDir(updateFolder()).removeRecursively();
    window.show();
  }

  void TearDown() override {
    // A check that is still running holds callbacks into this fixture, so it must end before the
    // overrides go and the fixture is destroyed.
    waitUntil([] { return !busy(); });
    setListKeyOverride({});
    setTransferTimeoutMs(0);
    // Nullopt lifts the override, whereas the false in SetUp is itself an override.
    setPortableOverride(std::nullopt);
    // The handlers capture this fixture and must not outlive it; the same goes for the launcher
    // below.
    setQuitHandler({});
    app::platform::setProgramLauncher({});
    qApp->setProperty("updateUrl", QVariant());
  }

  static void clearSettings() {
    QSettings settings;
    // Removes only the updater's own keys and leaves other settings as they are.
    for (const char* key : {"checkUpdates", "updateLastCheck", "updateSkip"})
      settings.remove(QLatin1String(key));
  }

  // Serves a signed list with one entry for this platform, both packages
  // holding the given bytes.
  void publish(const QString& version, const QByteArray& package, bool withSize = true,
               const QString& checksum = {}) {
    // Only a null text asks for the real hash. An empty but non-null one would be published as it
    // stands.
    const QString sha =
        checksum.isNull()
            ? QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex())
            : checksum;
    const auto file = [&](const QString& path) {
      QJsonObject object{{"url", server.url(path)}, {"sha256", sha}};
      // Without this member the list says nothing about the size, which the progress dialog has to
      // cope with.
      if (withSize) object.insert(QStringLiteral("size"), double(package.size()));
      return object;
    };
    const QJsonObject entry{{"name", "Tarvik-Windows"},
                            {"version", version},
                            {"files", QJsonObject{{"exe", file(kSetupPath)}, {"zip", file(kZipPath)}}}};
    // These exact bytes are both served and signed. They are kept in the fixture because tests
    // sign them with another key, alter them or read the release from them.
    list = QJsonDocument(QJsonObject{{"programs", QJsonArray{entry}}}).toJson();
    server.serve(kListPath, list);
    server.serve(kListPath + QStringLiteral(".sig"), signer.signText(list));
    server.serve(kSetupPath, package);
    server.serve(kZipPath, package);
  }

  // Returns while the check may still be running; results arrive through the two callbacks. The
  // first records status texts, the second is the question whether the program may quit.
  void startCheck(bool manual) {
    check(
        &window, manual,
        [this](const QString& text, bool warning) {
          statuses.append({text, warning});
        },
        [this] {
          // Counts first, then runs the hook, then answers. A test can thus change files at the
          // moment the updater waits for permission to quit.
          ++guardAsked;
          if (beforeQuit) beforeQuit();
          return mayQuit;
        });
  }

  // Runs a check that downloads nothing and waits until it has ended (an
  // offer box has then been answered).
  void runCheck(bool manual) {
    startCheck(manual);
    EXPECT_TRUE(waitUntil([] { return !busy(); }));
  }

  // Starts a check and accepts its offer; returns once the box was answered.
  void acceptOffer(const QString& button = QStringLiteral("Aktualisieren")) {
    // The answer must stand ready before the check opens its box.
    ModalAnswer answer(button);
    startCheck(true);
    // The download may still be running at this point, which the progress tests make use of. A
    // failed assertion here leaves only this helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] { return answer.seen().shown; }));
  }

  // The local name is built from the version, not from the path on the server, which ends in
  // setup.exe.
  QString localPackage(const QString& version = QStringLiteral("2.0.0")) const {
    return QDir(updateFolder()).filePath(QStringLiteral("Tarvik-%1-Setup.exe").arg(version));
  }

  // Lists hidden files too but no folders. A folder that does not exist gives an empty list.
  static QStringList updateFiles() { return QDir(updateFolder()).entryList(QDir::Files | QDir::Hidden); }

  TestSigner signer;
  LServer server;
  QWidget window;
  QByteArray list;
  QList<Status> statuses;
  QList<QStringList> starts;
  int quits = 0;
  int guardAsked = 0;
  bool mayQuit = true;
  bool launcherWorks = true;
  // Empty by default; the quit question then has no side effect.
  std::function<void()> beforeQuit;
};

TEST_F(UpdateFlow, RefusedOrCurrentListsAreReportedOnlyToManualChecks) {
  // Its signatures are well formed but belong to a key that SetUp did not install.
  const TestSigner other;
  struct Case {
    const char* label;
    std::function<void()> arrange;
    QString manualText;  // the start of the status text
    bool warning;
    // The time is stored only after a list has been accepted. A failed check leaves it out and so
    // does not hold back the next automatic one.
    bool lastCheckWritten;
  } const cases[] = {
      {"list answered with 404", [&] { server.setMode(kListPath, LServer::Mode::NotFound); },
       QStringLiteral("Update-Prüfung fehlgeschlagen: "), true, false},
      {"list answered with 500", [&] { server.setMode(kListPath, LServer::Mode::ServerError); },
       QStringLiteral("Update-Prüfung fehlgeschlagen: "), true, false},
      {"signature answered with 404", [&] { server.setMode(kListPath + ".sig", LServer::Mode::NotFound); },
       QStringLiteral("Die Versionsliste ist nicht gültig signiert – Update abgelehnt"), true, false},
      {"signed with another key", [&] { server.serve(kListPath + ".sig", other.signText(list)); },
       QStringLiteral("Die Versionsliste ist nicht gültig signiert – Update abgelehnt"), true, false},
      {"list changed after signing",
       [&] { server.serve(kListPath, QByteArray(list).replace("2.0.0", "2.0.1")); },
       QStringLiteral("Die Versionsliste ist nicht gültig signiert – Update abgelehnt"), true, false},
      {"the running version", [&] { publish(QStringLiteral("1.4.0"), "x"); },
       QStringLiteral("Tarvik ist aktuell (1.4.0)"), false, true},
      {"an older version", [&] { publish(QStringLiteral("1.3.9"), "x"); },
       QStringLiteral("Tarvik ist aktuell (1.4.0)"), false, true},
  };
  for (const Case& c : cases) {
    for (const bool manual : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (manual ? " (manual)" : " (automatic)"));
      // Publishes a valid newer release in every round, since the round before may have replaced
      // the list or its signature. The case then spoils it, so arrange has to come second.
      publish(QStringLiteral("2.0.0"), "x");
      c.arrange();
      clearSettings();
      statuses.clear();
      // No box is expected. If one came up all the same, this would close it and the check below
      // would report it, instead of the test hanging.
      ModalAnswer noOffer(QStringLiteral("Später"));
      runCheck(manual);
      EXPECT_FALSE(noOffer.seen().shown);
      EXPECT_EQ(QSettings().contains(QStringLiteral("updateLastCheck")), c.lastCheckWritten);
      if (!manual) {
        // An automatic check stays silent, about failures as well as about being up to date.
        EXPECT_TRUE(statuses.isEmpty());
        continue;
      }
      ASSERT_EQ(statuses.size(), 1);
      EXPECT_TRUE(statuses[0].text.startsWith(c.manualText)) << statuses[0].text.toStdString();
      EXPECT_EQ(statuses[0].warning, c.warning);
      if (c.manualText.endsWith(QStringLiteral(": "))) {  // the transfer's own text follows
        EXPECT_GT(statuses[0].text.size(), c.manualText.size());
      }
    }
  }
  // Without any request the loop below would pass without having checked anything.
  ASSERT_FALSE(server.userAgents().isEmpty());
  for (const QString& agent : server.userAgents()) EXPECT_EQ(agent, QStringLiteral("Tarvik/1.4.0"));
}

TEST_F(UpdateFlow, AutomaticChecksKeepTheirSchedule) {
  publish(QStringLiteral("1.4.0"), "x");  // not newer: a check that runs leaves no box
  // Offsets from the moment of each check: a slow run must not carry a case
  // across the 12-hour line between its setting and its check.
  struct Case {
    const char* label;
    // An invalid value means that the setting is not stored, and checks are then on.
    QVariant checkUpdates;
    qint64 lastCheckAgo;  // seconds before now; 0: none stored
    bool runs;
  } const cases[] = {
      {"never checked", {}, 0, true},
      {"switched off", false, 0, false},
      {"43198 s after the last check", {}, 43198, false},
      {"43200 s after the last check", {}, 43200 + 1, true},
      {"a last check in the future", {}, -100000, true},
  };
  // The limit is 12 × 3600 = 43200 s. The case below it keeps 2 s in hand, so a short delay
  // between storing the time and checking does not tip it over. A time in the future counts as
  // due, or a clock once set wrong could block checks for long.
  for (const Case& c : cases) {
    clearSettings();
    QSettings settings;
    if (c.checkUpdates.isValid()) settings.setValue(QStringLiteral("checkUpdates"), c.checkUpdates);
    // A negative offset stores a time ahead of now: -100000 gives now + 100000 s. Zero stores
    // nothing.
    if (c.lastCheckAgo)
      settings.setValue(QStringLiteral("updateLastCheck"),
                        QDateTime::currentSecsSinceEpoch() - c.lastCheckAgo);
    // Whether a check ran is read from the server: it did if at least one more request arrived.
    const qsizetype before = server.paths().size();
    runCheck(false);
    EXPECT_EQ(server.paths().size() > before, c.runs) << c.label;
  }
  // Switched off, a manual check still runs.
  QSettings().setValue(QStringLiteral("checkUpdates"), false);
  runCheck(true);
  // Exactly one status also shows that the automatic checks before it reported nothing.
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_EQ(statuses[0].text, QStringLiteral("Tarvik ist aktuell (1.4.0)"));
}

TEST_F(UpdateFlow, SkippedReleaseIsHeldBackFromAutomaticChecksOnly) {
  publish(QStringLiteral("2.0.0"), "x");
  {
    ModalAnswer skip(QStringLiteral("Überspringen"));
    runCheck(false);
    ASSERT_TRUE(skip.seen().shown);
    // The button for skipping is there only in a box opened by an automatic check.
    EXPECT_EQ(sorted(skip.seen().buttons), sorted({"Aktualisieren", "Später", "Überspringen"}));
  }
  EXPECT_EQ(QSettings().value(QStringLiteral("updateSkip")).toString(), QStringLiteral("2.0.0"));
  EXPECT_TRUE(QSettings().contains(QStringLiteral("updateLastCheck")));

  // The check above has just stored its time. Left in place, that alone would stop the next
  // automatic check, and the skipped version would not be tested.
  QSettings().remove(QStringLiteral("updateLastCheck"));
  {
    ModalAnswer none(QStringLiteral("Später"));
    runCheck(false);
    EXPECT_FALSE(none.seen().shown);
  }
  {
    ModalAnswer later(QStringLiteral("Später"));
    // A manual check offers the release although it was skipped, now without the button for
    // skipping.
    runCheck(true);
    ASSERT_TRUE(later.seen().shown);
    EXPECT_EQ(sorted(later.seen().buttons), sorted({"Aktualisieren", "Später"}));
  }
  EXPECT_TRUE(starts.isEmpty());
}

TEST_F(UpdateFlow, OneCheckAtATime) {
  publish(QStringLiteral("2.0.0"), "x");
  // An answer that does not come keeps the first check busy while the others are tried.
  server.setMode(kListPath, LServer::Mode::Stall);
  check(&window, true, [this](const QString& text, bool warning) { statuses.append({text, warning}); }, {});
  ASSERT_TRUE(busy());
  // Refused at once with a status, because the user asked for it. The automatic attempt after it
  // is dropped without a word.
  check(&window, true, [this](const QString& text, bool warning) { statuses.append({text, warning}); }, {});
  check(&window, false, [this](const QString& text, bool warning) { statuses.append({text, warning}); }, {});
  // The count is taken before any waiting, so the refusal has to be reported within the call
  // itself.
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_EQ(statuses[0].text, QStringLiteral("Das Update wird bereits geladen"));
  EXPECT_FALSE(statuses[0].warning);
  // The stalled list ends at the (shortened) transfer timeout.
  ASSERT_TRUE(waitUntil([] { return !busy(); }));
  ASSERT_EQ(statuses.size(), 2);
  EXPECT_TRUE(
      statuses[1].text.startsWith(QStringLiteral("Update-Prüfung fehlgeschlagen: Zeitüberschreitung")));
  EXPECT_TRUE(statuses[1].warning);
  // One request in all: the refused checks sent nothing, and the first never got as far as the
  // signature.
  EXPECT_EQ(server.paths(), QStringList{kListPath});
}

TEST_F(UpdateFlow, ListArrivingTooSlowlyIsGivenUp) {
  publish(QStringLiteral("2.0.0"), "x");
  // In 400 ms only about four bytes arrive at one byte per 100 ms. Because data keeps coming, a
  // limit on silence alone would not trip; the whole transfer has to be limited.
  setTransferTimeoutMs(400);
  server.setChunks(1, 100);  // data keeps flowing, but the list would take half a minute
  server.setMode(kListPath, LServer::Mode::SlowChunks);
  runCheck(true);
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_TRUE(
      statuses[0].text.startsWith(QStringLiteral("Update-Prüfung fehlgeschlagen: Zeitüberschreitung")))
      << statuses[0].text.toStdString();
  // The signature is requested only once the list has arrived in full.
  EXPECT_FALSE(server.paths().contains(kListPath + QStringLiteral(".sig")));
}

TEST_F(UpdateFlow, OfferBoxClearsOlderFiles) {
  // 3 × 1048576 bytes appear in the box as "3 MB", so a megabyte is counted as 1048576 bytes here.
  publish(QStringLiteral("2.0.0"), QByteArray(3 * 1048576, 'p'));
  const QDir folder(updateFolder());
  // Stand for an earlier version's installer, a script and a broken-off download. Their content
  // does not matter.
  for (const char* name : {"Tarvik-1.9-Setup.exe", "update.ps1", "Tarvik-2.0.0-Setup.exe.part"})
    QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
  folder.mkdir(QStringLiteral("entpackt"));

  ModalAnswer later(QStringLiteral("Später"));
  later.screenshot(QStringLiteral("update-offer.png"));
  runCheck(true);
  ASSERT_TRUE(later.seen().shown);
  EXPECT_EQ(later.seen().title, QStringLiteral("Update verfügbar"));
  EXPECT_EQ(later.seen().text, QStringLiteral("Tarvik 2.0.0 ist verfügbar (installiert: 1.4.0)."));
  EXPECT_EQ(later.seen().informativeText, QString(QStringLiteral("Download: 3 MB") + kInfoTail));
  EXPECT_EQ(sorted(later.seen().buttons), sorted({"Aktualisieren", "Später"}));
  EXPECT_EQ(later.seen().defaultButton, QStringLiteral("Aktualisieren"));
  // The old files are gone although the user chose to wait.
  EXPECT_TRUE(updateFiles().isEmpty());
  EXPECT_TRUE(folder.exists(QStringLiteral("entpackt")));  // folders are left alone
  // Nothing of the package is fetched before the user agrees.
  EXPECT_FALSE(server.paths().contains(kSetupPath));
  EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(UpdateFlow, DownloadsVerifiesAndStartsTheInstaller) {
  const QByteArray package = randomBytes(300 * 1024);
  // The list may write the checksum in upper case.
  publish(
      QStringLiteral("2.0.0"), package, true,
      QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()).toUpper());
  acceptOffer();
  // The updater quits only after a successful start, so waiting for this covers the download, the
  // check of the package and the start.
  ASSERT_TRUE(waitUntil([this] { return quits > 0; }));
  EXPECT_EQ(guardAsked, 1);
  ASSERT_EQ(starts.size(), 1);
  EXPECT_EQ(starts[0], (QStringList{QDir::toNativeSeparators(localPackage()), "/S", "/UPDATE"}));
  // Only the finished file remains, with no partial download beside it.
  EXPECT_EQ(updateFiles(), QStringList{QStringLiteral("Tarvik-2.0.0-Setup.exe")});
  EXPECT_EQ(readAll(localPackage()), package);
}

TEST_F(UpdateFlow, ProgressAndCancel) {
  publish(QStringLiteral("2.0.0"), randomBytes(1048576));
  // 1048576 bytes in chunks of 16384 make 64 chunks, about 6.4 s at 100 ms each. That leaves time
  // to look at the dialog and cancel.
  server.setChunks(16 * 1024, 100);
  server.setMode(kSetupPath, LServer::Mode::SlowChunks);
  acceptOffer();
  QProgressDialog* dialog = progressDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update"));
  // 1024 is the package size in units of 1024 bytes: 1048576 / 1024.
  EXPECT_EQ(dialog->maximum(), 1024);
  ASSERT_TRUE(waitUntil([&] { return dialog->labelText().contains(QStringLiteral(" von 1 MB")); }));
  // "0," is the start of a decimal number: less than one megabyte has arrived.
  EXPECT_TRUE(dialog->labelText().startsWith(QStringLiteral("Tarvik 2.0.0 wird geladen … 0,")));
  EXPECT_GT(dialog->value(), 0);
  dialog->grab().save(screenshotPath(QStringLiteral("update-progress.png")));

  // Cancelling is the user's own wish, so no message box may follow.
  ModalAnswer noMessage(QStringLiteral("OK"));
  QAbstractButton* cancel = nullptr;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->text() == QStringLiteral("Abbrechen")) cancel = b;
  ASSERT_NE(cancel, nullptr);
  // Presses the real button, so the dialog's own connection from button to cancellation is tested
  // as well.
  cancel->click();
  ASSERT_TRUE(waitUntil([] { return !busy(); }));
  ASSERT_TRUE(waitUntil([] { return progressDialog() == nullptr; }));
  EXPECT_FALSE(noMessage.seen().shown);
  // The part that was already loaded is removed again.
  EXPECT_TRUE(updateFiles().isEmpty());
  EXPECT_TRUE(starts.isEmpty());
}

TEST_F(UpdateFlow, UnknownSizeShowsABusyIndicator) {
  publish(QStringLiteral("2.0.0"), randomBytes(256 * 1024), false);
  server.setChunks(64 * 1024, 50);
  server.setMode(kSetupPath, LServer::Mode::SlowChunks);
  acceptOffer();
  // The dialog may be deleted while the test waits; the pointer then turns null instead of
  // dangling.
  QPointer<QProgressDialog> dialog = progressDialog();
  ASSERT_TRUE(dialog);
  // With minimum and maximum both 0, Qt shows a moving bar without a percentage.
  EXPECT_EQ(dialog->maximum(), 0);
  // Four chunks of 64 KiB take only about 200 ms, so the dialog may be gone before its text is
  // seen; that counts as well.
  ASSERT_TRUE(
      waitUntil([&] { return !dialog || dialog->labelText().endsWith(QStringLiteral(" von 0 MB")); }));
  ASSERT_TRUE(waitUntil([this] { return !starts.isEmpty(); }));
}

TEST_F(UpdateFlow, FailedDownloadsAreReportedAndKeepTheEarlierPackage) {
  // A size of 2000 bytes gives the numbers of the first case, where one byte is missing. A SHA-256
  // in hex has 64 characters, so the third case fails by its length of 63.
  const QByteArray package = randomBytes(2000);
  struct Case {
    const char* label;
    LServer::Mode mode;
    QString checksum;  // null: the package's own
    QString reason;    // empty: any text of the transfer
  } const cases[] = {
      {"wrong size",
       LServer::Mode::WrongSize,
       {},
       QStringLiteral("Die Größe stimmt nicht (1999 statt 2000 Bytes).")},
      {"wrong hash", LServer::Mode::WrongHash, {}, QStringLiteral("Die Prüfsumme (SHA-256) stimmt nicht.")},
      {"checksum of 63 characters", LServer::Mode::Normal, QString(63, u'a'),
       QStringLiteral("Die Versionsliste enthält keine gültige Prüfsumme (SHA-256).")},
      {"package answered with 404", LServer::Mode::NotFound, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    publish(QStringLiteral("2.0.0"), package, true, c.checksum);
    server.setMode(kSetupPath, c.mode);
    // A package of the same name from an earlier list stays until a new one has verified.
    QFile old(localPackage());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    // The three bytes on disk match neither size nor checksum, so the box still offers the
    // download and not the installation.
    acceptOffer();
    // Set up only now, as the box of the offer is closed and the error box is the next to come.
    ModalAnswer error(QStringLiteral("OK"));
    ASSERT_TRUE(waitUntil([&] { return error.seen().shown; }));
    EXPECT_EQ(error.seen().title, QStringLiteral("Update"));
    const QString prefix = QStringLiteral("Das Update konnte nicht geladen werden.\n\n");
    // The wording of a failed transfer is not fixed here, only that some text follows the prefix.
    if (c.reason.isEmpty()) {
      EXPECT_TRUE(error.seen().text.startsWith(prefix));
      EXPECT_GT(error.seen().text.size(), prefix.size());
    } else {
      EXPECT_EQ(error.seen().text, QString(prefix + c.reason));
    }
    EXPECT_EQ(readAll(localPackage()), QByteArray("alt"));
    EXPECT_EQ(updateFiles(), QStringList{QStringLiteral("Tarvik-2.0.0-Setup.exe")});
    EXPECT_TRUE(starts.isEmpty());
  }
}

TEST_F(UpdateFlow, DeclinedQuitKeepsThePackageReadyForTheNextOffer) {
  const QByteArray package = randomBytes(5000);
  publish(QStringLiteral("2.0.0"), package);
  // The refusal comes after the download, at the question whether the program may quit.
  mayQuit = false;
  acceptOffer();
  ASSERT_TRUE(waitUntil([this] { return guardAsked > 0; }));
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(readAll(localPackage()), package);

  mayQuit = true;
  ModalAnswer install(QStringLiteral("Installieren"));
  // Nothing has to be loaded this time, so when the check ends the start has already taken place.
  runCheck(true);
  ASSERT_TRUE(install.seen().shown);
  EXPECT_EQ(install.seen().informativeText,
            QString(QStringLiteral("Das Update ist bereits heruntergeladen.") + kInfoTail));
  EXPECT_EQ(sorted(install.seen().buttons), sorted({"Installieren", "Später"}));
  ASSERT_EQ(starts.size(), 1);
  // Leaves out the program path and compares only the arguments.
  EXPECT_EQ(starts[0].mid(1), (QStringList{"/S", "/UPDATE"}));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(server.paths().count(kSetupPath), 1);  // downloaded once
}

TEST_F(UpdateFlow, PortableInstallationWritesTheScriptAndStartsPowerShell) {
  // Selects the zip package and, in place of the installer, a script that is run by PowerShell.
  setPortableOverride(true);
  const QByteArray package = randomBytes(4000);
  publish(QStringLiteral("2.0.0"), package);
  acceptOffer();
  ASSERT_TRUE(waitUntil([this] { return quits > 0; }));

  const QDir folder(updateFolder());
  const QString script = folder.filePath(QStringLiteral("update.ps1"));
  const QString zip = folder.filePath(QStringLiteral("Tarvik-2.0.0-portabel.zip"));
  ASSERT_EQ(starts.size(), 1);
  // PowerShell passes everything after -File to the script, so this option and its path have to
  // come last.
  EXPECT_EQ(starts[0], (QStringList{"powershell.exe", "-NoProfile", "-ExecutionPolicy", "Bypass",
                                    "-WindowStyle", "Hidden", "-File", QDir::toNativeSeparators(script)}));
  EXPECT_EQ(readAll(zip), package);
  // Built from this process's id and the same paths, then put behind a UTF-8 byte order mark.
  // Windows PowerShell reads a script without that mark in the local code page, which would garble
  // umlauts in a path.
  const QByteArray expected =
      updateScript(QCoreApplication::applicationPid(), folder.filePath(QStringLiteral("entpackt")), zip,
                   QCoreApplication::applicationDirPath())
          .toUtf8()
          .prepend("\xEF\xBB\xBF");
  EXPECT_EQ(readAll(script), expected);
}

TEST_F(UpdateFlow, NothingStartsWhenTheStartFailsOrThePackageChanged) {
  const QByteArray package = randomBytes(5000);
  publish(QStringLiteral("2.0.0"), package);
  // Read from the published list, so its size and checksum fit the package.
  const Release release = readRelease(list, false);
  const QString path = localPackage();
  const auto placePackage = [&] {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package);
  };
  // Calls the installation directly, without check or download. The answer stands ready first
  // because the error box opens inside the call, and what it saw is returned as a copy that
  // outlives it.
  const auto install = [&](const Release& r) {
    ModalAnswer box(QStringLiteral("OK"));
    installUpdate(&window, path, r, [this] {
      if (beforeQuit) beforeQuit();
      return true;
    });
    return box.seen();
  };

  placePackage();
  launcherWorks = false;
  ModalSeen seen = install(release);
  EXPECT_EQ(seen.text, QStringLiteral("Das Update konnte nicht gestartet werden."));
  EXPECT_EQ(starts.size(), 1);  // asked, and failed
  EXPECT_EQ(quits, 0);
  // A failed start says nothing against the package, so it stays for another attempt.
  EXPECT_EQ(readAll(path), package);

  // Changed while the quit guard waited for the user: refused and removed.
  starts.clear();
  launcherWorks = true;
  // Adds one byte while the quit question is open, making 5001 out of 5000. Only a check made
  // after that question can notice it.
  beforeQuit = [&] {
    QFile file(path);
    if (file.open(QIODevice::Append)) file.write("!");
  };
  seen = install(release);
  EXPECT_EQ(seen.text, QStringLiteral("Das Update konnte nicht gestartet werden."));
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_FALSE(QFile::exists(path));

  // A valid package of a release that is not newer is not started either.
  beforeQuit = {};
  // The round before removed the file, so a good one is put back.
  placePackage();
  // Size, checksum and file name all fit the file on disk. The version, equal to the running one,
  // is the only reason left to refuse.
  Release older = release;
  older.version = QStringLiteral("1.4.0");
  older.fileName = QStringLiteral("Tarvik-2.0.0-Setup.exe");
  seen = install(older);
  EXPECT_EQ(seen.text, QStringLiteral("Das Update konnte nicht gestartet werden."));
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace tvk::test
