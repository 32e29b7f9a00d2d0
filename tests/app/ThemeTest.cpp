// The theme: style sheet, palette, fonts, colour texts and blending.
#include "app/theme/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "tests/app/WheelOver.h"
#include "tests/support/ModalAnswer.h"

namespace tvk::test {
namespace {

using app::Theme;

// Every test leaves the one theme with its default colours and the families
// it found.
class ThemeTest : public ::testing::Test {
 protected:
  // The theme is one shared instance, so a colour or family changed by one test would otherwise
  // reach the next.
  void TearDown() override {
    theme.initPalette();
    theme.uiFamily = uiFamily;
    theme.monoFamily = monoFamily;
  }
  Theme& theme = Theme::instance();
  // Members are initialised in the order they are declared: theme must come before the two
  // families, which are copied from it before the test body can change them.
  const QString uiFamily = theme.uiFamily;
  const QString monoFamily = theme.monoFamily;
};

TEST_F(ThemeTest, StyleSheetFillsEveryPlaceholderFromTheLiveColours) {
  const QString sheet = theme.styleSheet();
  // The list mixes plain colours, colours with an alpha and a blend: #070c17 is bg0 taken 0.4 of
  // the way to bg1, the value the mix test checks too.
  for (const char* expected : {"rgba(0,229,255,0.18)", "rgba(0,229,255,0.08)", "rgba(0,229,255,0.45)",
                               "rgba(43,255,163,0.45)", "rgba(255,77,109,0.12)", "rgba(255,43,214,0.12)",
                               "rgba(10,17,31,0.92)", "#070c17", "#7c4dff", "#ff4d6d", "#00e5ff"})
    EXPECT_TRUE(sheet.contains(QString::fromUtf8(expected))) << expected;
  for (const QString& family : {theme.uiFamily, theme.monoFamily})
    EXPECT_TRUE(sheet.contains(QLatin1Char('"') + family + QLatin1Char('"'))) << family.toStdString();
  // The sheet is put together at each call, so a new family shows in the next text while the
  // string fetched above keeps the old one.
  theme.uiFamily = QStringLiteral("Space Grotesk");
  EXPECT_TRUE(theme.styleSheet().contains(QStringLiteral("font-family: \"Space Grotesk\"")));
  // A placeholder has the form %NAME% in capitals and digits; one that is still there was not
  // replaced.
  const QRegularExpressionMatch left = QRegularExpression(QStringLiteral("%[A-Z0-9]+%")).match(sheet);
  EXPECT_FALSE(left.hasMatch()) << left.captured().toStdString();

  // The new accent 0x11, 0x22, 0x33 is 17, 34, 51 in decimal, so it has to turn up in both
  // notations. The old #00e5ff must be gone, which would fail if the sheet spelled the accent out
  // somewhere.
  theme.applyNamedColors({{QStringLiteral("AccentColor"), QColor(0x11, 0x22, 0x33)}});
  const QString recoloured = theme.styleSheet();
  EXPECT_TRUE(recoloured.contains(QStringLiteral("#112233")));
  EXPECT_TRUE(recoloured.contains(QStringLiteral("rgba(17,34,51,0.45)")));
  EXPECT_FALSE(recoloured.contains(QStringLiteral("#00e5ff")));
}

TEST_F(ThemeTest, ApplyInstallsFontsPaletteStyleSheetAndIcon) {
  // Qt takes a plain function pointer as handler, so the lambda cannot capture anything; a static
  // list is reachable without a capture.
  static QStringList warnings;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg) warnings << msg;
      });
  theme.apply(*qApp);
  // The style sheet is parsed when the first widgets are polished.
  QWidget window;
  for (QWidget* w : std::initializer_list<QWidget*>{new QPushButton(&window), new QLineEdit(&window),
                                                    new QComboBox(&window), new QTreeWidget(&window)})
    w->ensurePolished();
  window.ensurePolished();
  // Put back only after the polishing, since a complaint about the sheet would come during it and
  // has to land in the list.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

  const QFont font = QApplication::font();
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_EQ(font.weight(), QFont::Normal);
  const QPalette palette = QApplication::palette();
  // The selection colour is no role of its own but bg2 moved 35 % towards the accent.
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), Theme::mix(theme.bg2, theme.accent, 0.35));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), theme.textMute);
  EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), theme.text);
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Window), theme.bg0);
  // Two icons share a cache key when one is a copy of the other, so this also asks appIcon to hand
  // out the same icon again instead of drawing a new one.
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), theme.appIcon().cacheKey());

  // The embedded files were read: the fonts resolve to the families the
  // files report, not to a substitute. (The variable Space Grotesk names
  // itself after its default instance.)
  EXPECT_TRUE(theme.uiFamily.startsWith(QStringLiteral("Space Grotesk"))) << theme.uiFamily.toStdString();
  EXPECT_EQ(theme.monoFamily, QStringLiteral("JetBrains Mono"));
  // QFontInfo tells which font was really matched, while QFont::family would merely repeat the
  // name asked for and hide a substitute.
  EXPECT_EQ(QFontInfo(theme.uiFont(13, QFont::Normal)).family(), theme.uiFamily);
  EXPECT_EQ(QFontInfo(theme.monoFont(12)).family(), theme.monoFamily);
  EXPECT_EQ(QFontInfo(theme.capsFont(10)).family(), theme.uiFamily);
}

