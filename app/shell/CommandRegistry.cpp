#include "app/shell/CommandRegistry.h"

#include "app/theme/Theme.h"

#include <QAction>
#include <QWidget>

#include <utility>

namespace tvk::app {

CommandRegistry::CommandRegistry(QWidget* window, QMap<QString, QAction*>* actions)
    : window_(window), actions_(actions) {}

CommandRegistry::CommandRegistry(QWidget* window) : window_(window), actions_(&ownActions_) {}

CommandRegistry::~CommandRegistry() = default;

void CommandRegistry::setLooks(CommandLooks looks) {
  looks_ = std::move(looks);
}

QAction* CommandRegistry::add(const QString& id, std::function<void()> run, std::function<bool()> isActive) {
  CommandRow row = looks_ ? looks_(id) : CommandRow{.id = id};
  row.id = id;
  row.run = std::move(run);
  row.isActive = std::move(isActive);
  return add(std::move(row));
}

QAction* CommandRegistry::add(CommandRow row) {
  auto* action = new QAction(Theme::instance().icon(row.icon), row.text, window_);
  if (!row.shortcut.isEmpty()) {
    action->setShortcut(row.shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  if (!row.tooltip.isEmpty())
    action->setToolTip(row.tooltip);
  else if (row.shortcut.isEmpty())
    action->setToolTip(row.text);
  else
    action->setToolTip(
        QStringLiteral("%1 (%2)").arg(row.text, row.shortcut.toString(QKeySequence::NativeText)));
  action->setCheckable(row.checkable);
  if (row.isActive) action->setEnabled(row.isActive());
  handlers_.insert(action, {std::move(row.run), std::move(row.isActive)});
  QObject::connect(action, &QAction::triggered, window_, [this, action] { trigger(action); });
  // The window lists its commands in one order, whatever order the modules
  // register them in.
  QAction* next = nullptr;
  if (row.place >= 0) {
    const auto after = placed_.upper_bound(row.place);
    if (after != placed_.end()) next = after->second;
    placed_[row.place] = action;
  }
  window_->insertAction(next, action);
  actions_->insert(row.id, action);
  return action;
}

void CommandRegistry::handle(const QString& id, std::function<void()> run, std::function<bool()> isActive) {
  QAction* action = actions_->value(id);
  if (!action) return;
  Handler& handler = handlers_[action];
  if (run) handler.run = std::move(run);
  if (isActive) handler.isActive = std::move(isActive);
  if (handler.isActive) action->setEnabled(handler.isActive());
}

QAction* CommandRegistry::action(const QString& id) const {
  return actions_->value(id);
}

void CommandRegistry::refresh() {
  for (auto it = handlers_.cbegin(); it != handlers_.cend(); ++it)
    if (it.value().isActive) it.key()->setEnabled(it.value().isActive());
}

void CommandRegistry::trigger(QAction* action) {
  // A copy: the handler may replace itself or close the window.
  const Handler handler = handlers_.value(action);
  if (handler.isActive && !handler.isActive()) return;
  if (handler.run) handler.run();
}

}  // namespace tvk::app
