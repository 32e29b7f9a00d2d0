// Files handed over as URIs: the local copy, its name and folder, and the
// write-back of saves to the file behind the URI.
#include "app/platform/ContentUri.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace tvk::test {
namespace {

namespace platform = app::platform;

QString fileUri(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

// Log lines of the write-back, caught for the test.
class CaughtMessages {
 public:
  CaughtMessages() { previous_ = qInstallMessageHandler(&CaughtMessages::catchOne); }
  ~CaughtMessages() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList caught;
    return caught;
  }

 private:
  static void catchOne(QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; }
  QtMessageHandler previous_ = nullptr;
};

// Limits the size of every file this process writes, so that writes fail as
// on a full disk; restored when it goes out of scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

void runEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

TEST(ContentUri, PlainPathsPassUnchanged) {
  for (const char* path : {"/home/x/welle.tvpart", "C:/Modelle/welle.tvpart", "relativ/teil.tvpart", ""}) {
    QString error = QStringLiteral("unberührt");
    EXPECT_EQ(platform::localFileForUri(QString::fromUtf8(path), &error), QString::fromUtf8(path));
    EXPECT_EQ(error, QStringLiteral("unberührt"));
  }
}

TEST(ContentUri, CopiesIntoAFreshFolderPerOpen) {
  TempDir dir;
  const QString source = dir.write(QStringLiteral("welle.tvpart"), "Inhalt");
  const QString base =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/geoeffnet/");
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  // The scheme in capitals is still a file URI.
  const QString upper = QStringLiteral("FILE://") + source;
  const QString first = platform::localFileForUri(upper);
  const QString second = platform::localFileForUri(upper);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
  for (const QString& copy : {first, second}) {
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("welle.tvpart"));
    EXPECT_EQ(readAll(copy), QByteArray("Inhalt"));
    const QString folder = QFileInfo(copy).absolutePath();
    EXPECT_EQ(QFileInfo(folder).absolutePath() + QLatin1Char('/'),
              QDir(base).absolutePath() + QLatin1Char('/'));
    bool ok = false;
    const qint64 stamp = QFileInfo(folder).fileName().toLongLong(&ok, 36);
    EXPECT_TRUE(ok);
    EXPECT_GE(stamp, before);
    EXPECT_EQ(QString::number(stamp, 36), QFileInfo(folder).fileName());  // lower-case digits
  }
}

TEST(ContentUri, NamesOfTheCopies) {
  TempDir dir;
  const struct {
    const char* stored;  // the source file's name on disk
    const char* uri;     // after "file://" + the folder
    const char* copy;
  } cases[] = {
      {"primary:Modelle/nabe.tvpart", "/primary%3AModelle%2Fnabe.tvpart", "nabe.tvpart"},
      {"a b.tvpart", "/a%20b.tvpart", "a b.tvpart"},
      {"x<y>z.tvpart", "/x%3Cy%3Ez.tvpart", "x_y_z.tvpart"},
      {"tab\tname", "/tab%09name", "tab_name"},
      // Nothing left after the last ":", or a name that would point at a folder.
      {"f:", "/f%3A", "Datei"},
      {"g:..", "/g%3A..", "Datei"},
  };
  for (const auto& k : cases) {
    dir.write(QString::fromUtf8(k.stored), "x");
    const QString uri = QStringLiteral("file://") + dir.path() + QString::fromUtf8(k.uri);
    QString error;
    const QString copy = platform::localFileForUri(uri, &error);
    EXPECT_EQ(QFileInfo(copy).fileName(), QString::fromUtf8(k.copy)) << k.uri << " " << error.toStdString();
  }
}

TEST(ContentUri, UnreadableSourcesFailWithTheFileLayersText) {
  TempDir dir;
  for (const QString& uri : {fileUri(dir.file(QStringLiteral("fehlt.tvpart"))),
                             QStringLiteral("content://x/y"), QStringLiteral("CONTENT://x/y")}) {
    QString error;
    EXPECT_TRUE(platform::localFileForUri(uri, &error).isEmpty()) << uri.toStdString();
    EXPECT_EQ(error, QStringLiteral("Datei nicht lesbar: die Datei existiert nicht")) << uri.toStdString();
  }
}