TEST_F(ThemeTest, FontsCarryTheirSizeWeightAndSpacing) {
  const QFont ui = theme.uiFont(15, QFont::Bold);
  EXPECT_EQ(ui.pixelSize(), 15);
  EXPECT_EQ(ui.weight(), QFont::Bold);
  EXPECT_EQ(ui.hintingPreference(), QFont::PreferNoHinting);
  const QFont caps = theme.capsFont(10);
  EXPECT_EQ(caps.weight(), QFont::DemiBold);
  EXPECT_EQ(caps.letterSpacingType(), QFont::AbsoluteSpacing);
  // 1.2 px is 76.8 steps of 1/64, so it is stored as 76 or 77 steps, 1.1875 or about 1.203; both
  // lie within one step of 1.2.
  EXPECT_NEAR(caps.letterSpacing(), 1.2, 1.0 / 64);  // kept in 1/64 px
  EXPECT_EQ(theme.monoFont(12).pixelSize(), 12);
}

TEST_F(ThemeTest, ColourTextsUseTheGivenAlphaOnly) {
  const struct {
    QColor color;
    double alpha;
    const char* text;
  } cases[] = {
      {theme.danger, 1.0, "rgba(255,77,109,1)"},
      {theme.accent, 0.45, "rgba(0,229,255,0.45)"},
      {QColor(255, 77, 109, 20), 0.08, "rgba(255,77,109,0.08)"},
      {QColor(0, 0, 0), 0.0, "rgba(0,0,0,0)"},
  };
  // The third case carries an alpha of 20 in the colour itself, yet the text shows the 0.08 passed
  // in. Whole alphas are written without decimals, as 1 and 0.
  for (const auto& c : cases) EXPECT_EQ(Theme::rgba(c.color, c.alpha), QString::fromLatin1(c.text)) << c.text;
}

TEST_F(ThemeTest, MixBlendsEveryChannelAlphaIncluded) {
  const QColor black = QColor::fromRgbF(0, 0, 0, 1);
  const QColor clearWhite = QColor::fromRgbF(1, 1, 1, 0);
  // The channels are blended as they stand, not weighted by alpha: weighted, the clear white would
  // add nothing and red would stay at 0 instead of reaching 0.5.
  const QColor half = Theme::mix(black, clearWhite, 0.5);
  // QColor keeps 16 bits per channel.
  EXPECT_NEAR(half.alphaF(), 0.5, 1e-4);
  EXPECT_NEAR(half.redF(), 0.5, 1e-4);
  // The ends are compared exactly: a share of 0 has to give back the first colour and 1 the
  // second, without any rounding left over.
  EXPECT_EQ(Theme::mix(theme.bg2, theme.accent, 0.0), theme.bg2);
  EXPECT_EQ(Theme::mix(theme.bg2, theme.accent, 1.0), theme.accent);
  EXPECT_EQ(Theme::mix(theme.bg0, theme.bg1, 0.4).name(), QStringLiteral("#070c17"));
}

// An invalid colour, a role written in lower case, and the success and danger roles all leave the
// theme untouched. The last two have members in the theme, but this way of setting colours does
// not reach them.
TEST_F(ThemeTest, NamedColoursSetOnlyKnownRolesWithValidColours) {
  const QColor red(255, 0, 0);
  const struct {
    const char* role;
    QColor color;
    QColor Theme::*changed;  // null: nothing changes
  } cases[] = {
      {"AccentColor", QColor(), nullptr},     {"AccentColor", QColor(QStringLiteral("keine Farbe")), nullptr},
      {"Bg2Color", red, &Theme::bg2},         {"LineBrightColor", red, &Theme::lineBright},
      {"Accent3Color", red, &Theme::accent3}, {"SuccessColor", red, nullptr},
      {"DangerColor", red, nullptr},          {"accentcolor", red, nullptr},
  };
  // All roles are compared in every case, so a colour that lands in the wrong member is noticed as
  // well as one that is not set.
  QColor Theme::*const members[] = {&Theme::bg0,      &Theme::bg1,        &Theme::bg2,     &Theme::bg3,
                                    &Theme::line,     &Theme::lineBright, &Theme::text,    &Theme::textDim,
                                    &Theme::textMute, &Theme::accent,     &Theme::accent2, &Theme::accent3,
                                    &Theme::success,  &Theme::warning,    &Theme::danger};
  for (const auto& c : cases) {
    // Back to the defaults first, so that the red of the case before is not taken for this case's
    // starting state.
    theme.initPalette();
    std::vector<QColor> before;
    for (auto member : members) before.push_back(theme.*member);
    theme.applyNamedColors({{QString::fromLatin1(c.role), c.color}});
    for (size_t i = 0; i < std::size(members); ++i) {
      // A null entry equals none of the members, so in those cases each one is expected to keep
      // the colour it had before.
      const QColor expected = members[i] == c.changed ? c.color : before[i];
      EXPECT_EQ(theme.*members[i], expected) << c.role << " member " << i;
    }
  }
}

