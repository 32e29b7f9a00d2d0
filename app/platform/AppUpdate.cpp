#include "app/platform/AppUpdate.h"

#include "app/platform/MessageBoxes.h"
#include "app/platform/Platform.h"
#include "app/platform/ProgramLauncher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tvk::app::appupdate {

namespace {

constexpr int kTransferTimeoutMs = 30000;
constexpr qint64 kCheckIntervalS = 43200;
// A version list is a few hundred bytes and its signature under a hundred:
// anything far larger is not one and is not read into memory.
constexpr qint64 kListMaxBytes = 1 << 20;
constexpr qint64 kSignatureMaxBytes = 4096;
// A package whose list gives no size is still bounded.
constexpr qint64 kPackageMaxBytes = qint64(2) << 30;
constexpr qint64 kMiB = 1048576;
constexpr int kCancelPollMs = 100;
// An answer held in memory (list, signature) must be complete within this many
// transfer timeouts.
constexpr int kWholeTransferFactor = 4;

const QString kAborted = QStringLiteral("abgebrochen");

// Read and written on the GUI thread only.
bool& busyFlag() {
  static bool flag = false;
  return flag;
}

std::optional<bool>& availableOverride() {
  static std::optional<bool> value;
  return value;
}

std::optional<bool>& portableOverride() {
  static std::optional<bool> value;
  return value;
}

std::atomic<int>& transferTimeout() {
  static std::atomic<int> ms{0};
  return ms;
}

CheckHandler& checkHandler() {
  static CheckHandler handler;
  return handler;
}

std::function<void()>& quitHandler() {
  static std::function<void()> handler;
  return handler;
}

bool portable() {
  if (portableOverride()) return *portableOverride();
  return !platform::portableRoot().isEmpty();
}

QString appVersion() {
  return QCoreApplication::applicationVersion();
}

qint64 now() {
  return QDateTime::currentSecsSinceEpoch();
}

void postToGui(std::function<void()> step) {
  // A worker that ends after the application object is gone has no one to tell.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
}

void startWorker(std::function<void()> job) {
  QThread* thread = QThread::create(std::move(job));
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

QString listUrl() {
  const QString url = QCoreApplication::instance()->property("updateUrl").toString();
  return url.isEmpty() ? versionListUrl() : url;
}

// Decimal comma, no group separator, as the rest of the interface writes sizes.
QString germanNumber(double value, int decimals) {
  QLocale locale(QLocale::German, QLocale::Germany);
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}

struct CheckJob {
  QPointer<QWidget> parent;
  bool manual = false;
  QString url;
  StatusCallback status;
  QuitGuard mayQuit;
};

void warn(QPointer<QWidget> parent, const QString& text) {
  showWarningBox(parent.data(), text, QStringLiteral("Update"));
}

QString powershellProgram() {
#ifdef Q_OS_WIN
  // The system's own copy, not one that happens to lie in a folder searched first.
  const QString root = qEnvironmentVariable("SystemRoot");
  const QString full = root + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  if (!root.isEmpty() && QFileInfo::exists(full)) return full;
#endif
  return QStringLiteral("powershell.exe");
}

void quitForInstall() {
  if (quitHandler()) {
    quitHandler()();
    return;
  }
  // Ends the event loop at once: the quit guard has already been asked.
  QCoreApplication::exit(0);
}

void download(QPointer<QWidget> parent, const Release& release, const QString& target,
              std::function<void(const QString&)> done) {
  busyFlag() = true;
  auto* dialog = new QProgressDialog(parent.data());
  dialog->setLabelText(QStringLiteral("Tarvik %1 wird geladen …").arg(release.version));
  dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
  const qint64 kib = release.size / 1024;
  dialog->setRange(0, kib < 1 ? 0 : int(std::min<qint64>(kib, INT_MAX)));
  dialog->setWindowTitle(QStringLiteral("Update"));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(0);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setValue(0);
  dialog->show();

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(dialog, &QProgressDialog::canceled, dialog, [cancel] { *cancel = true; });
  const QPointer<QProgressDialog> guarded(dialog);

  startWorker([release, target, guarded, done = std::move(done), cancel] {
    const QString version = release.version;
    const qint64 size = release.size;
    const auto progress = [guarded, version, size](qint64 received) {
      postToGui([guarded, version, size, received] {
        if (!guarded) return;
        if (size > 0) guarded->setValue(int(std::min(received, size) / 1024));
        guarded->setLabelText(QStringLiteral("Tarvik %1 wird geladen … %2 von %3 MB")
                                  .arg(version, germanNumber(double(received) / kMiB, 1),
                                       germanNumber(double(size) / kMiB, 0)));
      });
    };

    const QString partial = target + QStringLiteral(".part");
    QString error;
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      error = QStringLiteral("Die Datei konnte nicht angelegt werden.");
    } else {
      error =
          httpGet(release.url, &file, nullptr, progress, cancel.get(), size > 0 ? size : kPackageMaxBytes);
      if (!file.flush() && error.isEmpty())
        error = QStringLiteral("Die Datei konnte nicht geschrieben werden.");
      file.close();
      if (error.isEmpty()) error = verifyDownload(partial, release);
      if (error.isEmpty()) {
        // One rename replaces an earlier package of the same name, which
        // stays untouched until the new one has proved itself.
        std::error_code failed;
        std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), failed);
        if (failed) error = QStringLiteral("Die Datei konnte nicht gespeichert werden.");
      }
      if (!error.isEmpty()) QFile::remove(partial);
    }

    postToGui([guarded, done, error] {
      busyFlag() = false;
      if (guarded) {
        guarded->hide();
        guarded->deleteLater();
      }
      if (done) done(error);
    });
  });
}

