// The updater's version list: the entry of this program read from a list
// whose signature has verified, and the comparison of versions. Apart from
// the updater's network and widgets, so that a fuzz target can take it alone.
#include "app/platform/AppUpdate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace tvk::app::appupdate {

namespace {

// The version becomes part of the package's file name and of the script, so
// it is held to a short alphabet without separators or quotes.
bool safeVersion(const QString& version) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9][A-Za-z0-9.+-]{0,31}$"));
  return pattern.match(version).hasMatch();
}

// The numeric part of a version, each segment without its leading zeros, so
// that segments of any length compare as numbers without overflow.
QStringList numericSegments(const QString& version) {
  QStringList segments;
  int i = 0;
  const auto digit = [&](int at) {
    return at < version.size() && version[at] >= u'0' && version[at] <= u'9';
  };
  while (digit(i)) {
    const int start = i;
    while (digit(i)) ++i;
    QString segment = version.mid(start, i - start);
    while (segment.size() > 1 && segment.startsWith(u'0')) segment.remove(0, 1);
    segments << segment;
    if (i < version.size() && version[i] == u'.' && digit(i + 1))
      ++i;
    else
      break;
  }
  return segments;
}

}  // namespace

bool usableUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

Release readRelease(const QByteArray& list, bool portableMode) {
  const QJsonDocument document = QJsonDocument::fromJson(list);
  if (!document.isObject()) return {};
  for (const QJsonValue& element : document.object().value(QStringLiteral("programs")).toArray()) {
    const QJsonObject program = element.toObject();
    if (program.value(QStringLiteral("name")).toString() != QLatin1String("Tarvik-Windows")) continue;

    const QJsonObject package = program.value(QStringLiteral("files"))
                                    .toObject()
                                    .value(portableMode ? QStringLiteral("zip") : QStringLiteral("exe"))
                                    .toObject();
    Release release;
    release.version = program.value(QStringLiteral("version")).toString();
    const QJsonValue archive = package.value(QStringLiteral("archive_url"));
    release.url = archive.isString() ? archive.toString() : package.value(QStringLiteral("url")).toString();
    if (!safeVersion(release.version) || !usableUrl(release.url)) return {};
    release.sha256 = package.value(QStringLiteral("sha256")).toString().toLower();
    const QJsonValue size = package.value(QStringLiteral("size"));
    if (size.isDouble()) {
      const double bytes = size.toDouble();
      // Exactly representable whole numbers only.
      if (bytes >= 0 && bytes <= 9007199254740992.0 && bytes == qint64(bytes)) release.size = qint64(bytes);
    } else if (size.isString()) {
      bool ok = false;
      const qint64 bytes = size.toString().trimmed().toLongLong(&ok);
      if (ok && bytes >= 0) release.size = bytes;
    }
    release.fileName =
        (portableMode ? QStringLiteral("Tarvik-%1-portabel.zip") : QStringLiteral("Tarvik-%1-Setup.exe"))
            .arg(release.version);
    return release;
  }
  return {};
}

bool isNewerVersion(const QString& candidate, const QString& installed) {
  const QStringList a = numericSegments(candidate);
  const QStringList b = numericSegments(installed);
  for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i].size() != b[i].size()) return a[i].size() > b[i].size();
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return a.size() > b.size();
}

}  // namespace tvk::app::appupdate
