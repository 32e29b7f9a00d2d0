// The decision of the window's own update check on a verified version list:
// which entry counts, how versions and builds compare, and which package
// address may be offered.
#include "app/updates/VersionListDecision.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::VersionListDecision;
using Outcome = VersionListDecision::Outcome;

// Puts the entries under the "programs" member of a root object, the shape the decision accepts; a
// root array is tested as a broken list.
QByteArray listOf(const QJsonArray& programs) {
  return QJsonDocument(QJsonObject{{"programs", programs}}).toJson();
}

// An empty key is left out of the object altogether, so the entry then has no "key" member. The
// "files" member is written even when it is empty.
QJsonObject entry(const QString& name, const QString& version, const QString& key = {},
                  const QJsonObject& files = {}) {
  QJsonObject object{{"name", name}, {"version", version}, {"files", files}};
  if (!key.isEmpty()) object.insert(QStringLiteral("key"), key);
  return object;
}

QJsonObject debFile(const QString& name, const QString& url) {
  return QJsonObject{{"name", name}, {"url", url}};
}

// Gives failure messages readable text. There is no default branch, so a compiler can warn when a
// new outcome is not handled here; the last line serves values outside the enumeration.
const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoInformation:
      return "no information";
    case Outcome::UpToDate:
      return "up to date";
    case Outcome::Offer:
      return "offer";
  }
  return "?";
}

TEST(UpdateDecision, VersionsAndBuildsAgainstTheInstalledOne) {
  struct Case {
    const char* what;
    QByteArray list;
    QString installed;
    // Empty stands for an installation without a build id; versions alone then decide.
    QString buildId;
    Outcome expected;
  };
  const QString v = QStringLiteral("2.3.5");
  const Case cases[] = {
      {"major step", listOf({entry("Tarvik", "3.0")}), v, {}, Outcome::Offer},
      {"older", listOf({entry("Tarvik", "2.3.4")}), v, {}, Outcome::UpToDate},
      {"next patch", listOf({entry("Tarvik", "2.3.6")}), v, {}, Outcome::Offer},
      {"numeric, not textual: 12.0", listOf({entry("Tarvik", "12.0")}), v, {}, Outcome::Offer},
      {"numeric, not textual: 2.10 over 2.9",
       listOf({entry("Tarvik", "2.10")}),
       QStringLiteral("2.9"),
       {},
       Outcome::Offer},
      {"same version, no build id", listOf({entry("Tarvik", "2.3.5")}), v, {}, Outcome::UpToDate},
      {"longer number with the installed as prefix",
       listOf({entry("Tarvik", "2.3.5.0")}),
       v,
       {},
       Outcome::Offer},
      {"text after the numbers ignored", listOf({entry("Tarvik", "2.4-rc1")}), v, {}, Outcome::Offer},
      {"text after the numbers, same number",
       listOf({entry("Tarvik", "2.3.5-rc1")}),
       v,
       {},
       Outcome::UpToDate},
      {"same version, other build", listOf({entry("Tarvik", "2.3.5", "b8")}), v, QStringLiteral("b7"),
       Outcome::Offer},
      {"same version, same build", listOf({entry("Tarvik", "2.3.5", "b7")}), v, QStringLiteral("b7"),
       Outcome::UpToDate},
      {"other build of an older version", listOf({entry("Tarvik", "2.3.4", "b8")}), v, QStringLiteral("b7"),
       Outcome::UpToDate},
      {"other build, one segment more", listOf({entry("Tarvik", "2.3", "b8")}), v, QStringLiteral("b7"),
       Outcome::UpToDate},
      {"entry without key, build id set", listOf({entry("Tarvik", "2.3.5")}), v, QStringLiteral("b7"),
       Outcome::UpToDate},
      {"only the first Tarvik entry counts",
       listOf({entry("Tarvik", "2.3.4"), entry("Tarvik", "9.0")}),
       v,
       {},
       Outcome::UpToDate},
      {"other products before it",
       listOf({entry("Tarvik-Windows", "9.0"), entry("Tarvik", "3.0")}),
       v,
       {},
       Outcome::Offer},
      {"name in other letter case", listOf({entry("tarvik", "9.0")}), v, {}, Outcome::NoInformation},
      {"no JSON", QByteArray("<html>Wartung</html>"), v, {}, Outcome::NoInformation},
      {"empty body", QByteArray(), v, {}, Outcome::NoInformation},
      {"root an array",
       QByteArray("[{\"name\":\"Tarvik\",\"version\":\"9.0\"}]"),
       v,
       {},
       Outcome::NoInformation},
      {"programs not an array",
       QByteArray("{\"programs\":{\"name\":\"Tarvik\",\"version\":\"9.0\"}}"),
       v,
       {},
       Outcome::NoInformation},
      // Read as an empty text, which is no newer version.
      {"version a number",
       QByteArray("{\"programs\":[{\"name\":\"Tarvik\",\"version\":9}]}"),
       v,
       {},
       Outcome::UpToDate},
  };
  for (const Case& c : cases) {
    const VersionListDecision decision = app::decideVersionList(c.list, c.installed, c.buildId);
    // A failed case does not stop the loop, so the message names the case and both outcomes.
    EXPECT_EQ(decision.outcome, c.expected)
        << c.what << ": got " << outcomeName(decision.outcome) << ", expected " << outcomeName(c.expected);
  }
}