void offer(QPointer<QWidget> parent, const Release& release, bool manual, const QuitGuard& mayQuit) {
  const QDir folder(updateFolder());
  const QString local = folder.filePath(release.fileName);
  for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    if (info.fileName() != release.fileName) QFile::remove(info.absoluteFilePath());
  const bool ready = QFileInfo::exists(local) && verifyDownload(local, release).isEmpty();

  const QString first =
      ready ? QStringLiteral("Das Update ist bereits heruntergeladen.")
            : QStringLiteral("Download: %1 MB").arg(germanNumber(double(release.size) / kMiB, 0));
  QList<BoxButton> buttons = {
      {ready ? QStringLiteral("Installieren") : QStringLiteral("Aktualisieren"), BoxButton::Accept},
      {QStringLiteral("Später"), BoxButton::Reject}};
  if (!manual) buttons.append({QStringLiteral("Überspringen"), BoxButton::Destructive});
  const int choice = askChoice(
      parent.data(), BoxIcon::Information, QStringLiteral("Update verfügbar"),
      QStringLiteral("Tarvik %1 ist verfügbar (installiert: %2).").arg(release.version, appVersion()),
      QStringLiteral("%1\nTarvik wird dafür beendet und danach neu gestartet. "
                     "Deine Dateien und Einstellungen bleiben erhalten.")
          .arg(first),
      buttons);

  if (choice == 2) {
    QSettings().setValue(QStringLiteral("updateSkip"), release.version);
    return;
  }
  if (choice != 0) return;
  if (ready) {
    installUpdate(parent, local, release, mayQuit);
    return;
  }
  download(parent, release, local, [parent, release, local, mayQuit](const QString& error) {
    if (error == kAborted) return;
    if (!error.isEmpty()) {
      warn(parent, QStringLiteral("Das Update konnte nicht geladen werden.\n\n") + error);
      return;
    }
    installUpdate(parent, local, release, mayQuit);
  });
}

}  // namespace

