// The numeric keypad of value fields: which fields it serves, its keys and
// look, where it sits, what its keys type and when it leaves.
#include "app/theme/Theme.h"
#include "tests/app/TouchFixtures.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

namespace numpad = app::numpad;

TEST(NumPadSwitch, OnlyANonZeroIntegerSwitchesItOn) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {
      {"1", true},
      {"0", false},
      {"x", false},
      {"", false},
      {" 2", true},
      {"-3", true},
      {"00", false},
      {"1x", false},
      {"4294967296", true},  // 2^32: truncated to 32 bits it would read 0
      {"99999999999999999999999", true},
  };
  for (const Case& c : cases) EXPECT_EQ(numpad::flagFromText(c.value), c.on) << '"' << c.value << '"';
}

TEST(NumPad, ServesOnlyValueFieldsAndOnlyWhenSwitchedOn) {
  QWidget window;
  auto* named = new QLineEdit(&window);
  named->setObjectName(QStringLiteral("ValueEdit"));
  auto* readOnly = new QLineEdit(&window);
  readOnly->setObjectName(QStringLiteral("ValueEdit"));
  readOnly->setReadOnly(true);
  auto* spin = new QDoubleSpinBox(&window);
  auto* readOnlySpin = new QDoubleSpinBox(&window);
  readOnlySpin->setReadOnly(true);
  auto* date = new QDateTimeEdit(&window);
  auto* plain = new QLineEdit(&window);
  auto* label = new QLabel(&window);
  QLineEdit* inner = spin->findChild<QLineEdit*>();
  ASSERT_TRUE(inner);

  for (const char* off : {static_cast<const char*>(nullptr), "0", "x"}) {
    EnvSwitch env("TARVIK_NUMPAD", off);
    EXPECT_FALSE(numpad::enabled());
    for (QWidget* w :
         {static_cast<QWidget*>(named), static_cast<QWidget*>(spin), static_cast<QWidget*>(inner)})
      EXPECT_FALSE(numpad::isValueField(w)) << (off ? off : "unset");
  }
  EnvSwitch env("TARVIK_NUMPAD", "1");
  EXPECT_TRUE(numpad::isValueField(named));
  EXPECT_TRUE(numpad::isValueField(spin));
  EXPECT_TRUE(numpad::isValueField(inner));
  EXPECT_FALSE(numpad::isValueField(readOnly));
  EXPECT_FALSE(numpad::isValueField(readOnlySpin));
  EXPECT_FALSE(numpad::isValueField(readOnlySpin->findChild<QLineEdit*>()));
  EXPECT_FALSE(numpad::isValueField(date));
  EXPECT_FALSE(numpad::isValueField(date->findChild<QLineEdit*>()));
  EXPECT_FALSE(numpad::isValueField(plain));
  EXPECT_FALSE(numpad::isValueField(label));
  EXPECT_FALSE(numpad::isValueField(nullptr));
}

class NumPadTest : public ::testing::Test {
 protected:
  EnvSwitch env_{"TARVIK_NUMPAD", "1"};
};

TEST_F(NumPadTest, KeysSitInTheirGridWithLabelsKindsAndSpans) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  w.open();
  ASSERT_TRUE(w.padShown());
  EXPECT_EQ(w.pad()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(w.field->hasFocus());

  struct Key {
    const char* label;
    int row, column, span;
    const char* kind;
  };
  // The keypad's layout as the product describes it, row by row.
  const Key keys[] = {
      {"7", 0, 0, 1, ""},
      {"8", 0, 1, 1, ""},
      {"9", 0, 2, 1, ""},
      {"(", 0, 3, 1, "op"},
      {")", 0, 4, 1, "op"},
      {"Löschen", 0, 5, 1, "fn"},
      {"4", 1, 0, 1, ""},
      {"5", 1, 1, 1, ""},
      {"6", 1, 2, 1, ""},
      {"×", 1, 3, 1, "op"},
      {"÷", 1, 4, 1, "op"},
      {"^", 1, 5, 1, "op"},
      {"1", 2, 0, 1, ""},
      {"2", 2, 1, 1, ""},
      {"3", 2, 2, 1, ""},
      {"+", 2, 3, 1, "op"},
      {"\u2212", 2, 4, 1, "op"},
      {"π", 2, 5, 1, "op"},
      {"0", 3, 0, 1, ""},
      {".", 3, 1, 1, ""},
      {"√", 3, 2, 1, "op"},
      {"Cursor links", 3, 3, 1, "fn"},
      {"Cursor rechts", 3, 4, 1, "fn"},
      {"Einh.", 3, 5, 1, "fn"},
      {"ABC", 4, 0, 1, "fn"},
      {"Param", 4, 1, 1, "fn"},
      {"Esc", 4, 2, 1, "fn"},
      {"✓  Übernehmen", 4, 3, 3, "ok"},
  };
  const QList<QToolButton*> buttons = w.pad()->findChildren<QToolButton*>();
  EXPECT_EQ(buttons.size(), 28);
  for (const Key& k : keys) {
    const QString label = QString::fromUtf8(k.label);
    QToolButton* button = w.key(label);
    ASSERT_TRUE(button) << k.label;
    auto* grid = qobject_cast<QGridLayout*>(button->parentWidget()->layout());
    ASSERT_TRUE(grid);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, k.row) << k.label;
    EXPECT_EQ(column, k.column) << k.label;
    EXPECT_EQ(rowSpan, 1) << k.label;
    EXPECT_EQ(columnSpan, k.span) << k.label;
    EXPECT_EQ(button->property("kind").toString(), QString::fromUtf8(k.kind)) << k.label;
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << k.label;
    const bool drawn = label.startsWith(QLatin1String("Cursor")) || label == QLatin1String("Löschen");
    if (drawn) {
      EXPECT_TRUE(button->text().isEmpty()) << k.label;
      EXPECT_EQ(button->iconSize(), QSize(30, 22));
      EXPECT_EQ(button->icon().availableSizes().value(0) / w.window->devicePixelRatioF(), QSize(30, 22));
    }
  }
}

