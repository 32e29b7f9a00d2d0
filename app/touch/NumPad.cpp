#include "app/touch/NumPad.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/OverlayPlacement.h"
#include "app/theme/Theme.h"
#include "app/touch/InputPanel.h"
#include "model/Document.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tvk::app::numpad {

namespace {

constexpr int kGridMargin = 8;
constexpr int kGridSpacing = 6;
constexpr int kKeyHeightWide = 30;
constexpr int kKeyHeightNarrow = 46;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 70;
// The system keyboard of some platforms comes back after the first hide.
constexpr int kSecondHideMs = 60;
constexpr QSize kIconSize(30, 22);

std::optional<bool> enabledFlag;
QPointer<QWidget> currentField;

class FieldWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override;
};

FieldWatch* fieldWatch = nullptr;
KeyboardGuard* keyboardGuard = nullptr;

FieldWatch* watch() {
  if (!fieldWatch) fieldWatch = new FieldWatch(qApp);
  return fieldWatch;
}

// The filter is installed on a spin box's inner line edits as well.
void unwatchField(QWidget* field) {
  if (!field || !fieldWatch) return;
  field->removeEventFilter(fieldWatch);
  if (qobject_cast<QAbstractSpinBox*>(field))
    for (QLineEdit* edit : field->findChildren<QLineEdit*>()) edit->removeEventFilter(fieldWatch);
}

void watchField(QWidget* field) {
  field->installEventFilter(watch());
  if (qobject_cast<QAbstractSpinBox*>(field))
    for (QLineEdit* edit : field->findChildren<QLineEdit*>()) edit->installEventFilter(watch());
}

void insertText(const QString& text) {
  if (!currentField) return;
  auto* edit = qobject_cast<QLineEdit*>(currentField.data());
  if (!edit) edit = currentField->findChild<QLineEdit*>();
  if (!edit || edit->isReadOnly()) return;
  // Listeners that check and evaluate the field react as to typing: this Qt
  // reports the insertion as an edit itself, and they hear of it once.
  bool reported = false;
  const QPointer<QLineEdit> guard(edit);
  const QMetaObject::Connection noting =
      QObject::connect(edit, &QLineEdit::textEdited, [&reported] { reported = true; });
  edit->insert(text);
  QObject::disconnect(noting);
  if (guard && !reported) Q_EMIT edit->textEdited(edit->text());
}

void sendKey(int key, const QString& text) {
  if (!currentField) return;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, false, 1);
  QCoreApplication::sendEvent(currentField, &press);
  if (!currentField) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, false, 1);
  QCoreApplication::sendEvent(currentField, &release);
}

QString colorName(const QColor& color) {
  return color.name(QColor::HexRgb);
}

QString padStyleSheet() {
  const Theme& theme = Theme::instance();
  return QStringLiteral(
             "#TvkNumPad { background: %1; border-top: 1px solid %2; }"
             "#TvkNumPad QToolButton { background: %3; color: %4; border: 1px solid %2; border-radius: 8px; "
             "font-size: 20px; }"
             "#TvkNumPad QToolButton:pressed { background: %5; }"
             "#TvkNumPad QToolButton[kind=\"op\"] { color: %6; }"
             "#TvkNumPad QToolButton[kind=\"fn\"] { color: %7; font-size: 15px; }"
             "#TvkNumPad QToolButton[kind=\"ok\"] { background: %6; color: %1; font-weight: 600; border: 0; "
             "}")
      .arg(colorName(theme.bg1), colorName(theme.lineBright), colorName(theme.bg2), colorName(theme.text),
           colorName(theme.bg3), colorName(theme.accent), colorName(theme.textDim));
}

