// Cameras of the 3D view kept under a name in the document's "views" array,
// reached through the view bar's menu. The array comes from files, so only
// objects with a non-empty text "name" count as views; any other entry is
// neither listed nor touched and stays in the file as it was.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QMenu;

namespace tvk::app {

class MainWindow;

// The entries a menu lists, in array order.
QList<QJsonObject> listedViews(const QJsonArray& views);

// Rebuilds the menu: saving, one entry per view to return to it, and the
// submenu that deletes one.
void fillSavedViewsMenu(MainWindow& window, QMenu* menu);
// Asks for a name and keeps the current camera under it, replacing the first
// view of that name; one undo step.
void saveNamedView(MainWindow& window);
// Every view of that name goes, as one undo step.
void deleteNamedView(MainWindow& window, const QString& name);

}  // namespace tvk::app