// The colours on screen, not the style sheet's text: pad background and top
// line, a digit key, an operator's and the accept key's colours.
TEST_F(NumPadTest, PaintsInTheThemeColours) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  w.open();
  const app::Theme& theme = app::Theme::instance();
  const QImage pad = w.pad()->grab().toImage();
  EXPECT_EQ(QColor(pad.pixel(2, 0)), theme.lineBright);
  EXPECT_EQ(QColor(pad.pixel(2, 4)), theme.bg1);
  const auto keyColour = [&](const QString& label) {
    QToolButton* key = w.key(label);
    const QImage image = key->grab().toImage();
    return QColor(image.pixel(image.width() / 2, 4));
  };
  EXPECT_EQ(keyColour(QStringLiteral("7")), theme.bg2);
  EXPECT_EQ(keyColour(QStringLiteral("✓  Übernehmen")), theme.accent);
  // Operators are written in the accent colour, function keys dimmed.
  const auto hasTextColour = [&](const QString& label, const QColor& colour) {
    const QImage image = w.key(label)->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)) == colour) return true;
    return false;
  };
  EXPECT_TRUE(hasTextColour(QStringLiteral("+"), theme.accent));
  EXPECT_FALSE(hasTextColour(QStringLiteral("7"), theme.accent));
  EXPECT_TRUE(hasTextColour(QStringLiteral("Esc"), theme.textDim));
}

TEST_F(NumPadTest, SitsWhereItCoversNoField) {
  struct Case {
    QSize window;
    QRect field;
    QRect pad;
    int minKeyHeight;
  };
  const Case cases[] = {
      // Wide: bottom right, or bottom left over a field in that corner.
      {{1600, 900}, {20, 20, 200, 24}, {1080, 654, 520, 246}, 30},
      {{1600, 900}, {1300, 800, 200, 24}, {0, 654, 520, 246}, 30},
      // Narrow: centred at the bottom, or at the top over a field there.
      {{800, 1200}, {20, 20, 200, 24}, {120, 924, 560, 276}, 46},
      {{800, 1200}, {300, 1100, 200, 24}, {120, 0, 560, 276}, 46},
  };
  for (const Case& c : cases) {
    FieldWindow w(c.window, c.field);
    w.open();
    ASSERT_TRUE(w.padShown());
    EXPECT_EQ(w.pad()->geometry(), c.pad) << c.window.width() << " " << c.field.y();
    for (QToolButton* key : w.pad()->findChildren<QToolButton*>()) {
      EXPECT_EQ(key->minimumHeight(), c.minKeyHeight);
      EXPECT_GE(key->height(), c.minKeyHeight) << key->text().toStdString();
    }
    EXPECT_TRUE(w.key(QStringLiteral("Einh."))->isEnabled());
    EXPECT_TRUE(w.key(QStringLiteral("Param"))->isEnabled());
  }
}

TEST_F(NumPadTest, SpinBoxGetsNoUnitsOrParameters) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  auto* spin = new QDoubleSpinBox(w.window.get());
  spin->setGeometry(20, 60, 120, 24);
  spin->show();
  spin->setFocus(Qt::MouseFocusReason);
  numpad::showFor(spin->findChild<QLineEdit*>());
  ASSERT_TRUE(w.padShown());
  EXPECT_FALSE(w.key(QStringLiteral("Einh."))->isEnabled());
  EXPECT_FALSE(w.key(QStringLiteral("Param"))->isEnabled());
  // It types into the spin box's own editor.
  spin->findChild<QLineEdit*>()->selectAll();
  tap(w.key(QStringLiteral("4")));
  EXPECT_EQ(spin->findChild<QLineEdit*>()->text(), QStringLiteral("4"));
}

