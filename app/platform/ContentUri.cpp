#include "app/platform/ContentUri.h"

#include "io/GermanCauses.h"
#include "io/WriteFailure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <map>
#include <utility>

namespace tvk::app::platform {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;
constexpr int kWriteBackMs = 700;

QString& pendingUri() {
  static QString uri;
  return uri;
}

bool isFileUri(const QString& uri) {
  return uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

bool isUri(const QString& uri) {
  return isFileUri(uri) || uri.startsWith(QLatin1String("content:"), Qt::CaseInsensitive);
}

// Where the file layer finds what a URI names: a "file:" URI is a local path,
// anything else goes to the file layer as it stands.
QString fileLayerPath(const QString& uri) {
  return isFileUri(uri) ? QUrl(uri).toLocalFile() : uri;
}

// Modification time and size in one number: a save changes at least one.
qint64 signatureOf(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return -1;
  return info.lastModified().toMSecsSinceEpoch() * 1000 + info.size();
}

// Writes saves of local copies back to the URIs they came from, once a copy
// has stayed unchanged for a whole tick, so that a save in progress is never
// sent half-written.
class SaveSync : public QObject {
 public:
  explicit SaveSync(QObject* parent) : QObject(parent) {
    // Each tick is armed anew when the previous one is done, so that ticks a
    // busy machine delays are never caught up in a burst: a copy counts as
    // unchanged only after a whole tick has really passed.
    timer_.setSingleShot(true);
    timer_.setInterval(kWriteBackMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      writeBack();
      timer_.start();
    });
  }

  void watch(const QString& copy, const QString& uri) {
    Entry& entry = entries_[copy];
    entry.uri = uri;
    entry.synced = signatureOf(copy);
    entry.previous = -2;
    if (!timer_.isActive()) timer_.start();
  }

 private:
  struct Entry {
    QString uri;
    qint64 synced = -1;    // the copy as the URI's file last held it
    qint64 previous = -2;  // seen at the tick before, while it differed
  };

  void writeBack() {
    for (auto& [copy, entry] : entries_) {
      if (!QFileInfo::exists(copy)) continue;
      const qint64 signature = signatureOf(copy);
      if (signature == entry.synced) continue;
      if (signature != entry.previous) {
        entry.previous = signature;
        continue;
      }
      QString failure;
      const bool ok = transfer(copy, fileLayerPath(entry.uri), &failure);
      // A failed transfer waits for the next change of the copy.
      entry.synced = signature;
      qInfo("Tarvik: %s → %s %s", QFileInfo(copy).fileName().toLocal8Bit().constData(),
            entry.uri.toLocal8Bit().constData(), ok ? "übertragen" : "FEHLER");
      if (!ok)
        qWarning("Tarvik: Speichern am gewählten Ort fehlgeschlagen: %s", failure.toLocal8Bit().constData());
    }
  }

  // The whole copy is read before the target is touched, and the target is
  // replaced only by a complete file: a failure leaves it as it was.
  static bool transfer(const QString& copy, const QString& target, QString* failure) {
    QFile source(copy);
    errno = 0;
    if (!source.open(QIODevice::ReadOnly)) {
      *failure = io::readFailureCause(copy, errno);
      return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
      *failure = io::readFailureCause(copy, errno);
      return false;
    }
    QSaveFile destination(target);
    errno = 0;
    if (!destination.open(QIODevice::WriteOnly) || destination.write(bytes) != bytes.size() ||
        !destination.flush() || !destination.commit()) {
      *failure = io::writeFailureCause(errno, target, bytes.size());
      if (failure->isEmpty()) *failure = QStringLiteral("die Datei ließ sich nicht schreiben");
      destination.cancelWriting();
      return false;
    }
    return true;
  }

  std::map<QString, Entry> entries_;
  QTimer timer_;
};

SaveSync& saveSync() {
  static SaveSync* sync = nullptr;
  if (!sync) {
    sync = new SaveSync(QCoreApplication::instance());
    QObject::connect(sync, &QObject::destroyed, [] { sync = nullptr; });
  }
  return *sync;
}

// The file's name as the URI tells it: percent-encoded document ids such as
// "primary%3AModelle%2Fnabe.tvpart" are decoded and cut after the last "/"
// and ":", and characters no file name may hold become "_".
QString copyName(const QString& uri) {
  QString name = uri.mid(uri.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty() || name.contains(QLatin1Char('%')) || name.contains(QLatin1Char(':'))) {
    name = QUrl::fromPercentEncoding(uri.toUtf8());
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
  }
  static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x{0}-\\x{1f}]"));
  name.replace(forbidden, QStringLiteral("_"));
  // "." and ".." would name the copy folder or the one above it.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return QStringLiteral("Datei");
  return name;
}

// A folder of its own for each copy, named by the time in base 36. Two files of
// one name opened within the same millisecond must not share a copy, or saving
// one would be written back to the other's URI.
QString freshCopyFolder() {
  const QDir base(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                  QStringLiteral("/geoeffnet"));
  base.mkpath(QStringLiteral("."));
  qint64 stamp = QDateTime::currentMSecsSinceEpoch();
  while (!base.mkdir(QString::number(stamp, 36)) && base.exists(QString::number(stamp, 36))) ++stamp;
  return base.filePath(QString::number(stamp, 36));
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

QString pendingOpenRequest() {
  return std::exchange(pendingUri(), QString());
}

void setPendingOpenRequest(const QString& uri) {
  pendingUri() = uri;
}

QString localFileForUri(const QString& uri, QString* error) {
  if (!isUri(uri)) return uri;
  QFile source(fileLayerPath(uri));
  errno = 0;
  if (!source.open(QIODevice::ReadOnly)) {
    setError(error, QStringLiteral("Datei nicht lesbar: ") + io::readFailureCause(source.fileName(), errno));
    return {};
  }
  const QString local = QDir(freshCopyFolder()).filePath(copyName(uri));
  QFile copy(local);
  if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    setError(error, QStringLiteral("Zwischenspeicher nicht beschreibbar"));
    return {};
  }
  // A short copy would be saved back over the whole file later: any failure
  // while copying drops the copy.
  QString failure;
  while (failure.isEmpty()) {
    const QByteArray chunk = source.read(kChunkBytes);
    if (chunk.isEmpty()) {
      if (source.error() != QFileDevice::NoError)
        failure = QStringLiteral("Datei nicht lesbar: ") + io::readFailureCause(source.fileName(), errno);
      break;
    }
    if (copy.write(chunk) != chunk.size()) failure = QStringLiteral("Zwischenspeicher nicht beschreibbar");
  }
  if (failure.isEmpty() && !copy.flush()) failure = QStringLiteral("Zwischenspeicher nicht beschreibbar");
  copy.close();
  if (!failure.isEmpty()) {
    copy.remove();
    setError(error, failure);
    return {};
  }
  saveSync().watch(local, uri);
  return local;
}

bool shareFile(const QString& path, const QString& title) {
  Q_UNUSED(title);  // this desktop's handler shows no title
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace tvk::app::platform
