// The update check as a module of the main window: the command "updates" and
// the window's checkForUpdates. Where the platform has its updater, the check
// is handed over to it with a toast for its news and the question about
// unsaved changes as its quit guard. Elsewhere (Linux) the window fetches the
// version list and its signature, trusts the list only once the signature
// has verified with the program's key, and offers a newer version's .deb
// package for download in the browser; it downloads and starts nothing itself
// and reads or writes no setting.
#pragma once

#include "app/shell/WindowModule.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class QNetworkRequest;

namespace tvk::app {

struct VersionListDecision;

// A transfer that sends no data for this long is given up.
constexpr int kVersionListTimeoutMs = 10000;
// A list is a few hundred bytes and its signature under a hundred; anything
// far larger is not one and is not read into memory.
constexpr qint64 kVersionListMaxBytes = qint64(1) << 20;
constexpr qint64 kListSignatureMaxBytes = 4096;

// GET of the address with the program's User-Agent and transfer time-out.
QNetworkRequest versionListRequest(const QString& url);

class UpdateCheckModule : public UpdateChecking {
 public:
  explicit UpdateCheckModule(WindowContext& context) : context_(context) {}
  // Requests still running end here, so that no answer reaches a window being
  // taken down.
  ~UpdateCheckModule() override;

  void addCommands() override;
  void checkForUpdates(bool manual) override;
  void handleVersionList(QNetworkReply* reply, QNetworkAccessManager* manager, bool manual) override;

 private:
  void handleSignature(QNetworkReply* reply, QNetworkAccessManager* manager, const QByteArray& list,
                       bool manual);
  void offer(const VersionListDecision& decision);

  WindowContext& context_;
  QList<QPointer<QNetworkAccessManager>> managers_;
};

}  // namespace tvk::app
