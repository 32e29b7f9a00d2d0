// The names the settings store and the version text are filed under: one place
// for the full program, the start-up launcher and the settings opened before
// any application object exists.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace tvk::app {

inline constexpr char kOrganizationName[] = "Kestrune";
inline constexpr char kApplicationName[] = "Tarvik";
inline constexpr char kApplicationVersion[] = "2.3.5";

inline void setApplicationIdentity() {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));
}

}  // namespace tvk::app
