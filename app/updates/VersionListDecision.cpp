#include "app/updates/VersionListDecision.h"

#include "app/platform/AppUpdate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace tvk::app {

namespace {

bool httpsAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

// Equal as version numbers: the same segments, as many of them.
bool sameVersion(const QString& a, const QString& b) {
  return !appupdate::isNewerVersion(a, b) && !appupdate::isNewerVersion(b, a);
}

}  // namespace

VersionListDecision decideVersionList(const QByteArray& list, const QString& installed,
                                      const QString& buildId) {
  VersionListDecision decision;
  // Members missing or of another type read as empty texts, arrays and objects.
  const QJsonObject root = QJsonDocument::fromJson(list).object();
  QJsonObject entry;
  bool found = false;
  for (const QJsonValue& element : root.value(QStringLiteral("programs")).toArray()) {
    const QJsonObject program = element.toObject();
    if (program.value(QStringLiteral("name")).toString() == QLatin1String("Tarvik")) {
      entry = program;
      found = true;
      break;
    }
  }
  if (!found) return decision;

  decision.version = entry.value(QStringLiteral("version")).toString();
  const QString key = entry.value(QStringLiteral("key")).toString();
  // A build of the same version made otherwise (a fix without a new number)
  // is offered too.
  const bool otherBuild =
      !buildId.isEmpty() && !key.isEmpty() && key != buildId && sameVersion(decision.version, installed);
  if (!appupdate::isNewerVersion(decision.version, installed) && !otherBuild) {
    decision.outcome = VersionListDecision::Outcome::UpToDate;
    return decision;
  }

  decision.outcome = VersionListDecision::Outcome::Offer;
  // QJsonObject walks its members in key order; a later package replaces an
  // earlier one, also when its address is no usable one.
  QString address;
  const QJsonObject files = entry.value(QStringLiteral("files")).toObject();
  for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
    const QJsonObject file = it.value().toObject();
    if (file.value(QStringLiteral("name")).toString().endsWith(QLatin1String(".deb")))
      address = file.value(QStringLiteral("url")).toString();
  }
  if (httpsAddress(address)) decision.downloadUrl = address;
  return decision;
}

}  // namespace tvk::app
