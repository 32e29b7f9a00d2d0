#include "app/startup/ApplicationProperties.h"

#include "app/platform/AppUpdate.h"

#include <QCoreApplication>

namespace tvk::app {

void setApplicationProperties(QCoreApplication& app, const QString& softwareReason) {
  app.setProperty("updateUrl", appupdate::versionListUrl());
  app.setProperty("buildId", QString());
  app.setProperty("softwareGl", softwareReason);
}

}  // namespace tvk::app
