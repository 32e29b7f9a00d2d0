#include "app/touch/TouchSupport.h"

#include "app/touch/InputPanel.h"
#include "app/touch/NumPad.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScroller>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace tvk::app::platform {

namespace {

constexpr int kResizeRepaintMs = 50;
constexpr int kInputPanelRepaintMs = 120;
constexpr int kScreenMargin = 8;

// Properties on actions: a menu entry shown flat (tvkTouchCopy), a submenu
// entry hidden for that (tvkTouchFlat), and what this filter made itself and
// alone may delete (separators and headers); on a menu, the entries shown
// flat in it.
constexpr char kCopy[] = "tvkTouchCopy";
constexpr char kFlat[] = "tvkTouchFlat";
constexpr char kMade[] = "tvkTouchMade";
constexpr char kCopies[] = "tvkTouchCopies";
constexpr char kTouchApplication[] = "tvkTouch";

class TouchSupport : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override;
};

TouchSupport* installed = nullptr;

bool isFreeText(const QWidget* field) {
  if (field->property("tvkAbc").toBool()) return true;
  const QObject* parent = field->parent();
  return parent && parent->property("tvkAbc").toBool();
}

bool fieldOrParentHasFocus(const QWidget* field) {
  return field->hasFocus() || (field->parentWidget() && field->parentWidget()->hasFocus());
}

// Rule for value fields; true when the event is consumed.
bool filterValueField(QWidget* field, QEvent* event) {
  const bool freeText = isFreeText(field);
  const QEvent::Type type = event->type();
  if (type == QEvent::Polish && !freeText) {
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
      edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhNoTextHandles);
  }
  if (type == QEvent::InputMethodQuery && !freeText) {
    auto* query = static_cast<QInputMethodQueryEvent*>(event);
    const Qt::InputMethodQueries queries = query->queries();
    if (queries & Qt::ImEnabled) {
      // The widget would answer every query it is handed, ImEnabled (true)
      // included, over this answer: it answers the others here instead.
      for (quint32 bit = 1; bit != 0; bit <<= 1)
        if (bit != Qt::ImEnabled && (queries & bit))
          query->setValue(Qt::InputMethodQuery(bit), field->inputMethodQuery(Qt::InputMethodQuery(bit)));
      query->setValue(Qt::ImEnabled, false);
      return true;
    }
  }
  const bool release = type == QEvent::MouseButtonRelease;
  if (release && !freeText) QTimer::singleShot(0, qApp, [] { inputpanel::hide(); });
  if (type == QEvent::FocusIn || (release && field->hasFocus()))
    QTimer::singleShot(0, field, [field] {
      if (fieldOrParentHasFocus(field)) numpad::showFor(field);
    });
  return false;
}

void showSystemKeyboardForProgramFocus(QWidget* widget, QEvent* event) {
  if (event->type() != QEvent::FocusIn || static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason)
    return;
  bool editable = false;
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    editable = !edit->isReadOnly();
  else if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
    editable = !box->isReadOnly();
  if (editable) QTimer::singleShot(0, qApp, [] { inputpanel::show(); });
}

void fitDialog(QDialog* dialog) {
  QScreen* screen = dialog->screen();
  if (!screen) return;
  const QRect area =
      screen->availableGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
  const QSize hint = dialog->sizeHint();
  int width = std::max(dialog->width(), hint.width());
  int height = std::max(dialog->height(), hint.height());
  if (width > area.width()) {
    width = area.width();
    if (QLayout* layout = dialog->layout(); layout && layout->hasHeightForWidth())
      height = layout->totalHeightForWidth(width);
  }
  height = std::min(height, area.height());
  if (QSize(width, height) == dialog->size() && area.contains(dialog->geometry())) return;
  const QSize minimum = dialog->minimumSize();
  dialog->setMinimumSize(std::min(width, minimum.width()), std::min(height, minimum.height()));
  dialog->resize(width, height);
  dialog->move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
}

QAction* madeAction(QMenu* menu) {
  auto* action = new QAction(menu);
  action->setProperty(kMade, true);
  return action;
}

