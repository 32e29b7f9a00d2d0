// The update check lives with the updates module; a window built without it
// checks nothing.
#include "app/shell/MainWindow.h"

#include "app/shell/WindowModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tvk::app {

void MainWindow::checkForUpdates(bool manual) {
  if (auto* updates = modules ? modules->find<UpdateChecking>() : nullptr) updates->checkForUpdates(manual);
}

void MainWindow::handleVersionList(QNetworkReply* reply, QNetworkAccessManager* manager, bool manual) {
  if (auto* updates = modules ? modules->find<UpdateChecking>() : nullptr) {
    updates->handleVersionList(reply, manager, manual);
    return;
  }
  // A window being taken down hears of a request no one is left to answer.
  reply->deleteLater();
  manager->deleteLater();
}

}  // namespace tvk::app
