// The window's update check on the X server: where the platform has its
// updater the check is handed over; elsewhere the window reads the version
// list and its signature from a local server, with lists signed by a key made
// here, boxes answered by ModalAnswer and the browser caught by DesktopUrls.
#include "app/platform/AppUpdate.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/updates/UpdateCheckModule.h"
#include "tests/app/UpdateSigning.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <memory>
#include <optional>

namespace tvk::test {
namespace {

using LServer = LocalHttpServer;
namespace appupdate = app::appupdate;

// The signature is expected beside the list, at this same path with ".sig" appended; publish() and
// the path checks below rely on that pairing.
const QString kListPath = QStringLiteral("/download/latest.json");
const QString kDebUrl = QStringLiteral("https://www.kestrune.de/download/Tarvik_3.0_amd64.deb");
const QString kRefused = QStringLiteral("Die Versionsliste ist nicht gültig signiert – Update abgelehnt");
const QString kNoInformation = QStringLiteral("Keine Versionsinformationen gefunden");
// Only the start of the message: an error detail follows the colon, so the cases compare with
// startsWith rather than for equality.
const QString kFailed = QStringLiteral("Update-Prüfung fehlgeschlagen: ");

// Builds a list with one "Tarvik" entry whose "files" object offers a single deb package. The
// "key" member is inserted only when a key is given, so an ordinary list lacks it altogether
// instead of carrying an empty one.
QByteArray listOffering(const QString& version, const QString& debUrl = kDebUrl, const QString& key = {}) {
  QJsonObject entry{
      {"name", "Tarvik"},
      {"version", version},
      {"files", QJsonObject{{"deb", QJsonObject{{"name", "Tarvik_amd64.deb"}, {"url", debUrl}}}}}};
  if (!key.isEmpty()) entry.insert(QStringLiteral("key"), key);
  return QJsonDocument(QJsonObject{{"programs", QJsonArray{entry}}}).toJson();
}

// Reads the settings file as raw bytes, after sync() has written out pending changes, so that two
// snapshots show any write in between. A file that cannot be opened counts as empty, which keeps
// the comparison valid when no settings were stored at all.
QByteArray settingsBytes() {
  QSettings settings;
  settings.sync();
  QFile file(settings.fileName());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateCheck : public ::testing::Test {
 protected:
  // Pins the running version to 2.3.5, so that 2.3.4 is older, 2.3.5 equal and 3.0 newer, and
  // makes the check accept signatures of the test's own key. The old version is kept because it
  // belongs to the application object, which outlives this test.
  void SetUp() override {
    version_ = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.5"));
    appupdate::setListKeyOverride(signer.publicKey());
    window = shownWindow();
    qApp->setProperty("updateUrl", server.url(kListPath));
    qApp->setProperty("buildId", QString());
  }

  // The window goes first, while the overrides it may still use are in place. The rest is state of
  // the whole process and would otherwise reach the next test; setting an invalid QVariant removes
  // a dynamic property.
  void TearDown() override {
    window.reset();
    appupdate::setListKeyOverride({});
    appupdate::setUpdaterAvailableOverride(std::nullopt);
    appupdate::setCheckHandler({});
    qApp->setProperty("updateUrl", QVariant());
    qApp->setProperty("buildId", QVariant());
    QCoreApplication::setApplicationVersion(version_);
  }

  // Serves the list with its signature beside it.
  void publish(const QByteArray& list, const QString& path = kListPath) {
    server.serve(path, list);
    // The signature covers exactly these bytes. A case that afterwards replaces just the list or
    // just the signature therefore gets a pair that no longer matches.
    server.serve(path + QStringLiteral(".sig"), signer.signText(list));
  }

  // The check has ended when its access manager is gone.
  bool checkEnded() const {
    // An object given to deleteLater() stays a child until its deferred delete is handled, so
    // those events are delivered here before the children are counted. With two checks running,
    // the result is true only once both managers have gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window->findChildren<QNetworkAccessManager*>().isEmpty();
  }

  // Starts a check and waits for its end. A ModalAnswer for a box the check may open has to exist
  // before this call, because the box appears during the wait.
  void runCheck(bool manual) {
    window->checkForUpdates(manual);
    EXPECT_TRUE(waitUntil([this] { return checkEnded(); }));
  }

  // Empties the toast's label, so that a text found later stems from the check just run and an
  // automatic check's silence can be seen as an empty string.
  void clearToast() { window->context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"))->clear(); }

  TestSigner signer;
  LServer server;
  std::unique_ptr<app::MainWindow> window;

 private:
  QString version_;
};

TEST_F(UpdateCheck, CommandFetchesTheListThenItsSignatureAndTouchesNoSetting) {
  EXPECT_TRUE(app::versionListRequest(server.url(kListPath)).transferTimeout() == app::kVersionListTimeoutMs);
  EXPECT_EQ(app::kVersionListTimeoutMs, 10000);
  publish(listOffering(QStringLiteral("2.3.4")));
  const QByteArray before = settingsBytes();

  // Triggered through the command table rather than by calling checkForUpdates(), so the wiring of
  // the command is tested along with the check.
  window->context().commands().action(QStringLiteral("updates"))->trigger();
  ASSERT_TRUE(waitUntil([this] { return checkEnded(); }));

  // Exact equality of the lists also rules out repeated requests and shows that the signature is
  // asked for after the list.
  EXPECT_EQ(server.paths(), (QStringList{kListPath, kListPath + QStringLiteral(".sig")}));
  EXPECT_EQ(server.userAgents(),
            (QStringList{QStringLiteral("Tarvik/2.3.5"), QStringLiteral("Tarvik/2.3.5")}));
  EXPECT_EQ(toastText(*window), QStringLiteral("Tarvik ist aktuell (2.3.5)"));
  EXPECT_FALSE(toastWarns(*window));
  EXPECT_EQ(settingsBytes(), before);
}

TEST_F(UpdateCheck, OfferBoxOpensOnlyAnHttpsPackageAddressInTheBrowser) {
  publish(listOffering(QStringLiteral("3.0")));
  {
    DesktopUrls browser;
    ModalAnswer answer(QStringLiteral("Herunterladen"));
    answer.screenshot(QStringLiteral("update-offer-deb.png"));
    runCheck(true);
    const ModalSeen& seen = answer.seen();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("Update verfügbar"));
    EXPECT_EQ(seen.text, QStringLiteral("Tarvik 3.0 ist verfügbar (installiert: 2.3.5)."));
    EXPECT_EQ(
        seen.informativeText,
        QStringLiteral("Das .deb-Paket herunterladen und mit der Softwareverwaltung oder „sudo apt install "
                       "./Tarvik….deb“ installieren."));
    // Compared as sets, since the order of the buttons is left to the box.
    EXPECT_EQ(QSet<QString>(seen.buttons.begin(), seen.buttons.end()),
              (QSet<QString>{QStringLiteral("Herunterladen"), QStringLiteral("Später")}));
    EXPECT_EQ(seen.defaultButton, QStringLiteral("Herunterladen"));
    EXPECT_EQ(browser.opened(), QList<QUrl>{QUrl(kDebUrl)});
  }
  {
    DesktopUrls browser;
    ModalAnswer answer(QStringLiteral("Später"));
    runCheck(true);
    EXPECT_TRUE(answer.seen().shown);
    EXPECT_TRUE(browser.opened().isEmpty());
  }
  // Nothing of the package is checked by the program: a plain-http address
  // is no download address, though the offer still shows.
  publish(listOffering(QStringLiteral("3.0"), QStringLiteral("http://www.kestrune.de/Tarvik_3.0_amd64.deb")));
  {
    DesktopUrls browser;
    ModalAnswer answer(QStringLiteral("Herunterladen"));
    runCheck(true);
    EXPECT_TRUE(answer.seen().shown);
    EXPECT_TRUE(browser.opened().isEmpty());
  }
  // The automatic check offers too; a build of the same version made
  // otherwise counts as newer.
  qApp->setProperty("buildId", QStringLiteral("b7"));
  // The offered version equals the running 2.3.5; what differs is the key, b8 against the build id
  // b7, and that alone brings up the offer.
  publish(listOffering(QStringLiteral("2.3.5"), kDebUrl, QStringLiteral("b8")));
  {
    ModalAnswer answer(QStringLiteral("Später"));
    runCheck(false);
    EXPECT_TRUE(answer.seen().shown);
    EXPECT_EQ(answer.seen().text, QStringLiteral("Tarvik 2.3.5 ist verfügbar (installiert: 2.3.5)."));
  }
}

TEST_F(UpdateCheck, ManualChecksReportEveryOutcomeAutomaticOnesStaySilent) {
  const TestSigner other;
  const QByteArray current = listOffering(QStringLiteral("2.3.4"));
  const QByteArray newer = listOffering(QStringLiteral("3.0"));
  // The server lives only inside this lambda. Its address outlasts it, so a later request goes to
  // a port that this server no longer serves.
  const QString stoppedUrl = [] {
    const LServer stopped;
    return stopped.url(kListPath);
  }();
  // One situation and its expected toast. The step in arrange runs anew before each of the two
  // checks of a case, so it has to set up everything that case needs.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString manualText;  // the start of the toast
    bool warning;
  } const cases[] = {
      {"older version", [&] { publish(current); }, QStringLiteral("Tarvik ist aktuell (2.3.5)"), false},
      {"no Tarvik entry", [&] { publish(R"({"programs":[{"name":"tarvik","version":"9.0"}]})"); },
       kNoInformation, true},
      {"body no JSON", [&] { publish("<html>Wartung</html>"); }, kNoInformation, true},
      {"programs not an array", [&] { publish(R"({"programs":{"name":"Tarvik","version":"9.0"}})"); },
       kNoInformation, true},
      {"version a number", [&] { publish(R"({"programs":[{"name":"Tarvik","version":9}]})"); },
       QStringLiteral("Tarvik ist aktuell (2.3.5)"), false},
      {"a list of 2 MiB", [&] { publish(QByteArray(newer).append(QByteArray(2 << 20, ' '))); },
       kNoInformation, true},
      {"server stopped", [&] { qApp->setProperty("updateUrl", stoppedUrl); }, kFailed, true},
      {"list answered with 404", [&] { server.serve(kListPath, newer, LServer::Mode::NotFound); }, kFailed,
       true},
      {"server closes mid-answer",
       [&] {
         publish(newer);
         server.setMode(kListPath, LServer::Mode::CutOff);
       },
       kFailed, true},
      {"signature missing",
       [&] {
         publish(newer);
         server.setMode(kListPath + QStringLiteral(".sig"), LServer::Mode::NotFound);
       },
       kRefused, true},
      {"list changed after signing",
       [&] {
         publish(newer);
         // Replaces the list alone: the signature beside it still belongs to the text with 3.0, so
         // even this change of one digit has to be refused.
         server.serve(kListPath, QByteArray(newer).replace("3.0", "3.1"));
       },
       kRefused, true},
      {"signed with another key",
       [&] {
         server.serve(kListPath, newer);
         server.serve(kListPath + QStringLiteral(".sig"), other.signText(newer));
       },
       kRefused, true},
      {"signature of another list",
       [&] {
         server.serve(kListPath, newer);
         // The right key made this signature, but over the list for 2.3.4. It must not vouch for
         // the one offering 3.0.
         server.serve(kListPath + QStringLiteral(".sig"), signer.signText(current));
       },
       kRefused, true},
      {"signature garbage",
       [&] {
         server.serve(kListPath, newer);
         server.serve(kListPath + QStringLiteral(".sig"), "\x01\x02 kein Base64 \xff");
       },
       kRefused, true},
      // A valid signature made too long to be one is not read.
      {"signature past 4 KiB",
       [&] {
         publish(newer);
         server.serve(kListPath + QStringLiteral(".sig"), signer.signText(newer) + QByteArray(5000, '\n'));
       },
       kRefused, true},
  };
  const QByteArray settingsBefore = settingsBytes();
  for (const Case& c : cases) {
    for (const bool manual : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (manual ? " (manual)" : " (automatic)"));
      // Set again in each round because the "server stopped" case points the property elsewhere,
      // which would carry over into the cases after it.
      qApp->setProperty("updateUrl", server.url(kListPath));
      c.arrange();
      clearToast();
      // Present in each round, although no box is expected, so that an unexpected offer is
      // recorded and answered.
      ModalAnswer noOffer(QStringLiteral("Später"));
      runCheck(manual);
      EXPECT_FALSE(noOffer.seen().shown);
      if (manual) {
        EXPECT_TRUE(toastText(*window).startsWith(c.manualText)) << toastText(*window).toStdString();
        EXPECT_EQ(toastWarns(*window), c.warning);
      } else {
        EXPECT_EQ(toastText(*window), QString());
      }
    }
  }
  EXPECT_EQ(settingsBytes(), settingsBefore);
}

TEST_F(UpdateCheck, WithTheUpdaterTheCheckIsHandedOverWithToastAndQuitGuard) {
  appupdate::setUpdaterAvailableOverride(true);
  // Keeps what the handler was given, so the test can call the two callbacks itself after the
  // hand-over.
  struct Handed {
    QWidget* parent;
    bool manual;
    appupdate::StatusCallback status;
    appupdate::QuitGuard mayQuit;
  };
  std::optional<Handed> handed;
  appupdate::setCheckHandler(
      [&](QWidget* parent, bool manual, appupdate::StatusCallback status, appupdate::QuitGuard mayQuit) {
        handed = Handed{parent, manual, std::move(status), std::move(mayQuit)};
      });
  publish(listOffering(QStringLiteral("3.0")));

  window->context().commands().action(QStringLiteral("updates"))->trigger();
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->parent, window.get());
  EXPECT_TRUE(handed->manual);
  // No access manager under the window means that it has not begun a download of its own beside
  // the updater.
  EXPECT_TRUE(window->findChildren<QNetworkAccessManager*>().isEmpty());