// A bordered spin box loses the platform's step arrows unless the sheet draws
// its own; each step button shows its arrow and the text keeps clear of them.
TEST_F(ThemeTest, SpinBoxesShowTheirStepArrows) {
  theme.apply(*qApp);
  QWidget window;
  // The window's own sheet takes precedence over the application's for its children, which puts a
  // black ground behind the arrows counted below.
  window.setStyleSheet(QStringLiteral("QWidget { background: #000000; }"));
  auto* whole = new QSpinBox(&window);
  auto* decimal = new QDoubleSpinBox(&window);
  whole->setRange(2, 30);
  whole->setValue(6);
  whole->setSuffix(QStringLiteral(" s für eine Umdrehung"));
  decimal->setRange(0, 100);
  decimal->setValue(50);
  whole->setGeometry(10, 10, 300, 34);
  decimal->setGeometry(10, 60, 300, 34);
  window.resize(320, 110);
  window.show();
  QCoreApplication::processEvents();
  window.grab().save(screenshotPath(QStringLiteral("spin-boxes.png")));
  for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{whole, decimal}) {
    // The box's own way of filling a style option is protected, so the option is built by hand.
    // SC_All and both step flags describe a box whose two buttons are present and usable.
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_All;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    // The box is grabbed alone, so the image has its origin at the box's corner, as the rectangles
    // of subControlRect have, and they can index its pixels directly.
    const QImage image = box->grab().toImage();
    const QRect field =
        box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box);
    for (QStyle::SubControl button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
      const QRect rect = box->style()->subControlRect(QStyle::CC_SpinBox, &option, button, box);
      // Stops the test here, as counting pixels in an empty or tiny rectangle would say nothing.
      // The least size allowed, 12 by 8, holds 96 pixels, of which six have to be light.
      ASSERT_TRUE(rect.isValid() && rect.width() >= 12 && rect.height() >= 8) << int(button);
      EXPECT_FALSE(field.intersects(rect)) << "the text runs under a step button";
      // The arrow is drawn in the chevron's light grey-blue on the dark field.
      int arrowPixels = 0;
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
          if (QColor(image.pixel(x, y)).lightness() > 110) ++arrowPixels;
      EXPECT_GE(arrowPixels, 6) << "no arrow on step button " << int(button);
    }
  }
}

