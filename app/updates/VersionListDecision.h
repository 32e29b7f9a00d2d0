// What the version list says about this installation, where no built-in
// updater exists: the list bytes (already verified against their signature),
// the installed version and the build's identifier decide alone, so that the
// rule is the same for the window and for anyone who tests it.
#pragma once

#include <QByteArray>
#include <QString>

namespace tvk::app {

struct VersionListDecision {
  enum class Outcome {
    NoInformation,  // not JSON, no "programs", no entry named "Tarvik"
    UpToDate,
    Offer,
  };
  Outcome outcome = Outcome::NoInformation;
  // The entry's "version" as the list writes it.
  QString version;
  // The address of the last ".deb" file of the entry when it is an https
  // address, else empty: nothing of the package is checked here, so only a
  // transport the browser authenticates is offered.
  QString downloadUrl;
};

VersionListDecision decideVersionList(const QByteArray& list, const QString& installed,
                                      const QString& buildId);

}  // namespace tvk::app
