// The program's own numeric keypad for value fields ("ValueEdit" line edits
// and spin boxes) on touch screens: large keys laid over the field's window,
// typing into the field as the user would, so that the field's validation and
// expression evaluation apply unchanged. Switched on by TARVIK_NUMPAD holding
// an integer other than 0; touch support shows it when a value field takes
// the focus, and from then on it follows the field.
#pragma once

#include <QObject>

class QByteArray;
class QWidget;

namespace tvk::app::numpad {

// Read from TARVIK_NUMPAD on the first call only.
bool enabled();
// Whether a value of TARVIK_NUMPAD switches the keypad on: an integer (sign,
// digits, surrounding blanks allowed, any length) other than 0.
bool flagFromText(const QByteArray& value);
// Reads TARVIK_NUMPAD again; for tests that run with and without it.
void rereadEnvironment();

// Not-read-only "ValueEdit" line edits, spin boxes other than date and time
// edits, and the line edits inside those spin boxes; nothing while disabled.
bool isValueField(QWidget* widget);
// For the value field the widget belongs to (a spin box for its inner edit).
void showFor(QWidget* widget);
// Hides the keypad and forgets its field.
void hide();

// While the keypad shows, every touch end and mouse release anywhere hides
// the system keyboard again a few times, as platforms bring it back late.
class KeyboardGuard : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override;
};

}  // namespace tvk::app::numpad
