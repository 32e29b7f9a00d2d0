#include "app/shell/CommandSearch.h"

#include "app/shell/RibbonGroup.h"
#include "app/theme/Theme.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaObject>
#include <QPainterPath>
#include <QRegion>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace tvk::app {

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 400;
constexpr int kTopOffset = 90;
constexpr int kMargin = 10;
constexpr int kListMinHeight = 320;
constexpr qreal kCornerRadius = 10;

// The text as the menu shows it: "&&" is a literal "&", any other "&" marks a mnemonic.
QString shownText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) {
      shown.append(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      shown.append(QLatin1Char('&'));
      ++i;
    }
  }
  return shown;
}

// How well a command fits the search text: 0 its text holds it, 1 only its
// tool tip does, -1 not at all.
int matchRank(const QString& label, const QString& toolTip, const QString& needle) {
  if (label.contains(needle, Qt::CaseInsensitive)) return 0;
  if (toolTip.contains(needle, Qt::CaseInsensitive)) return 1;
  return -1;
}

// The ribbon group each command of the window's ribbon sits in, as the ribbon
// shows it: two commands may share a text ("Kreis" draws a circle in a sketch
// and patterns bodies around an axis). A command in several groups is named by
// the first one in page order; a group without a caption of its own continues
// the one before it on its page.
QHash<const QAction*, QString> ribbonGroups(const QWidget* window) {
  QHash<const QAction*, QString> groups;
  if (!window) return groups;
  const QWidget* page = nullptr;
  QString caption;
  for (const RibbonGroup* group : window->findChildren<RibbonGroup*>()) {
    if (group->parentWidget() != page) caption.clear();
    page = group->parentWidget();
    if (!group->title.trimmed().isEmpty()) caption = group->title;
    if (caption.isEmpty()) continue;
    for (const QToolButton* button : group->findChildren<QToolButton*>()) {
      QList<QAction*> commands;
      if (button->defaultAction()) commands.append(button->defaultAction());
      if (button->menu()) commands.append(button->menu()->actions());
      for (const QAction* action : commands)
        if (action && !groups.contains(action)) groups.insert(action, caption);
    }
  }
  return groups;
}

}  // namespace

CommandSearch::CommandSearch(const QMap<QString, QAction*>* commands, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CommandSearch"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  searchField = new QLineEdit(this);
  searchField->setPlaceholderText(QStringLiteral("Befehl suchen … (z. B. Gewinde, Zahnrad, Zeichnung)"));
  column->addWidget(searchField);
  resultList = new QListWidget(this);
  resultList->setMinimumHeight(kListMinHeight);
  column->addWidget(resultList);

  if (commands)
    for (QAction* action : *commands)
      if (action && !action->text().isEmpty()) actions.append(action);
  std::stable_sort(actions.begin(), actions.end(), [](const QAction* a, const QAction* b) {
    return QString::localeAwareCompare(a->text(), b->text()) < 0;
  });
  groups = ribbonGroups(parent);

  connect(searchField, &QLineEdit::textChanged, this, &CommandSearch::refilter);
  connect(resultList, &QListWidget::itemActivated, this, [this] { activateCurrent(); });
  searchField->installEventFilter(this);
  refilter({});

  resize(kWidth, kHeight);
  // A top-level window is rectangular: without the mask its background would
  // fill the corners outside the rounded border.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, kWidth, kHeight), kCornerRadius, kCornerRadius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
  if (parent) move(parent->mapToGlobal(QPoint((parent->width() - width()) / 2, kTopOffset)));
  const Theme& theme = Theme::instance();
  setStyleSheet(
      QStringLiteral("QDialog#CommandSearch { background: %1; border: 1px solid %2; border-radius: 10px; }")
          .arg(theme.bg1.name(), theme.accent.name()));
  searchField->setFocus();
}

CommandSearch::~CommandSearch() = default;

void CommandSearch::refilter(const QString& text) {
  resultList->clear();
  const QString needle = text.trimmed();
  // A command named by the search text comes before one that only mentions it
  // in its tool tip ("Rückgängig: Verrundung1" must not win "Verrundung"), so
  // that Return runs what was asked for; within a rank the texts' order holds.
  QList<std::pair<int, QAction*>> hits;
  for (QAction* action : actions) {
    const int rank = matchRank(shownText(action->text()), action->toolTip(), needle);
    if (rank >= 0) hits.append({rank, action});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QListWidgetItem* first = nullptr;
  for (const auto& [rank, action] : hits) {
    const QString group = groups.value(action);
    const QString label = group.isEmpty() ? shownText(action->text())
                                          : QStringLiteral("%1 — %2").arg(shownText(action->text()), group);
    const QKeySequence shortcut = action->shortcut();
    const QString shown =
        shortcut.isEmpty()
            ? label
            : QStringLiteral("%1    (%2)").arg(label, shortcut.toString(QKeySequence::NativeText));
    auto* item = new QListWidgetItem(action->icon(), shown, resultList);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(action)));
    if (!action->isEnabled()) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    if (!first && action->isEnabled()) first = item;
  }
  if (first)
    resultList->setCurrentItem(first);
  else
    resultList->setCurrentRow(-1);
}

void CommandSearch::activateCurrent() {
  QListWidgetItem* item = resultList->currentItem();
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
  auto* action = qobject_cast<QAction*>(item->data(Qt::UserRole).value<QObject*>());
  close();
  // The command runs once the popup has gone, so that it may open dialogs of its own.
  if (action) QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

bool CommandSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != searchField || event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  switch (key) {
    case Qt::Key_Escape:
      close();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      activateCurrent();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int row = resultList->currentRow() + (key == Qt::Key_Up ? -1 : 1);
      if (row >= 0 && row < resultList->count()) resultList->setCurrentRow(row);
      return true;
    }
    default:
      return QDialog::eventFilter(watched, event);
  }
}

}  // namespace tvk::app