TEST(ContentUri, FailedCopyIsNoShortCopy) {
  TempDir dir;
  const QString source = dir.write(QStringLiteral("gross.tvpart"), QByteArray(3 << 20, 'x'));
  QString error;
  QString copy;
  {
    FileSizeLimit limit(1 << 20);
    copy = platform::localFileForUri(fileUri(source), &error);
  }
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_EQ(error, QStringLiteral("Zwischenspeicher nicht beschreibbar"));
}

// Saves the copy as an editor would: a new file over the old one.
void save(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

TEST(ContentUri, SavesReachTheUriOnceAfterAQuietTick) {
  TempDir dir;
  const QString target = dir.write(QStringLiteral("nabe.tvpart"), "alt");
  const QString uri = fileUri(target);
  const QString copy = platform::localFileForUri(uri);
  ASSERT_FALSE(copy.isEmpty());
  CaughtMessages messages;
  CaughtMessages::lines().clear();
  // The fresh copy itself is never written back.
  runEventsFor(1600);
  EXPECT_TRUE(CaughtMessages::lines().isEmpty()) << CaughtMessages::lines().join('\n').toStdString();

  save(copy, "erste Fassung");
  QThread::msleep(60);
  save(copy, "zweite, längere Fassung");
  QElapsedTimer sinceLastSave;
  sinceLastSave.start();
  qint64 arrived = -1;
  while (sinceLastSave.elapsed() < 2500) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (arrived < 0 && readAll(target) == QByteArray("zweite, längere Fassung"))
      arrived = sinceLastSave.elapsed();
    QThread::msleep(2);
  }
  // One quiet tick after the last save: 700 to 1400 ms, give or take the 5 %
  // by which Qt's coarse timers may fire early and a busy machine's delay.
  EXPECT_GE(arrived, 660);
  EXPECT_LE(arrived, 1400 + 300);
  EXPECT_EQ(CaughtMessages::lines(),
            QStringList{QStringLiteral("Tarvik: nabe.tvpart → ") + uri + QStringLiteral(" übertragen")});
}

TEST(ContentUri, FailedWriteBackLeavesTheTargetWhole) {
  TempDir dir;
  const QByteArray original(4000, 'o');
  const QString target = dir.write(QStringLiteral("nabe.tvpart"), original);
  const QString copy = platform::localFileForUri(fileUri(target));
  ASSERT_FALSE(copy.isEmpty());
  save(copy, QByteArray(9000, 'n'));
  CaughtMessages messages;
  CaughtMessages::lines().clear();
  {
    FileSizeLimit limit(5000);
    runEventsFor(1600);
  }
  EXPECT_EQ(readAll(target), original);
  ASSERT_EQ(CaughtMessages::lines().size(), 2) << CaughtMessages::lines().join('\n').toStdString();
  EXPECT_TRUE(CaughtMessages::lines()[0].endsWith(QStringLiteral(" FEHLER")));
  EXPECT_TRUE(CaughtMessages::lines()[1].startsWith(
      QStringLiteral("Tarvik: Speichern am gewählten Ort fehlgeschlagen: ")));
  // Not retried until the copy changes again.
  runEventsFor(1600);
  EXPECT_EQ(CaughtMessages::lines().size(), 2);
}

TEST(ContentUri, PendingRequestIsReadOnce) {
  EXPECT_TRUE(platform::pendingOpenRequest().isEmpty());
  platform::setPendingOpenRequest(QStringLiteral("content://x/y"));
  EXPECT_EQ(platform::pendingOpenRequest(), QStringLiteral("content://x/y"));
  EXPECT_TRUE(platform::pendingOpenRequest().isEmpty());
}

}  // namespace
}  // namespace tvk::test
