#include "app/updates/UpdateCheckModule.h"

#include "app/platform/AppUpdate.h"
#include "app/platform/MessageBoxes.h"
#include "app/shell/WindowContext.h"
#include "app/updates/VersionListDecision.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace tvk::app {

namespace {

// Set on a reply whose transfer was ended for its size.
constexpr char kTooLarge[] = "tvkTooLarge";
// The list's address as the property gave it; its signature lies beside it.
constexpr char kListUrl[] = "tvkListUrl";

QString appVersion() {
  return QCoreApplication::applicationVersion();
}

// The reply keeps what arrives until it is read; past the limit the transfer
// is aborted, so that no more than one network chunk beyond it is held.
QNetworkReply* getBounded(QNetworkAccessManager& manager, const QString& url, qint64 maxBytes) {
  QNetworkReply* reply = manager.get(versionListRequest(url));
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply, maxBytes](qint64 received, qint64 total) {
                     if ((received <= maxBytes && total <= maxBytes) || reply->property(kTooLarge).toBool())
                       return;
                     reply->setProperty(kTooLarge, true);
                     reply->abort();
                   });
  return reply;
}

bool tooLarge(const QNetworkReply* reply, qint64 maxBytes) {
  return reply->property(kTooLarge).toBool() || reply->bytesAvailable() > maxBytes;
}

}  // namespace

QNetworkRequest versionListRequest(const QString& url) {
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Tarvik/") + appVersion()));
  request.setTransferTimeout(kVersionListTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return request;
}

UpdateCheckModule::~UpdateCheckModule() {
  for (const QPointer<QNetworkAccessManager>& manager : managers_) {
    if (!manager) continue;
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) reply->disconnect();
    delete manager.data();
  }
}

void UpdateCheckModule::addCommands() {
  addCommand(context_, QStringLiteral("updates"), [this] { checkForUpdates(true); });
}

void UpdateCheckModule::checkForUpdates(bool manual) {
  if (appupdate::updaterAvailable()) {
    const QPointer<QWidget> window(context_.parent());
    WindowContext* const context = &context_;
    appupdate::check(
        context_.parent(), manual,
        [window, context](const QString& text, bool warning) {
          if (window) context->showToast(text, warning);
        },
        // Without the window there is nothing left to ask; nothing is installed then.
        [window, context] { return window && context->confirmDiscard(); });
    return;
  }

  managers_.removeAll(nullptr);
  auto* manager = new QNetworkAccessManager(context_.parent());
  managers_.append(manager);
  const QString url = qApp->property("updateUrl").toString();
  QNetworkReply* reply = getBounded(*manager, url, kVersionListMaxBytes);
  reply->setProperty(kListUrl, url);
  QObject::connect(reply, &QNetworkReply::finished, context_.parent(),
                   [this, reply, manager, manual] { handleVersionList(reply, manager, manual); });
}

void UpdateCheckModule::handleVersionList(QNetworkReply* reply, QNetworkAccessManager* manager, bool manual) {
  reply->deleteLater();
  const auto fail = [&](const QString& text) {
    manager->deleteLater();
    if (manual) context_.showToast(text, true);
  };
  if (tooLarge(reply, kVersionListMaxBytes)) {
    fail(QStringLiteral("Keine Versionsinformationen gefunden"));
    return;
  }
  if (reply->error() != QNetworkReply::NoError) {
    fail(QStringLiteral("Update-Prüfung fehlgeschlagen: ") + reply->errorString());
    return;
  }
  const QByteArray list = reply->readAll();
  // The list is trusted as the updater trusts it: only with its signature,
  // made with the maker's key, beside it.
  QNetworkReply* signature = getBounded(
      *manager, reply->property(kListUrl).toString() + QStringLiteral(".sig"), kListSignatureMaxBytes);
  QObject::connect(signature, &QNetworkReply::finished, manager, [this, signature, manager, list, manual] {
    handleSignature(signature, manager, list, manual);
  });
}

void UpdateCheckModule::handleSignature(QNetworkReply* reply, QNetworkAccessManager* manager,
                                        const QByteArray& list, bool manual) {
  reply->deleteLater();
  manager->deleteLater();
  const bool signedList = !tooLarge(reply, kListSignatureMaxBytes) &&
                          reply->error() == QNetworkReply::NoError &&
                          appupdate::verifyListSignature(list, reply->readAll());
  if (!signedList) {
    if (manual)
      context_.showToast(QStringLiteral("Die Versionsliste ist nicht gültig signiert – Update abgelehnt"),
                         true);
    return;
  }
  const VersionListDecision decision =
      decideVersionList(list, appVersion(), qApp->property("buildId").toString());
  switch (decision.outcome) {
    case VersionListDecision::Outcome::NoInformation:
      if (manual) context_.showToast(QStringLiteral("Keine Versionsinformationen gefunden"), true);
      return;
    case VersionListDecision::Outcome::UpToDate:
      if (manual) context_.showToast(QStringLiteral("Tarvik ist aktuell (%1)").arg(appVersion()), false);
      return;
    case VersionListDecision::Outcome::Offer:
      offer(decision);
      return;
  }
}

void UpdateCheckModule::offer(const VersionListDecision& decision) {
  const int choice = askChoice(
      context_.parent(), BoxIcon::Information, QStringLiteral("Update verfügbar"),
      QStringLiteral("Tarvik %1 ist verfügbar (installiert: %2).").arg(decision.version, appVersion()),
      QStringLiteral("Das .deb-Paket herunterladen und mit der Softwareverwaltung oder „sudo apt install "
                     "./Tarvik….deb“ installieren."),
      {{QStringLiteral("Herunterladen"), BoxButton::Accept}, {QStringLiteral("Später"), BoxButton::Reject}});
  // The box may outlive the window it was shown over: nothing of it is used here.
  if (choice == 0 && !decision.downloadUrl.isEmpty())
    QDesktopServices::openUrl(QUrl(decision.downloadUrl, QUrl::StrictMode));
}

}  // namespace tvk::app