// Backspace ('b'), cursor left ('l') or cursor right (any other letter).
QIcon drawnIcon(QChar which, qreal devicePixelRatio) {
  QPixmap pixmap(kIconSize * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor dim = Theme::instance().textDim;
  painter.setPen(QPen(dim, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (which == QLatin1Char('b')) {
    const QPointF outline[] = {{9, 2}, {27, 2}, {27, 20}, {9, 20}, {2, 11}};
    painter.drawPolygon(outline, 5);
    painter.drawLine(QPointF(14, 7), QPointF(22, 15));
    painter.drawLine(QPointF(22, 7), QPointF(14, 15));
  } else {
    painter.setBrush(dim);
    const QPointF left[] = {{20, 4}, {10, 11}, {20, 18}};
    const QPointF right[] = {{10, 4}, {20, 11}, {10, 18}};
    painter.drawPolygon(which == QLatin1Char('l') ? left : right, 3);
  }
  return QIcon(pixmap);
}

QToolButton* makeKey(const QString& label, const QString& kind, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(label);
  button->setFocusPolicy(Qt::NoFocus);
  button->setProperty("kind", kind);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  button->setMinimumHeight(kKeyHeightNarrow);
  return button;
}

struct KeyDef {
  QString label;
  int row;
  int column;
  int span;
  QString kind;
  std::function<void()> action;
  bool autoRepeat = false;
};

bool widgetHasFocus(QWidget* field) {
  if (field->hasFocus()) return true;
  QWidget* focus = QApplication::focusWidget();
  return focus && field->isAncestorOf(focus);
}

void accept() {
  if (!currentField) return;
  if (currentField->property("tvkEnter").toBool()) {
    sendKey(Qt::Key_Return, QStringLiteral("\r"));
    QTimer::singleShot(0, qApp, [] {
      // A field that commits on Return and stays for the next value keeps
      // the keypad.
      if (currentField && currentField->isVisible() && widgetHasFocus(currentField)) return;
      hide();
    });
    return;
  }
  QPointer<QWidget> field = currentField;
  hide();
  if (field) field->clearFocus();
}

void systemKeyboard() {
  if (!currentField) return;
  currentField->setProperty("tvkAbc", true);
  currentField->setAttribute(Qt::WA_InputMethodEnabled, true);
  hide();
  QTimer::singleShot(0, qApp, [] { inputpanel::show(); });
}

QStringList documentParameterNames() {
  QStringList names;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<MainWindow*>(top);
    if (!window || !window->context().document()) continue;
    for (const model::Parameter& parameter : window->context().document()->document().parameters)
      if (!parameter.name.isEmpty()) names << parameter.name;
    break;
  }
  return names;
}

using MenuEntries = std::vector<std::pair<QString, QString>>;

const MenuEntries& unitEntries() {
  static const MenuEntries units = {
      {QStringLiteral("mm"), QStringLiteral(" mm")},   {QStringLiteral("cm"), QStringLiteral(" cm")},
      {QStringLiteral("m"), QStringLiteral(" m")},     {QStringLiteral("in"), QStringLiteral(" in")},
      {QStringLiteral("ft"), QStringLiteral(" ft")},   {QStringLiteral("° (Grad)"), QStringLiteral("°")},
      {QStringLiteral("rad"), QStringLiteral(" rad")},
  };
  return units;
}

class Pad : public QWidget {
 public:
  explicit Pad(QWidget* window);

  void placeFor(QWidget* field);
  void showMenu(const QString& title, const MenuEntries& entries, const QString& emptyText);

 private:
  QStackedLayout* pages_ = nullptr;
  QWidget* menuPage_ = nullptr;
  QToolButton* unitsKey_ = nullptr;
  QToolButton* parametersKey_ = nullptr;
};

QPointer<Pad> pad;

Pad::Pad(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("TvkNumPad"));
  // Bars along the bottom of the 3D view keep clear of the keypad.
  setProperty(OverlayPlacement::kCoversView, true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(padStyleSheet());
  pages_ = new QStackedLayout(this);
  auto* keys = new QWidget;
  auto* grid = new QGridLayout(keys);
  grid->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
  grid->setSpacing(kGridSpacing);
  menuPage_ = new QWidget;
  pages_->addWidget(keys);
  pages_->addWidget(menuPage_);

  const auto insert = [](const char* text) { return [t = QString::fromUtf8(text)] { insertText(t); }; };
  const auto key = [](int code) { return [code] { sendKey(code, QString()); }; };
  const QString none, op = QStringLiteral("op"), fn = QStringLiteral("fn");
  const std::vector<KeyDef> table = {
      {QStringLiteral("7"), 0, 0, 1, none, insert("7")},
      {QStringLiteral("8"), 0, 1, 1, none, insert("8")},
      {QStringLiteral("9"), 0, 2, 1, none, insert("9")},
      {QStringLiteral("("), 0, 3, 1, op, insert("(")},
      {QStringLiteral(")"), 0, 4, 1, op, insert(")")},
      {QStringLiteral("#b"), 0, 5, 1, fn, key(Qt::Key_Backspace), true},
      {QStringLiteral("4"), 1, 0, 1, none, insert("4")},
      {QStringLiteral("5"), 1, 1, 1, none, insert("5")},
      {QStringLiteral("6"), 1, 2, 1, none, insert("6")},
      {QStringLiteral("×"), 1, 3, 1, op, insert("*")},
      {QStringLiteral("÷"), 1, 4, 1, op, insert("/")},
      {QStringLiteral("^"), 1, 5, 1, op, insert("^")},
      {QStringLiteral("1"), 2, 0, 1, none, insert("1")},
      {QStringLiteral("2"), 2, 1, 1, none, insert("2")},
      {QStringLiteral("3"), 2, 2, 1, none, insert("3")},
      {QStringLiteral("+"), 2, 3, 1, op, insert("+")},
      {QStringLiteral("−"), 2, 4, 1, op, insert("-")},
      {QStringLiteral("π"), 2, 5, 1, op, insert("pi")},
      {QStringLiteral("0"), 3, 0, 1, none, insert("0")},
      {QStringLiteral("."), 3, 1, 1, none, insert(".")},
      {QStringLiteral("√"), 3, 2, 1, op, insert("sqrt(")},
      {QStringLiteral("#l"), 3, 3, 1, fn, key(Qt::Key_Left), true},
      {QStringLiteral("#r"), 3, 4, 1, fn, key(Qt::Key_Right), true},
      {QStringLiteral("Einh."), 3, 5, 1, fn,
       [this] { showMenu(QStringLiteral("Einheit einfügen"), unitEntries(), QString()); }},
      {QStringLiteral("ABC"), 4, 0, 1, fn, systemKeyboard},
      {QStringLiteral("Param"), 4, 1, 1, fn,
       [this] {
         MenuEntries entries;
         for (const QString& name : documentParameterNames()) entries.emplace_back(name, name);
         showMenu(QStringLiteral("Parameter einfügen"), entries,
                  QStringLiteral("Keine Parameter im Dokument – Parameter legst du unter ƒx an."));
       }},
      {QStringLiteral("Esc"), 4, 2, 1, fn,
       [] {
         sendKey(Qt::Key_Escape, QString());
         numpad::hide();
       }},
      {QStringLiteral("✓  Übernehmen"), 4, 3, 3, QStringLiteral("ok"), accept},
  };
  const qreal ratio = window->devicePixelRatioF();
  for (const KeyDef& def : table) {
    const bool drawn = def.label.startsWith(QLatin1Char('#'));
    QToolButton* button = makeKey(drawn ? QString() : def.label, def.kind, keys);
    if (drawn) {
      const QChar which = def.label.at(1);
      button->setIcon(drawnIcon(which, ratio));
      button->setIconSize(kIconSize);
      button->setAccessibleName(which == QLatin1Char('b')   ? QStringLiteral("Löschen")
                                : which == QLatin1Char('l') ? QStringLiteral("Cursor links")
                                                            : QStringLiteral("Cursor rechts"));
    }
    if (def.autoRepeat) {
      button->setAutoRepeat(true);
      button->setAutoRepeatDelay(kRepeatDelayMs);
      button->setAutoRepeatInterval(kRepeatIntervalMs);
    }
    QObject::connect(button, &QToolButton::clicked, this, def.action);
    if (def.label == QLatin1String("Einh.")) unitsKey_ = button;
    if (def.label == QLatin1String("Param")) parametersKey_ = button;
    grid->addWidget(button, def.row, def.column, 1, def.span);
  }
}

void Pad::placeFor(QWidget* field) {
  QWidget* window = parentWidget();
  const int width = window->rect().width();
  const int height = window->rect().height();
  const QRect fieldRect(field->mapTo(window, QPoint(0, 0)), field->size());
  const bool wide = width > 13 * height / 10;
  QRect geometry;
  if (wide) {
    const int w = std::min(width / 2, 520);
    const int h = std::min(6 * height / 10, 246);
    geometry = QRect(width - w, height - h, w, h);
    if (geometry.intersects(fieldRect)) geometry.moveLeft(0);
  } else {
    const int w = std::min(width, 560);
    const int h = std::min(height / 2, 276);
    geometry = QRect((width - w) / 2, height - h, w, h);
    if (geometry.intersects(fieldRect)) geometry.moveTop(0);
  }
  for (QToolButton* button : findChildren<QToolButton*>())
    button->setMinimumHeight(wide ? kKeyHeightWide : kKeyHeightNarrow);
  setGeometry(geometry);
  pages_->setCurrentIndex(0);
  const bool spinBox = qobject_cast<QAbstractSpinBox*>(field) != nullptr;
  unitsKey_->setEnabled(!spinBox);
  parametersKey_->setEnabled(!spinBox);
}

void Pad::showMenu(const QString& title, const MenuEntries& entries, const QString& emptyText) {
  delete menuPage_->layout();
  for (QObject* child : menuPage_->children()) delete child;
  auto* grid = new QGridLayout(menuPage_);
  grid->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
  grid->setSpacing(kGridSpacing);
  const QString dim = colorName(Theme::instance().textDim);
  auto* heading = new QLabel(title, menuPage_);
  heading->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(dim));
  grid->addWidget(heading, 0, 0, 1, 3);
  // Menu buttons keep the keys' height for the window's shape.
  const int keyHeight = unitsKey_->minimumHeight();
  int count = int(entries.size());
  for (int i = 0; i < count; ++i) {
    QToolButton* button = makeKey(entries[size_t(i)].first, QStringLiteral("op"), menuPage_);
    button->setMinimumHeight(keyHeight);
    QObject::connect(button, &QToolButton::clicked, this, [this, text = entries[size_t(i)].second] {
      insertText(text);
      pages_->setCurrentIndex(0);
    });
    grid->addWidget(button, i / 3 + 1, i % 3);
  }
  if (count == 0) {
    auto* empty = new QLabel(emptyText, menuPage_);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(dim));
    grid->addWidget(empty, 1, 0, 2, 3);
    count = 6;
  }
  QToolButton* back = makeKey(QStringLiteral("Zurück"), QStringLiteral("fn"), menuPage_);
  back->setMinimumHeight(keyHeight);
  QObject::connect(back, &QToolButton::clicked, this, [this] { pages_->setCurrentIndex(0); });
  grid->addWidget(back, (count + 2) / 3 + 1, 0, 1, 3);
  pages_->setCurrentIndex(1);
}

