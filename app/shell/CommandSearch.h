// The command palette: a frameless popup over the window with a search field
// and the list of every command whose text or tool tip holds the search text,
// those whose text holds it first, each named with its ribbon group; Return
// runs the chosen one after the popup has gone. It deletes itself when closed
// and keeps nothing between openings.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

class QAction;
class QLineEdit;
class QListWidget;

namespace tvk::app {

class CommandSearch : public QDialog {
  Q_OBJECT

 public:
  CommandSearch(const QMap<QString, QAction*>* actions, QWidget* parent);
  ~CommandSearch() override;

  // Lists the matching commands anew, reading their current texts and states.
  void refilter(const QString& text);
  void activateCurrent();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QLineEdit* searchField = nullptr;
  QListWidget* resultList = nullptr;
  // Every command with a text, sorted by it; not owned.
  QList<QAction*> actions;
  // The ribbon group that names a command beside its text, where it has one.
  QHash<const QAction*, QString> groups;
};

}  // namespace tvk::app
