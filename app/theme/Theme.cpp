#include "app/theme/Theme.h"

#include "app/theme/StyleTemplate.h"
#include "app/theme/ValueWheel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <algorithm>
#include <utility>

namespace tvk::app {

Theme& Theme::instance() {
  static Theme theme;
  return theme;
}

Theme::Theme() {
  initPalette();
  uiFamily = QStringLiteral("Space Grotesk");
  monoFamily = QStringLiteral("JetBrains Mono");
}

void Theme::initPalette() {
  bg0 = QColor::fromString(u"#050912");
  bg1 = QColor::fromString(u"#0A111F");
  bg2 = QColor::fromString(u"#0F1A2D");
  bg3 = QColor::fromString(u"#16253F");
  line = QColor::fromString(u"#1C2B45");
  lineBright = QColor::fromString(u"#2E4568");
  text = QColor::fromString(u"#E6EDF7");
  textDim = QColor::fromString(u"#9AABC7");
  textMute = QColor::fromString(u"#5E7092");
  accent = QColor::fromString(u"#00E5FF");
  accent2 = QColor::fromString(u"#7C4DFF");
  accent3 = QColor::fromString(u"#FF2BD6");
  success = QColor::fromString(u"#2BFFA3");
  warning = QColor::fromString(u"#FFC24D");
  danger = QColor::fromString(u"#FF4D6D");
  textError = QColor::fromString(u"#FF6B6B");
  textWarning = QColor::fromString(u"#FFB84D");
  textOk = QColor::fromString(u"#3CBE64");
  textLabel = QColor::fromString(u"#8A97AD");
}

QColor Theme::mix(const QColor& a, const QColor& b, double t) {
  const auto blend = [t](float x, float y) {
    return static_cast<float>(static_cast<double>(x) + (static_cast<double>(y) - x) * t);
  };
  return QColor::fromRgbF(blend(a.redF(), b.redF()), blend(a.greenF(), b.greenF()),
                          blend(a.blueF(), b.blueF()), blend(a.alphaF(), b.alphaF()));
}

QString Theme::rgba(const QColor& c, double alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(QString::number(c.red()), QString::number(c.green()), QString::number(c.blue()),
           QString::number(alpha, 'g', -1));
}

void Theme::applyNamedColors(const QMap<QString, QColor>& colors) {
  const std::pair<const char*, QColor Theme::*> roles[] = {
      {"Bg0Color", &Theme::bg0},           {"Bg1Color", &Theme::bg1},
      {"Bg2Color", &Theme::bg2},           {"Bg3Color", &Theme::bg3},
      {"LineColor", &Theme::line},         {"LineBrightColor", &Theme::lineBright},
      {"TextColor", &Theme::text},         {"TextDimColor", &Theme::textDim},
      {"TextMuteColor", &Theme::textMute}, {"AccentColor", &Theme::accent},
      {"Accent2Color", &Theme::accent2},   {"Accent3Color", &Theme::accent3},
  };
  for (const auto& [role, member] : roles) {
    const auto it = colors.constFind(QString::fromLatin1(role));
    if (it != colors.constEnd() && it->isValid()) this->*member = *it;
  }
}

void Theme::registerFonts() {
  for (const char* file :
       {":/fonts/space-grotesk-latin-wght-normal.woff2", ":/fonts/space-grotesk-latin-ext-wght-normal.woff2",
        ":/fonts/jetbrains-mono-latin-wght-normal.woff2"}) {
    const QString path = QString::fromLatin1(file);
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) continue;
    (path.contains(QLatin1String("space")) ? uiFamily : monoFamily) = families.first();
  }
}

QFont Theme::uiFont(int pixelSize, int weight) const {
  QFont font(uiFamily);
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QFont Theme::monoFont(int pixelSize) const {
  QFont font(monoFamily);
  font.setPixelSize(pixelSize);
  return font;
}

QFont Theme::capsFont(int pixelSize) const {
  QFont font = uiFont(pixelSize, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  return font;
}

QString Theme::styleSheet() const {
  const auto hex = [](const QColor& c) { return c.name(); };
  const std::pair<const char*, QString> values[] = {
      {"%UI%", uiFamily},
      {"%MONO%", monoFamily},
      {"%BG0%", hex(bg0)},
      {"%BG1%", hex(bg1)},
      {"%BG2%", hex(bg2)},
      {"%BG3%", hex(bg3)},
      {"%BG0B%", hex(mix(bg0, bg1, 0.4))},
      {"%BG1A%", rgba(bg1, 0.92)},
      {"%LINE%", hex(line)},
      {"%LINEB%", hex(lineBright)},
      {"%TEXT%", hex(text)},
      {"%TEXTDIM%", hex(textDim)},
      {"%TEXTMUTE%", hex(textMute)},
      {"%ACCENT%", hex(accent)},
      {"%ACCENT2%", hex(accent2)},
      {"%ACCENT3%", hex(accent3)},
      {"%ACCENTA%", rgba(accent, 0.45)},
      {"%ACCENTS%", rgba(accent, 0.18)},
      {"%ACCENTF%", rgba(accent, 0.08)},
      // The same tint laid on the ribbon's ground, opaque: what lies under a
      // lit widget does not show through.
      {"%ACCENTFBG1%", hex(mix(bg1, accent, 0.08))},
      {"%ACCENT3F%", rgba(accent3, 0.12)},
      {"%SUCCESS%", hex(success)},
      {"%SUCCESSF%", rgba(success, 0.12)},
      {"%SUCCESSA%", rgba(success, 0.45)},
      {"%WARNING%", hex(warning)},
      {"%WARNINGF%", rgba(warning, 0.12)},
      {"%WARNINGA%", rgba(warning, 0.45)},
      {"%DANGER%", hex(danger)},
      {"%DANGERF%", rgba(danger, 0.12)},
      {"%DANGERA%", rgba(danger, 0.45)},
  };
  std::vector<std::pair<QString, QString>> ordered;
  for (const auto& [name, value] : values) ordered.emplace_back(QString::fromLatin1(name), value);
  // Longest first, so that no name is replaced inside a longer one.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  QString sheet = QString::fromUtf8(styleTemplate());
  for (const auto& [name, value] : ordered) sheet.replace(name, value);
  return sheet;
}

void Theme::apply(QApplication& app) {
  registerFonts();
  QApplication::setFont(uiFont(13, QFont::Normal));

  QPalette palette;
  const std::pair<QPalette::ColorRole, QColor> all[] = {
      {QPalette::Window, bg0},
      {QPalette::WindowText, text},
      {QPalette::Base, bg2},
      {QPalette::AlternateBase, bg1},
      {QPalette::Text, text},
      {QPalette::Button, bg3},
      {QPalette::ButtonText, text},
      {QPalette::Highlight, mix(bg2, accent, 0.35)},
      {QPalette::HighlightedText, text},
      {QPalette::ToolTipBase, bg2},
      {QPalette::ToolTipText, text},
      {QPalette::PlaceholderText, textMute},
      {QPalette::Link, accent},
  };
  for (const auto& [role, color] : all) palette.setBrush(QPalette::All, role, QBrush(color));
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    palette.setBrush(QPalette::Disabled, role, QBrush(textMute));
  QApplication::setPalette(palette);

  app.setStyleSheet(styleSheet());
  QGuiApplication::setWindowIcon(appIcon());
  // Part of the widgets' behaviour as of their look: scrolling panels
  // scroll past their value fields.
  installValueWheelRule(app);
}

}  // namespace tvk::app
