#include "app/shell/WindowModule.h"

#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/WindowContext.h"

#include <utility>

namespace tvk::app {

namespace {

struct Registration {
  QString name;
  WindowModuleFactory factory;
};

std::vector<Registration>& registry() {
  static std::vector<Registration> list;
  return list;
}

}  // namespace

WindowModule::~WindowModule() = default;

std::function<bool()> whenNoEditIsOpen(const WindowContext& context) {
  const ActiveTools* tools = &context.tools();
  return [tools] { return !tools->holdsCommands(); };
}

QAction* addCommand(WindowContext& context, const QString& id, std::function<void()> run,
                    std::function<bool()> isActive) {
  return context.commands().add(id, std::move(run), std::move(isActive));
}

void registerWindowModule(const QString& name, WindowModuleFactory factory) {
  for (Registration& entry : registry())
    if (entry.name == name) {
      entry.factory = std::move(factory);
      return;
    }
  registry().push_back({name, std::move(factory)});
}

void unregisterWindowModule(const QString& name) {
  std::erase_if(registry(), [&name](const Registration& entry) { return entry.name == name; });
}

WindowModules::WindowModules(WindowContext& context) {
  for (const Registration& entry : registry())
    if (std::unique_ptr<WindowModule> module = entry.factory(context)) modules_.push_back(std::move(module));
}

WindowModules::~WindowModules() = default;

}  // namespace tvk::app