bool FieldWatch::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::Hide:
      if (object == currentField) hide();
      break;
    case QEvent::Resize:
      if (pad && object == pad->parentWidget() && pad->isVisible() && currentField)
        pad->placeFor(currentField);
      break;
    case QEvent::FocusOut: {
      // A popup (a completer, a context menu) takes the focus only for a moment.
      if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
          QApplication::activePopupWidget())
        break;
      // Another window in front leaves the field its window's focus widget:
      // the keypad stays with it for when the user comes back.
      if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason &&
          object->isWidgetType()) {
        auto* field = static_cast<QWidget*>(object);
        QWidget* kept = field->window()->focusWidget();
        if (kept && (kept == field || field->isAncestorOf(kept))) break;
      }
      object->setProperty("tvkAbc", QVariant());
      if (object->isWidgetType() && isValueField(static_cast<QWidget*>(object)))
        static_cast<QWidget*>(object)->setAttribute(Qt::WA_InputMethodEnabled, false);
      QTimer::singleShot(0, qApp, [] {
        if (QApplication::activePopupWidget() || isValueField(QApplication::focusWidget())) return;
        hide();
      });
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace

bool flagFromText(const QByteArray& value) {
  const QByteArray text = value.trimmed();
  qsizetype i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  bool nonZero = false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    nonZero = nonZero || text[i] != '0';
  }
  return nonZero;
}