void handleVersionList(QPointer<QWidget> parent, bool manual, const QByteArray& list, const QString& error,
                       bool signatureValid, const StatusCallback& status, const QuitGuard& mayQuit) {
  busyFlag() = false;
  const auto say = [&](const QString& text, bool warning) {
    if (manual && status) status(text, warning);
  };
  if (!error.isEmpty()) {
    say(QStringLiteral("Update-Prüfung fehlgeschlagen: ") + error, true);
    return;
  }
  if (!signatureValid) {
    say(QStringLiteral("Die Versionsliste ist nicht gültig signiert – Update abgelehnt"), true);
    return;
  }
  const Release release = readRelease(list, portable());
  if (release.version.isEmpty() || release.url.isEmpty()) {
    say(QStringLiteral("Keine Versionsinformationen gefunden"), true);
    return;
  }
  QSettings().setValue(QStringLiteral("updateLastCheck"), now());
  if (!isNewerVersion(release.version, appVersion())) {
    say(QStringLiteral("Tarvik ist aktuell (%1)").arg(appVersion()), false);
    return;
  }
  if (!manual && QSettings().value(QStringLiteral("updateSkip")).toString() == release.version) return;
  offer(parent, release, manual, mayQuit);
}

void fetchVersionList(QPointer<QWidget> parent, bool manual, const QString& url, const StatusCallback& status,
                      const QuitGuard& mayQuit) {
  QByteArray list;
  const QString error = httpGet(url, nullptr, &list, {}, nullptr, kListMaxBytes);
  bool valid = false;
  if (error.isEmpty()) {
    QByteArray signature;
    if (httpGet(url + QStringLiteral(".sig"), nullptr, &signature, {}, nullptr, kSignatureMaxBytes).isEmpty())
      valid = verifyListSignature(list, signature);
  }
  postToGui([parent, manual, list, error, valid, status, mayQuit] {
    handleVersionList(parent, manual, list, error, valid, status, mayQuit);
  });
}

bool updaterAvailable() {
  if (availableOverride()) return *availableOverride();
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

QString versionListUrl() {
  return QStringLiteral("https://www.kestrune.de/download/latest.json");
}

bool busy() {
  return busyFlag();
}

void check(QWidget* parent, bool manual, StatusCallback status, QuitGuard mayQuit) {
  if (checkHandler()) {
    checkHandler()(parent, manual, std::move(status), std::move(mayQuit));
    return;
  }
  if (busyFlag()) {
    if (manual && status) status(QStringLiteral("Das Update wird bereits geladen"), false);
    return;
  }
  if (!manual) {
    QSettings settings;
    if (!settings.value(QStringLiteral("checkUpdates"), true).toBool()) return;
    // A last check in the future (a clock set back) does not block checks.
    const qint64 since = now() - settings.value(QStringLiteral("updateLastCheck"), 0).toLongLong();
    if (since >= 0 && since < kCheckIntervalS) return;
  }
  busyFlag() = true;
  CheckJob job{QPointer<QWidget>(parent), manual, listUrl(), std::move(status), std::move(mayQuit)};
  startWorker([job] { fetchVersionList(job.parent, job.manual, job.url, job.status, job.mayQuit); });
}

QString httpGet(const QString& url, QIODevice* sink, QByteArray* out,
                const std::function<void(qint64)>& progress, std::atomic<bool>* cancel, qint64 maxBytes) {
  const QUrl address(url, QUrl::StrictMode);
  if (!usableUrl(url)) return QStringLiteral("Die Adresse ist keine HTTP- oder HTTPS-Adresse.");
  const int timeoutMs = transferTimeout() > 0 ? transferTimeout().load() : kTransferTimeoutMs;

  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Tarvik/") + appVersion()));
  request.setTransferTimeout(timeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  const std::unique_ptr<QNetworkReply> reply(manager.get(request));

  qint64 received = 0;
  QString ownError;
  const auto take = [&] {
    if (!ownError.isEmpty()) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    received += chunk.size();
    if (maxBytes > 0 && received > maxBytes) {
      ownError = QStringLiteral("Die Antwort ist größer als erwartet (mehr als %1 Bytes).").arg(maxBytes);
      reply->abort();
      return;
    }
    if (sink) {
      if (sink->write(chunk) != chunk.size()) {
        ownError = QStringLiteral("Die Datei konnte nicht geschrieben werden.");
        reply->abort();
        return;
      }
    } else if (out) {
      out->append(chunk);
    }
    if (progress) progress(received);
    if (cancel && *cancel) reply->abort();
  };

  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A cancel also ends a transfer that receives nothing.
  QTimer poll;
  if (cancel) {
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (*cancel && !reply->isFinished()) reply->abort();
    });
    poll.start(kCancelPollMs);
  }
  // A list arriving a byte at a time would keep the check busy for hours.
  QTimer deadline;
  if (!sink) {
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
      if (reply->isFinished()) return;
      ownError = QStringLiteral("Zeitüberschreitung: die Antwort kam nicht innerhalb von %1 s")
                     .arg(kWholeTransferFactor * timeoutMs / 1000.0);
      reply->abort();
    });
    deadline.start(kWholeTransferFactor * timeoutMs);
  }
  if (!reply->isFinished()) loop.exec();
  poll.stop();
  deadline.stop();
  if (reply->error() == QNetworkReply::NoError) take();

  if (cancel && *cancel) return kAborted;
  if (!ownError.isEmpty()) return ownError;
  if (reply->error() == QNetworkReply::OperationCanceledError)
    return QStringLiteral("Zeitüberschreitung: keine Daten seit %1 s").arg(timeoutMs / 1000.0);
  if (reply->error() != QNetworkReply::NoError) return reply->errorString();
  return {};
}

