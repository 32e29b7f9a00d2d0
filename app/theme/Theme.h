// The application's single theme: the palette every widget, panel and painter
// reads, the two font families, colour blending, the style sheet that gives
// widgets their look by object name, and the icon factory.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QString>

class QApplication;

namespace tvk::app {

class Theme {
 public:
  static Theme& instance();

  // The palette, read live by all user-interface code. The first twelve can
  // be set by role name (applyNamedColors); the status colours cannot.
  QColor bg0;         // window and dialog background
  QColor bg1;         // title bar, side panels, timeline, status bar
  QColor bg2;         // input fields, menus, tool tips, toasts
  QColor bg3;         // push buttons, focused input fields
  QColor line;        // separators and normal borders
  QColor lineBright;  // stronger borders, scroll-bar handles
  QColor text;        // normal text and the default icon colour
  QColor textDim;     // secondary text
  QColor textMute;    // hints, disabled text and icons
  QColor accent;      // selection, focus, checked and active states
  QColor accent2;     // end colour of accent gradients
  QColor accent3;     // checked selection buttons
  QColor success;
  QColor warning;
  QColor danger;
  // Rich text in panels and dialogs (messages, results, the label column of
  // result tables): softer than the status colours above, for text on bg1.
  QColor textError;
  QColor textWarning;
  QColor textOk;
  QColor textLabel;
  QString uiFamily;
  QString monoFamily;
  // The drawing title block's fallback company; stays empty in this build.
  QString companyName;

  void initPalette();

  // Channel-wise a + (b − a)·t, alpha included; t is not clamped.
  static QColor mix(const QColor& a, const QColor& b, double t);
  // "rgba(r,g,b,alpha)" for the style sheet; the colour's own alpha is ignored.
  static QString rgba(const QColor& c, double alpha);

  // Copies each valid colour stored under a known role name ("AccentColor" …).
  void applyNamedColors(const QMap<QString, QColor>& colors);

  // Registers the embedded fonts; the family names they report replace the
  // defaults, a file that cannot be registered leaves its default in place.
  void registerFonts();
  QFont uiFont(int pixelSize, int weight) const;
  QFont monoFont(int pixelSize) const;
  QFont capsFont(int pixelSize) const;

  // Built anew from the template and the current colours on every call.
  QString styleSheet() const;
  // Fonts, application font, palette, style sheet and window icon.
  void apply(QApplication& app);

  // One icon of the table at the screen's pixel density; an unknown name
  // draws "info", an invalid colour draws in `text`.
  QPixmap iconPixmap(const QString& name, int size, const QColor& color) const;
  // Sizes 16 to 40, accent when hovered or checked, textMute when disabled.
  QIcon icon(const QString& name, const QColor& color = QColor()) const;
  // The program icon from its SVG resource, rendered once at 16 to 256 pixels.
  QIcon appIcon() const;

 private:
  Theme();
};

}  // namespace tvk::app