TEST_F(NumPadTest, KeysTypeAtTheCursorAsTheUserWould) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  w.open();
  QSignalSpy edited(w.field, &QLineEdit::textEdited);
  struct Case {
    const char* key;
    const char* typed;
  };
  const Case cases[] = {{"×", "*"}, {"\u2212", "-"}, {"π", "pi"}, {"√", "sqrt("}, {"÷", "/"}, {"7", "7"}};
  for (const Case& c : cases) {
    // "a|[bc]d": the key replaces the selection at the cursor.
    w.field->setText(QStringLiteral("abcd"));
    w.field->setSelection(1, 2);
    edited.clear();
    tap(w.key(QString::fromUtf8(c.key)));
    const QString expected = QStringLiteral("a") + QString::fromUtf8(c.typed) + QStringLiteral("d");
    EXPECT_EQ(w.field->text(), expected) << c.key;
    ASSERT_EQ(edited.size(), 1) << c.key;
    EXPECT_EQ(edited.at(0).at(0).toString(), expected);
  }
  // Arrows move the cursor, backspace deletes before it.
  w.field->setText(QStringLiteral("12"));
  w.field->setCursorPosition(2);
  tap(w.key(QStringLiteral("Cursor links")));
  EXPECT_EQ(w.field->cursorPosition(), 1);
  tap(w.key(QStringLiteral("Löschen")));
  EXPECT_EQ(w.field->text(), QStringLiteral("2"));
  tap(w.key(QStringLiteral("Cursor rechts")));
  EXPECT_EQ(w.field->cursorPosition(), 1);
  // A field made read-only meanwhile takes nothing.
  w.field->setReadOnly(true);
  tap(w.key(QStringLiteral("9")));
  EXPECT_EQ(w.field->text(), QStringLiteral("2"));
}

TEST_F(NumPadTest, BackspaceHeldRepeatsAfter400MsEvery70) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  w.open();
  QToolButton* backspace = w.key(QStringLiteral("Löschen"));
  EXPECT_TRUE(backspace->autoRepeat());
  EXPECT_EQ(backspace->autoRepeatDelay(), 400);
  EXPECT_EQ(backspace->autoRepeatInterval(), 70);
  const QString digits(40, QLatin1Char('5'));
  w.field->setText(digits);
  tap(backspace, 250);
  EXPECT_EQ(w.field->text().size(), digits.size() - 1) << "no repeat before 400 ms";
  w.field->setText(digits);
  tap(backspace, 1000);
  // Repeats at 400, 470, … 960 ms and the release: 10; a busy machine fires late.
  const int removed = int(digits.size() - w.field->text().size());
  EXPECT_GE(removed, 3);
  EXPECT_LE(removed, 10);
}

// The units and the empty parameters menu, as rows of the menu page.
TEST_F(NumPadTest, MenusListTheirEntriesAndReturnToTheKeys) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  w.open();
  auto* pages = w.pad()->findChild<QStackedLayout*>();
  ASSERT_TRUE(pages);
  const auto rowOf = [](QWidget* widget) {
    auto* grid = qobject_cast<QGridLayout*>(widget->parentWidget()->layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return row;
  };
  const auto menuButtons = [&] { return pages->widget(1)->findChildren<QToolButton*>(); };

  tap(w.key(QStringLiteral("Einh.")));
  EXPECT_EQ(pages->currentIndex(), 1);
  const QStringList units = {QStringLiteral("mm"),  QStringLiteral("cm"),    QStringLiteral("m"),
                             QStringLiteral("in"),  QStringLiteral("ft"),    QStringLiteral("° (Grad)"),
                             QStringLiteral("rad"), QStringLiteral("Zurück")};
  QStringList shown;
  for (QToolButton* b : menuButtons()) shown << b->text();
  EXPECT_EQ(shown, units);
  const int rows[] = {1, 1, 1, 2, 2, 2, 3, 4};
  for (int i = 0; i < units.size(); ++i)
    EXPECT_EQ(rowOf(menuButtons()[i]), rows[i]) << units[i].toStdString();
  EXPECT_EQ(pages->widget(1)->findChild<QLabel*>()->text(), QStringLiteral("Einheit einfügen"));

  w.field->setText(QStringLiteral("90"));
  tap(w.key(QStringLiteral("° (Grad)")));
  EXPECT_EQ(w.field->text(), QStringLiteral("90°"));
  EXPECT_EQ(pages->currentIndex(), 0);
  tap(w.key(QStringLiteral("Einh.")));
  w.field->setText(QStringLiteral("25"));
  tap(w.key(QStringLiteral("mm")));
  EXPECT_EQ(w.field->text(), QStringLiteral("25 mm"));

  // No main window here, so no document and no parameters.
  tap(w.key(QStringLiteral("Param")));
  EXPECT_EQ(pages->currentIndex(), 1);
  const QList<QLabel*> labels = pages->widget(1)->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->text(), QStringLiteral("Parameter einfügen"));
  EXPECT_EQ(labels[1]->text(),
            QStringLiteral("Keine Parameter im Dokument – Parameter legst du unter ƒx an."));
  ASSERT_EQ(menuButtons().size(), 1);
  EXPECT_EQ(rowOf(menuButtons()[0]), 3);
  tap(menuButtons()[0]);
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(w.field->text(), QStringLiteral("25 mm"));
}