TEST(UpdateDecision, OfferKeepsTheVersionTextAndTakesTheLastHttpsDebAddress) {
  const QString a = QStringLiteral("https://www.kestrune.de/download/Tarvik-3.0-a.deb");
  const QString b = QStringLiteral("https://www.kestrune.de/download/Tarvik-3.0-b.deb");
  struct Case {
    const char* what;
    QJsonObject files;
    // Empty when the release is offered without an address.
    QString expected;
  };
  // Only names ending in lower-case .deb take part, and the last of them decides alone. With a
  // good address under "a" and an ftp address under "b" the result is empty; it does not fall back
  // to "a". A usable address needs the https scheme and a host.
  const Case cases[] = {
      // Members are walked in key order, whatever order the text has.
      {"two packages", QJsonObject{{"b", debFile("Tarvik_b.deb", b)}, {"a", debFile("Tarvik_a.deb", a)}}, b},
      {"other files around it",
       QJsonObject{{"a", debFile("Tarvik.deb", a)}, {"z", debFile("Tarvik.AppImage", b)}}, a},
      {"name in capitals", QJsonObject{{"a", debFile("Tarvik.DEB", a)}}, {}},
      {"plain http", QJsonObject{{"a", debFile("Tarvik.deb", "http://www.kestrune.de/Tarvik.deb")}}, {}},
      {"local file", QJsonObject{{"a", debFile("Tarvik.deb", "file:///tmp/Tarvik.deb")}}, {}},
      {"no host", QJsonObject{{"a", debFile("Tarvik.deb", "https:///Tarvik.deb")}}, {}},
      {"later package without usable address",
       QJsonObject{{"a", debFile("Tarvik.deb", a)}, {"b", debFile("Tarvik.deb", "ftp://x/Tarvik.deb")}},
       {}},
      {"no files", QJsonObject{}, {}},
  };
  for (const Case& c : cases) {
    const VersionListDecision decision = app::decideVersionList(
        listOf({entry("Tarvik", "3.0 (Sommer)", {}, c.files)}), QStringLiteral("2.3.5"), {});
    // An entry without a usable address is still an offer; only the address stays empty.
    EXPECT_EQ(decision.outcome, Outcome::Offer) << c.what;
    // The version is passed on as the list writes it, not cut down to its number.
    EXPECT_EQ(decision.version, QStringLiteral("3.0 (Sommer)")) << c.what;
    // QString treats null and empty as equal here, so either form of "no address" passes.
    EXPECT_EQ(decision.downloadUrl, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tvk::test
