// The commands of one window (the main window, a drawing window), each one
// row: its id and looks, what it does and when it may. The window's ribbon,
// menus, context menus, command search and shortcuts all show the action a
// row makes, so that a command looks and behaves alike wherever it shows.
// The module that owns a command registers its row, by id with the looks of
// the window's table.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMap>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QWidget;

namespace tvk::app {

struct CommandRow {
  QString id;
  QString text;
  // The name of its theme icon.
  QString icon;
  QKeySequence shortcut;
  // Empty: the text, with the shortcut in parentheses when there is one.
  QString tooltip;
  // Null until the command's module hands its handler.
  std::function<void()> run;
  // Whether it may run now, asked at every refresh and before it runs; null:
  // always.
  std::function<bool()> isActive;
  // Its buttons show whether it is on (a tool in use).
  bool checkable = false;
  // Its place in the window's list of commands (the table's order), whatever
  // module registers it and when; -1: after those with a place.
  int place = -1;
};

// A command's row as the window's table of looks holds it, without what it
// does; a row with the id alone when the table does not know the id.
using CommandLooks = std::function<CommandRow(const QString& id)>;

class CommandRegistry {
 public:
  // The actions are the window's children, so that their shortcuts work
  // anywhere in it; they are listed by id in `actions`, which the window
  // owns.
  CommandRegistry(QWidget* window, QMap<QString, QAction*>* actions);
  // The same with the list of its own.
  explicit CommandRegistry(QWidget* window);
  ~CommandRegistry();

  // Where rows registered by id alone take their looks from.
  void setLooks(CommandLooks looks);
  // The row's action; a later row with the same id replaces the earlier one
  // in the lookups, both actions stay.
  QAction* add(CommandRow row);
  // The row of the looks under the id, with what it does and when it may.
  QAction* add(const QString& id, std::function<void()> run, std::function<bool()> isActive = {});
  // What a registered command does and when it may (null: as before); a
  // command that is not registered is left alone.
  void handle(const QString& id, std::function<void()> run, std::function<bool()> isActive = {});
  QAction* action(const QString& id) const;
  const QMap<QString, QAction*>& actions() const { return *actions_; }
  // Every command with a predicate enabled as it says.
  void refresh();

 private:
  struct Handler {
    std::function<void()> run;
    std::function<bool()> isActive;
  };
  void trigger(QAction* action);

  QWidget* window_;
  QMap<QString, QAction*> ownActions_;
  QMap<QString, QAction*>* actions_;
  QHash<QAction*, Handler> handlers_;
  CommandLooks looks_;
  // The actions with a place, by it, so that a row finds its neighbour.
  std::map<int, QAction*> placed_;
};

}  // namespace tvk::app