// A field the program switches off (the eigenmodes of a static study) shows
// its value muted, as a disabled button does, not like one waiting for input.
TEST_F(ThemeTest, DisabledInputFieldsMuteTheirText) {
  theme.apply(*qApp);
  QWidget window;
  auto* spin = new QSpinBox(&window);
  // The spin boxes keep their default ranges, which end at 99 and 99.99; a larger value would be
  // cut down to that end.
  spin->setValue(88);
  auto* decimal = new QDoubleSpinBox(&window);
  decimal->setValue(88.8);
  auto* line = new QLineEdit(QStringLiteral("8888"), &window);
  auto* combo = new QComboBox(&window);
  combo->addItem(QStringLiteral("8888"));
  const QList<QWidget*> fields{spin, decimal, line, combo};
  for (int i = 0; i < fields.size(); ++i) fields[i]->setGeometry(10, 10 + 44 * i, 200, 34);
  window.resize(220, 190);
  window.show();
  // The brightest pixel of the field's left half is its text.
  const auto brightest = [](QWidget* field) {
    const QImage image = field->grab().toImage();
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width() / 2; ++x)
        best = std::max(best, QColor(image.pixel(x, y)).lightness());
    return best;
  };
  for (QWidget* field : fields) {
    SCOPED_TRACE(field->metaObject()->className());
    field->setEnabled(true);
    // Lets the change of state reach the style before the field is grabbed; the same is done after
    // switching it off.
    QCoreApplication::processEvents();
    const int enabled = brightest(field);
    field->setEnabled(false);
    QCoreApplication::processEvents();
    const int disabled = brightest(field);
    // Thin strokes blend into the field, the more so with another font
    // rendering: the enabled text is only asked to stand clearly above the muted.
    EXPECT_GT(enabled, theme.textMute.lightness() + 50);
    // The two bounds lie 30 steps of lightness apart, so a field that looks the same in both
    // states cannot meet both.
    EXPECT_LE(disabled, theme.textMute.lightness() + 20);
  }
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// The wheel over a scrolling panel scrolls it: a value field on the way
// takes the wheel only when it has the focus (a click into it), and the
// wheel gives it none. Outside scrolling panels fields keep Qt's way.
TEST_F(ThemeTest, ValueFieldsInScrollingPanelsTakeTheWheelOnlyWithTheFocus) {
  Theme::instance().apply(*qApp);
  enum Kind { Spin, DoubleSpin, Combo, Slider };
  struct Case {
    const char* what;
    Kind kind;
    bool scrolling, focused;
    bool valueChanges, panelScrolls;
  };
  // With a panel, the wheel either changes the value or scrolls, and the focus decides which. The
  // last case has no scroll area: there the field takes the wheel without having the focus.
  const Case cases[] = {
      {"spin box in a panel", Spin, true, false, false, true},
      {"spin box in a panel, clicked into", Spin, true, true, true, false},
      {"decimal field in a panel", DoubleSpin, true, false, false, true},
      {"choice in a panel", Combo, true, false, false, true},
      {"choice in a panel, clicked into", Combo, true, true, true, false},
      {"slider in a panel", Slider, true, false, false, true},
      {"slider in a panel, clicked into", Slider, true, true, true, false},
      {"spin box in a dialog", Spin, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    QScrollArea* scroll = nullptr;
    if (c.scrolling) {
      scroll = new QScrollArea;
      scroll->setWidgetResizable(true);
      scroll->setWidget(rows);
      column->addWidget(scroll);
    } else {
      column->addWidget(rows);
    }
    QWidget* field = nullptr;
    // Reads the value of any of the four field types as a double. The lambdas hold a bare pointer,
    // which stays good because the window owns the field until the end of the case.
    std::function<double()> value;
    if (c.kind == Combo) {
      auto* combo = new QComboBox;
      combo->addItems({"a", "b", "c"});
      // The fields start away from both ends of their range, index 1 of three here and 50 of 100
      // below, so a wheel step has room to change them.
      combo->setCurrentIndex(1);
      value = [combo] { return combo->currentIndex(); };
      field = combo;
    } else if (c.kind == Slider) {
      auto* slider = new QSlider(Qt::Horizontal);
      slider->setRange(0, 100);
      slider->setValue(50);
      value = [slider] { return slider->value(); };
      field = slider;
    } else if (c.kind == DoubleSpin) {
      auto* spin = new QDoubleSpinBox;
      spin->setRange(0.05, 50);
      spin->setValue(2);
      value = [spin] { return spin->value(); };
      field = spin;
    } else {
      auto* spin = new QSpinBox;
      spin->setRange(0, 100);
      spin->setValue(50);
      value = [spin] { return spin->value(); };
      field = spin;
    }
    // Room above and below, so that the panel scrolls either way.
    for (int i = 0; i < 6; ++i) rowsLayout->addWidget(new QLabel(QStringLiteral("Zeile %1").arg(i)));
    rowsLayout->addWidget(field);
    for (int i = 0; i < 12; ++i) rowsLayout->addWidget(new QLabel(QStringLiteral("Zeile %1").arg(i)));
    // The window is 200 high, so a content of at least 900 gives the panel something to scroll.
    if (c.scrolling) rows->setMinimumHeight(900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A widget counts as focused only in the active window; without this wait the focus checks
    // would depend on the window manager's pace.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Brings the field into view before the wheel is turned over it. The scroll position is read
    // afterwards, so this movement is not mistaken for the wheel's.
    if (scroll) scroll->ensureWidgetVisible(field);
    const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
    if (scroll) {
      // A panel that already stands at its end could not scroll on, and the check below would
      // blame the wheel.
      ASSERT_LT(scrolled, scroll->verticalScrollBar()->maximum());
    }
    // The window's first field takes the focus as the window opens.
    if (c.focused)
      field->setFocus(Qt::MouseFocusReason);
    else
      field->clearFocus();
    const double before = value();
    wheelOver(field, -1);
    // Only whether the value changed is compared, not by how much or in which direction, which
    // keeps the check the same for the four field types.
    EXPECT_EQ(value() != before, c.valueChanges) << before << " → " << value();
    if (scroll) {
      EXPECT_EQ(scroll->verticalScrollBar()->value() != scrolled, c.panelScrolls);
    }
    // Holds in both directions: the wheel gives no focus to a field that lacks it and takes none
    // from a field that has it.
    EXPECT_EQ(field->hasFocus(), c.focused);
  }
}

}  // namespace
}  // namespace tvk::test
