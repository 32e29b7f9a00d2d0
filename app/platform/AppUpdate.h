// The updater of a Windows installation: a version list signed with the
// maker's P-256 key, the offer of a newer release, its download (checked by
// size and SHA-256 against the signed list) and the start of the installer or,
// for a portable installation, of a PowerShell script that unpacks the archive
// over the program folder.
//
// Nothing of a list is read before its signature has verified, and nothing
// downloaded is started before it matches the signed entry. Outside text never
// reaches a command line or a path unchecked: programs start from argument
// lists, and the version that names the package file is restricted to a safe
// alphabet. An old list with a valid signature can only hold updates back, as
// only a release newer than the running program is ever offered or installed.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

class QIODevice;

namespace tvk::app::appupdate {

// The one entry of the version list that concerns this program.
struct Release {
  QString version;
  QString url;
  QString sha256;  // lower-case hexadecimal
  QString fileName;
  qint64 size = 0;  // 0: not given, not compared
};

using StatusCallback = std::function<void(const QString& text, bool warning)>;
using QuitGuard = std::function<bool()>;

// Whether this platform has the built-in updater (Windows).
bool updaterAvailable();

// Starts a manual or automatic check on a worker thread. The list address is the
// application's property "updateUrl", else versionListUrl().
void check(QWidget* parent, bool manual, StatusCallback status, QuitGuard mayQuit);

QString versionListUrl();

// The worker's part of a check: list and signature fetched, the result posted
// to handleVersionList on the GUI thread.
void fetchVersionList(QPointer<QWidget> parent, bool manual, const QString& url, const StatusCallback& status,
                      const QuitGuard& mayQuit);
// Reports, or offers the release; nothing of a list is read unless its
// signature is valid.
void handleVersionList(QPointer<QWidget> parent, bool manual, const QByteArray& list, const QString& error,
                       bool signatureValid, const StatusCallback& status, const QuitGuard& mayQuit);

// True while a check or a download runs (GUI thread only).
bool busy();

// Blocking GET with the updater's User-Agent and transfer timeout. Received
// bytes go to the sink, else to out; more than maxBytes ends the transfer with
// an error. Returns empty on success, "abgebrochen" after a cancel, else the
// German or network error text. Only http and https addresses are fetched.
QString httpGet(const QString& url, QIODevice* sink, QByteArray* out,
                const std::function<void(qint64)>& progress, std::atomic<bool>* cancel, qint64 maxBytes = 0);

// Base64 DER signature over the SHA-256 of the list bytes; an empty key means
// the built-in one.
bool verifyListSignature(const QByteArray& list, const QByteArray& signatureText,
                         const QByteArray& publicKey = {});
// r‖s, 32 bytes each, from a DER SEQUENCE of two INTEGERs; empty when malformed.
QByteArray derToRawSignature(const QByteArray& der);
bool readDerInteger(const QByteArray& der, int& position, QByteArray& value);
// x‖y of the maker's public key (or of the key a test set).
QByteArray listSigningKey();

// The release of this platform and install kind from a (verified) list; an
// empty version means no usable entry.
Release readRelease(const QByteArray& list, bool portable);
// An address the updater fetches: http or https with a host.
bool usableUrl(const QString& text);
// Dot-separated numeric versions; with equal common segments the longer wins.
bool isNewerVersion(const QString& candidate, const QString& installed);

// Where packages are downloaded to: "update" in the scratch folder, created.
QString updateFolder();
// Empty when the file is the release's package, else the German reason.
QString verifyDownload(const QString& path, const Release& release);
// Checks the package once more against the signed entry, asks the quit guard,
// and starts the installer or the unpacking script; the program then quits.
void installUpdate(QPointer<QWidget> parent, const QString& path, const Release& release, QuitGuard mayQuit);
// The text as a single-quoted PowerShell string.
QString psQuote(const QString& text);
// The script that replaces the portable installation once the process has ended
// (CR LF lines); paths are given as they are and quoted here.
QString updateScript(qint64 processId, const QString& unpackFolder, const QString& package,
                     const QString& programFolder);

// Seams for tests, which run on Linux without a network of the maker.
void setUpdaterAvailableOverride(std::optional<bool> available);
void setPortableOverride(std::optional<bool> portable);
void setTransferTimeoutMs(int ms);                // 0: the normal 30 s
void setQuitHandler(std::function<void()> quit);  // empty: quit the application
void setListKeyOverride(const QByteArray& key);   // empty: the maker's key
// Takes every check in place of the updater (empty: the updater checks).
using CheckHandler =
    std::function<void(QWidget* parent, bool manual, StatusCallback status, QuitGuard mayQuit)>;
void setCheckHandler(CheckHandler handler);

}  // namespace tvk::app::appupdate