QString updateFolder() {
  const QString folder = QDir(platform::scratchFolder()).filePath(QStringLiteral("update"));
  QDir().mkpath(folder);
  return folder;
}

QString verifyDownload(const QString& path, const Release& release) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("Die Datei fehlt.");
  if (release.size > 0 && file.size() != release.size)
    return QStringLiteral("Die Größe stimmt nicht (%1 statt %2 Bytes).").arg(file.size()).arg(release.size);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return QStringLiteral("Die Datei ist nicht lesbar.");
  if (release.sha256.size() != 64)
    return QStringLiteral("Die Versionsliste enthält keine gültige Prüfsumme (SHA-256).");
  if (QString::fromLatin1(hash.result().toHex()) != release.sha256)
    return QStringLiteral("Die Prüfsumme (SHA-256) stimmt nicht.");
  return {};
}

void installUpdate(QPointer<QWidget> parent, const QString& path, const Release& release, QuitGuard mayQuit) {
  if (mayQuit && !mayQuit()) return;
  // The package may have changed while the quit guard waited for the user:
  // only what still matches the signed entry of a newer release is started.
  if (!isNewerVersion(release.version, appVersion()) || QFileInfo(path).fileName() != release.fileName ||
      !verifyDownload(path, release).isEmpty()) {
    QFile::remove(path);
    warn(parent, QStringLiteral("Das Update konnte nicht gestartet werden."));
    return;
  }

  const QString programFolder = QCoreApplication::applicationDirPath();
  bool started = false;
  if (portable()) {
    const QDir folder(updateFolder());
    const QString script = folder.filePath(QStringLiteral("update.ps1"));
    const QString text = updateScript(QCoreApplication::applicationPid(),
                                      folder.filePath(QStringLiteral("entpackt")), path, programFolder);
    // Windows PowerShell reads a script without byte-order mark in the ANSI
    // code page, which would garble folder names outside ASCII.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QSaveFile file(script);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
      started = platform::startDetached(
          powershellProgram(),
          {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
           QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-File"),
           QDir::toNativeSeparators(script)});
  } else {
    started = platform::startDetached(QDir::toNativeSeparators(path),
                                      {QStringLiteral("/S"), QStringLiteral("/UPDATE")});
  }
  if (started) {
    quitForInstall();
    return;
  }
  warn(parent, QStringLiteral("Das Update konnte nicht gestartet werden."));
}

QString psQuote(const QString& text) {
  // PowerShell also ends a single-quoted string at the typographic single
  // quotes; doubling any of them keeps it as one literal character.
  QString quoted;
  quoted.reserve(text.size() + 2);
  quoted += u'\'';
  for (const QChar c : text) {
    quoted += c;
    if (c == u'\'' || c == u'\u2018' || c == u'\u2019' || c == u'\u201A' || c == u'\u201B') quoted += c;
  }
  quoted += u'\'';
  return quoted;
}