  handed->status(QStringLiteral("Das Update wird bereits geladen"), false);
  EXPECT_EQ(toastText(*window), QStringLiteral("Das Update wird bereits geladen"));
  EXPECT_FALSE(toastWarns(*window));
  handed->status(QStringLiteral("Update-Prüfung fehlgeschlagen: x"), true);
  EXPECT_EQ(toastText(*window), QStringLiteral("Update-Prüfung fehlgeschlagen: x"));
  EXPECT_TRUE(toastWarns(*window));

  EXPECT_TRUE(handed->mayQuit());  // nothing unsaved: no question
  // Leaves an unsaved change, so that the quit guard now has a reason to ask.
  addBox(*window, 0, 0, 20);
  {
    ModalAnswer cancel(QStringLiteral("Abbrechen"));
    EXPECT_FALSE(handed->mayQuit());
    EXPECT_TRUE(cancel.seen().shown);
  }
  EXPECT_TRUE(window->context().document()->modified());

  window->checkForUpdates(false);
  EXPECT_FALSE(handed->manual);
  // The condition never holds, so this simply runs the event loop for 300 ms, time in which a
  // stray request would reach the server.
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(server.paths().isEmpty());
}

TEST_F(UpdateCheck, TwoChecksAtOnceEachReportAndAClosedWindowHearsNothing) {
  const QString slowPath = QStringLiteral("/langsam.json");
  const QString fastPath = QStringLiteral("/schnell.json");
  publish(listOffering(QStringLiteral("2.3.4")), slowPath);
  server.setMode(slowPath, LServer::Mode::SlowChunks);
  server.setChunks(16, 20);
  publish(R"({"programs":[]})", fastPath);

  clearToast();
  QStringList toasts;
  qApp->setProperty("updateUrl", server.url(slowPath));
  window->checkForUpdates(true);
  // Changed while the first check is still under way: each check has to keep the address it
  // started with, or both would report the same outcome.
  qApp->setProperty("updateUrl", server.url(fastPath));
  window->checkForUpdates(true);
  EXPECT_TRUE(waitUntil([&] {
    // Collects each new toast text in order. On the empty list value(-1) yields a null string
    // instead of reading out of range, so the first text is added too.
    if (const QString text = toastText(*window); !text.isEmpty() && toasts.value(toasts.size() - 1) != text)
      toasts << text;
    return checkEnded();
  }));
  // The list started second arrives first and holds no entry; the slow one reports afterwards that
  // 2.3.5 is current.
  EXPECT_EQ(toasts, (QStringList{kNoInformation, QStringLiteral("Tarvik ist aktuell (2.3.5)")}));

  // Taken down while the list still arrives.
  qApp->setProperty("updateUrl", server.url(slowPath));
  window->checkForUpdates(true);
  // The first check asked for this path once, so a count of two shows that the new request has
  // arrived and its slow answer is due.
  ASSERT_TRUE(waitUntil([&] { return server.paths().count(slowPath) == 2; }));
  window.reset();
  waitUntil([] { return false; }, 1500);
  // The single signature request is that of the earlier check; the one cut short by closing the
  // window did not go on to its second step.
  EXPECT_EQ(server.paths().count(slowPath + QStringLiteral(".sig")), 1);
}

}  // namespace
}  // namespace tvk::test
