#include "app/commands/TitleBarWiring.h"

#include "app/shell/CommandRegistry.h"
#include "app/shell/Examples.h"
#include "app/shell/WindowContext.h"
#include "app/shell/WindowModule.h"
#include "app/theme/Theme.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace tvk::app {

namespace {

struct Example {
  const char* text;
  const char* key;  // the example model it builds
};

// The examples of parts first, then those of the industry features.
const Example kPartExamples[] = {{"Lagerbock", "bracket"}, {"Flansch", "flange"}, {"Gehäuse", "housing"}};
const Example kIndustryExamples[] = {{"Blechwinkel mit Abwicklung", "sheet"},
                                     {"Gestell aus Profilen", "frame"},
                                     {"Möbelkorpus", "cabinet"},
                                     {"Elektronikgehäuse", "enclosure"}};

void addExamples(WindowContext& context, QMenu* menu, const Example* begin, const Example* end) {
  for (const Example* e = begin; e != end; ++e) {
    const QString key = QString::fromLatin1(e->key);
    QAction* row = menu->addAction(QString::fromUtf8(e->text));
    row->setData(key);
    QObject::connect(row, &QAction::triggered, context.parent(),
                     [&context, key] { openExample(context, key); });
  }
}

QMenu* buildFileMenu(WindowContext& context, QToolButton* owner) {
  auto* menu = new QMenu(owner);
  // A command of a module the window goes without has no entry.
  const auto put = [&context, menu](const char* id) {
    if (QAction* action = context.commands().action(QString::fromLatin1(id))) menu->addAction(action);
  };
  for (const char* id : {"new", "open", "save", "saveas"}) put(id);
  menu->addSeparator();
  // Filled with the recent files each time it opens.
  QMenu* recent =
      menu->addMenu(Theme::instance().icon(QStringLiteral("open")), QStringLiteral("Zuletzt geöffnet"));
  recent->setObjectName(QLatin1String(kRecentMenuName));
  QObject::connect(recent, &QMenu::aboutToShow, context.parent(), [&context, recent] {
    if (auto* files = context.find<DocumentFiles>()) files->fillRecentMenu(recent);
  });
  menu->addSeparator();
  put("import");
  put("export");
  menu->addSeparator();
  QMenu* examples =
      menu->addMenu(Theme::instance().icon(QStringLiteral("component")), QStringLiteral("Beispiele"));
  examples->setObjectName(QLatin1String(kExamplesMenuName));
  addExamples(context, examples, std::begin(kPartExamples), std::end(kPartExamples));
  examples->addSeparator();
  addExamples(context, examples, std::begin(kIndustryExamples), std::end(kIndustryExamples));
  menu->addSeparator();
  put("updates");
  put("about");
  menu->addSeparator();
  put("quit");
  return menu;
}

}  // namespace

void wireTitleBarAndFileMenu(WindowContext& context) {
  for (QToolButton* button : context.parent()->findChildren<QToolButton*>()) {
    // A disabled command ignores the trigger, so its button does nothing either.
    if (QAction* action = context.commands().action(button->property("act").toString())) {
      QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
      // Greyed with its command, so undo shows when there is nothing to undo.
      button->setEnabled(action->isEnabled());
      QObject::connect(action, &QAction::changed, button,
                       [button, action] { button->setEnabled(action->isEnabled()); });
    }
    if (button->property("fileMenu").toBool()) button->setMenu(buildFileMenu(context, button));
  }
}

}  // namespace tvk::app