QString updateScript(qint64 processId, const QString& unpackFolder, const QString& package,
                     const QString& programFolder) {
  // Waits for this process to end, unpacks the archive, saves every file it
  // replaces and puts them back on any error; the program (new or old) is
  // started again in every case. Paths are used literally throughout.
  static const char* const kLines[] = {
      "$ErrorActionPreference = 'Stop'",
      "$unpacked = %2",
      "$package = %3",
      "$target = %4",
      "$backup = $unpacked + '-sicherung'",
      "$program = [System.IO.Path]::Combine($target, 'Tarvik.exe')",
      "try { Wait-Process -Id %1 -Timeout 120 } catch {}",
      "if (Get-Process -Id %1 -ErrorAction SilentlyContinue) { Start-Process -FilePath $program; exit 1 }",
      "$copied = @()",
      "try {",
      "  Remove-Item -Recurse -Force -LiteralPath $unpacked, $backup -ErrorAction SilentlyContinue",
      "  Add-Type -AssemblyName System.IO.Compression.FileSystem",
      "  [System.IO.Compression.ZipFile]::ExtractToDirectory($package, $unpacked)",
      "  $source = [System.IO.Path]::Combine($unpacked, 'Tarvik')",
      "  if (-not [System.IO.File]::Exists([System.IO.Path]::Combine($source, 'Tarvik.exe'))) {"
      " throw 'Tarvik\\Tarvik.exe fehlt im Archiv.' }",
      "  $root = [System.IO.Path]::GetFullPath($source).TrimEnd('\\')",
      "  foreach ($file in Get-ChildItem -LiteralPath $source -Recurse -File -Force) {",
      "    $relative = $file.FullName.Substring($root.Length).TrimStart('\\')",
      "    $destination = [System.IO.Path]::Combine($target, $relative)",
      "    $saved = [System.IO.Path]::Combine($backup, $relative)",
      "    [System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($destination)) | "
      "Out-Null",
      "    if ([System.IO.File]::Exists($destination)) {",
      "      [System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($saved)) | Out-Null",
      "      [System.IO.File]::Copy($destination, $saved, $true)",
      "      $copied += ,@($destination, $saved)",
      "    } else {",
      "      $copied += ,@($destination, $null)",
      "    }",
      "    [System.IO.File]::Copy($file.FullName, $destination, $true)",
      "  }",
      "} catch {",
      "  [array]::Reverse($copied)",
      "  foreach ($entry in $copied) {",
      "    try {",
      "      if ($entry[1]) { [System.IO.File]::Copy($entry[1], $entry[0], $true) }"
      " else { [System.IO.File]::Delete($entry[0]) }",
      "    } catch {}",
      "  }",
      "  Start-Process -FilePath $program",
      "  exit 1",
      "}",
      "Remove-Item -Recurse -Force -LiteralPath $unpacked, $backup, $package -ErrorAction SilentlyContinue",
      "Start-Process -FilePath $program",
  };
  QString script;
  for (const char* line : kLines) script += QString::fromLatin1(line) + QStringLiteral("\r\n");
  return script.arg(processId).arg(psQuote(QDir::toNativeSeparators(unpackFolder)),
                                   psQuote(QDir::toNativeSeparators(package)),
                                   psQuote(QDir::toNativeSeparators(programFolder)));
}

void setUpdaterAvailableOverride(std::optional<bool> available) {
  availableOverride() = available;
}

void setPortableOverride(std::optional<bool> portableMode) {
  portableOverride() = portableMode;
}

void setTransferTimeoutMs(int ms) {
  transferTimeout() = ms;
}

void setCheckHandler(CheckHandler handler) {
  checkHandler() = std::move(handler);
}

void setQuitHandler(std::function<void()> quit) {
  quitHandler() = std::move(quit);
}

}  // namespace tvk::app::appupdate