// Counts the keys a widget receives.
class KeyLog : public QObject {
 public:
  QList<int> pressed;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) pressed << static_cast<QKeyEvent*>(event)->key();
    return false;
  }
};

TEST_F(NumPadTest, AcceptEscapeAndAbcLeaveTheField) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  KeyLog keys;
  w.field->installEventFilter(&keys);
  QSignalSpy returned(w.field, &QLineEdit::returnPressed);

  // A field that commits on Return keeps the keypad while it keeps the focus.
  w.field->setProperty("tvkEnter", true);
  w.open();
  tap(w.key(QStringLiteral("✓  Übernehmen")));
  QTest::qWait(10);
  EXPECT_EQ(returned.size(), 1);
  EXPECT_TRUE(w.padShown());
  EXPECT_TRUE(w.field->hasFocus());

  // Without it the keypad goes and the field gives up the focus.
  w.field->setProperty("tvkEnter", QVariant());
  tap(w.key(QStringLiteral("✓  Übernehmen")));
  EXPECT_EQ(returned.size(), 1);
  EXPECT_FALSE(w.padShown());
  EXPECT_FALSE(w.field->hasFocus());

  w.open();
  keys.pressed.clear();
  tap(w.key(QStringLiteral("Esc")));
  EXPECT_EQ(keys.pressed, QList<int>{Qt::Key_Escape});
  EXPECT_FALSE(w.padShown());

  // ABC: the system keyboard for this field from now on.
  w.open();
  app::inputpanel::resetCalls();
  tap(w.key(QStringLiteral("ABC")));
  EXPECT_TRUE(w.field->property("tvkAbc").toBool());
  EXPECT_TRUE(w.field->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_FALSE(w.padShown());
  QTest::qWait(10);
  EXPECT_EQ(app::inputpanel::calls().shown, 1);
  numpad::showFor(w.field);
  EXPECT_FALSE(w.padShown());
  EXPECT_TRUE(w.field->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(NumPadTest, FollowsTheFocusAndTheFieldsWindow) {
  FieldWindow w(QSize(1600, 900), QRect(20, 20, 200, 24));
  auto* other = new QLineEdit(w.window.get());
  other->setObjectName(QStringLiteral("ValueEdit"));
  other->setGeometry(20, 60, 200, 24);
  auto* button = new QPushButton(QStringLiteral("OK"), w.window.get());
  button->setGeometry(20, 100, 80, 24);
  other->show();
  button->show();

  // To another value field: the keypad stays (for that field, as touch
  // support shows it); to anything else it goes.
  w.open();
  other->setFocus(Qt::TabFocusReason);
  QTest::qWait(10);
  EXPECT_TRUE(w.padShown());
  numpad::showFor(other);
  button->setFocus(Qt::TabFocusReason);
  QTest::qWait(10);
  EXPECT_FALSE(w.padShown());

  // Another window in front: the field stays its window's focus widget, so
  // the keypad waits with it; a focus leaving within the window takes it.
  w.open();
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(w.field, &away);
  QTest::qWait(10);
  EXPECT_TRUE(w.padShown());
  button->setFocus(Qt::TabFocusReason);
  QTest::qWait(10);
  EXPECT_FALSE(w.padShown());

  // The field hidden takes the keypad with it.
  w.open();
  w.field->hide();
  EXPECT_FALSE(w.padShown());
  w.field->show();

  // The window resized: placed anew.
  w.open();
  w.window->resize(800, 1200);
  QTest::qWait(10);
  EXPECT_EQ(w.pad()->geometry(), QRect(120, 924, 560, 276));

  // A field in a second window gets a pad there; the first one goes.
  const QPointer<QWidget> first = w.pad();
  FieldWindow second(QSize(1600, 900), QRect(20, 20, 200, 24));
  second.open();
  EXPECT_TRUE(second.padShown());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
}

}  // namespace
}  // namespace tvk::test