void rereadEnvironment() {
  enabledFlag = flagFromText(qgetenv("TARVIK_NUMPAD"));
}

bool enabled() {
  if (!enabledFlag) rereadEnvironment();
  return *enabledFlag;
}

bool isValueField(QWidget* widget) {
  if (!widget || !enabled()) return false;
  const auto spinBoxQualifies = [](const QAbstractSpinBox* box) {
    return box && !box->isReadOnly() && !qobject_cast<const QDateTimeEdit*>(box);
  };
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->isReadOnly()) return false;
    return edit->objectName() == QLatin1String("ValueEdit") ||
           spinBoxQualifies(qobject_cast<QAbstractSpinBox*>(edit->parent()));
  }
  return spinBoxQualifies(qobject_cast<QAbstractSpinBox*>(widget));
}

void showFor(QWidget* widget) {
  if (!isValueField(widget)) return;
  QWidget* field = widget;
  if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) field = widget->parentWidget();
  if (field->property("tvkAbc").toBool()) {
    // The keypad of another field must not type on while this one takes text.
    if (currentField && currentField != field) hide();
    return;
  }
  field->setAttribute(Qt::WA_InputMethodEnabled, false);
  inputpanel::hide();

  if (field != currentField) {
    unwatchField(currentField);
    currentField = field;
    watchField(field);
  }
  QWidget* window = field->window();
  if (!pad || pad->parentWidget() != window) {
    if (pad) {
      if (pad->parentWidget()) pad->parentWidget()->removeEventFilter(watch());
      pad->deleteLater();
    }
    pad = new Pad(window);
    window->installEventFilter(watch());
  }
  if (!keyboardGuard) {
    keyboardGuard = new KeyboardGuard(qApp);
    qApp->installEventFilter(keyboardGuard);
  }
  qApp->setAutoSipEnabled(false);
  pad->placeFor(field);
  pad->show();
  pad->raise();
  QTimer::singleShot(kSecondHideMs, qApp, [] { inputpanel::hide(); });
}

void hide() {
  qApp->setAutoSipEnabled(true);
  if (pad) pad->hide();
  unwatchField(currentField);
  currentField = nullptr;
}

bool KeyboardGuard::eventFilter(QObject* object, QEvent* event) {
  Q_UNUSED(object);
  const QEvent::Type type = event->type();
  if ((type != QEvent::TouchEnd && type != QEvent::MouseButtonRelease) || !pad || !pad->isVisible())
    return false;
  // A release passes here once for every widget it travels up to, and a
  // touch end again as the mouse release made of it, all with one time
  // stamp: one set of hides is enough.
  static quint64 lastTimestamp = 0;
  const quint64 timestamp = static_cast<QInputEvent*>(event)->timestamp();
  if (timestamp != 0 && timestamp == lastTimestamp) return false;
  lastTimestamp = timestamp;
  for (const int delay : {0, kSecondHideMs, 200})
    QTimer::singleShot(delay, qApp, [] {
      if (pad && pad->isVisible()) inputpanel::hide();
    });
  return false;
}

}  // namespace tvk::app::numpad