void flattenSubmenus(QMenu* menu) {
  // The entries shown flat are the submenus' own: marked alone they would be
  // taken out of a submenu that is shown by itself somewhere else, so every
  // menu keeps the list of what was put into it here.
  using Copies = QList<QPointer<QAction>>;
  for (const QPointer<QAction>& action : menu->property(kCopies).value<Copies>()) {
    if (!action) continue;
    menu->removeAction(action);
    // The submenus' own entries belong to the program and live on there.
    if (action->property(kMade).toBool() && action->parent() == menu) action->deleteLater();
  }
  Copies inserted;
  const auto insert = [menu, &inserted](QAction* before, QAction* action) {
    action->setProperty(kCopy, true);
    menu->insertAction(before, action);
    inserted << action;
  };
  for (QAction* action : menu->actions()) {
    auto* submenu = action->menu<QMenu*>();
    if (!submenu) continue;
    if (!action->isVisible() && !action->property(kFlat).toBool()) continue;
    action->setProperty(kFlat, true);
    action->setVisible(false);
    // A submenu filled on demand fills itself now.
    Q_EMIT submenu->aboutToShow();
    QAction* separator = madeAction(menu);
    separator->setSeparator(true);
    insert(action, separator);
    QAction* header = madeAction(menu);
    header->setIcon(action->icon());
    header->setText(action->text().toUpper());
    header->setEnabled(false);
    insert(action, header);
    // Headers a submenu shown by itself got for its own submenus stay there.
    for (QAction* entry : submenu->actions())
      if (!entry->menu() && !entry->isSeparator() && !entry->property(kMade).toBool()) insert(action, entry);
  }
  menu->setProperty(kCopies, QVariant::fromValue(inserted));
}

void equipKineticScrolling(QAbstractScrollArea* area) {
  if (qobject_cast<QGraphicsView*>(area) || qobject_cast<QPlainTextEdit*>(area) ||
      qobject_cast<QTextEdit*>(area) || area->property("tvkKinetic").toBool())
    return;
  area->setProperty("tvkKinetic", true);
  QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
  if (auto* view = qobject_cast<QAbstractItemView*>(area))
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

bool TouchSupport::eventFilter(QObject* object, QEvent* event) {
  // Every event of every object passes here: all but six types leave at once.
  const QEvent::Type type = event->type();
  switch (type) {
    case QEvent::Resize:
    case QEvent::Polish:
    case QEvent::InputMethodQuery:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::Show:
      break;
    default:
      return false;
  }
  if (!object->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(object);
  if (type == QEvent::Resize && widget->isWindow())
    QTimer::singleShot(kResizeRepaintMs, widget, [widget] { widget->update(); });
  if (numpad::isValueField(widget)) {
    if (filterValueField(widget, event)) return true;
  } else {
    showSystemKeyboardForProgramFocus(widget, event);
  }
  if (type != QEvent::Show) return false;
  if (auto* dialog = qobject_cast<QDialog*>(widget))
    fitDialog(dialog);
  else if (auto* menu = qobject_cast<QMenu*>(widget))
    flattenSubmenus(menu);
  else if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
    equipKineticScrolling(area);
  return false;
}

}  // namespace

void installTouchSupport() {
  if (installed || !qEnvironmentVariableIsSet("TARVIK_TOUCH")) return;
  installed = new TouchSupport(qApp);
  qApp->installEventFilter(installed);
  // Tells the rest of the program, which cannot include this folder, that
  // input comes by finger.
  qApp->setProperty(kTouchApplication, true);
  QInputMethod* inputMethod = QGuiApplication::inputMethod();
  QObject::connect(inputMethod, &QInputMethod::visibleChanged, installed, &repaintAfterInputPanelChange);
  QObject::connect(inputMethod, &QInputMethod::keyboardRectangleChanged, installed,
                   &repaintAfterInputPanelChange);
}

bool touchSupportInstalled() {
  return installed != nullptr;
}

void removeTouchSupport() {
  qApp->setProperty(kTouchApplication, QVariant());
  delete installed;
  installed = nullptr;
}

void repaintAfterInputPanelChange() {
  QTimer::singleShot(kInputPanelRepaintMs, qApp, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) top->update();
  });
}

}  // namespace tvk::app::platform
