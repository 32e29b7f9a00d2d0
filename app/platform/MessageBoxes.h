// The message boxes of the user interface: every one carries a title
// ("Tarvik" unless the caller names its own), shows its text as plain text,
// and its buttons are labelled in German here, since no Qt translation is
// loaded. They live this low so that the 3D view and the platform layer use
// them as the window does.
#pragma once

#include <functional>

#include <QList>
#include <QString>

class QWidget;

namespace tvk::app {

// A warning with the single button "OK".
void showWarningBox(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Tarvik"));
// A note with the single button "OK".
void showInfoBox(QWidget* parent, const QString& title, const QString& text);
// An error with the single button "OK".
void showErrorBox(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Tarvik"));
// A question with "Ja" and "Nein"; Escape and closing the box count as "Nein".
bool askYesNo(QWidget* parent, const QString& title, const QString& text);

enum class BoxIcon { Information, Warning };

struct BoxButton {
  // Where the box places the button; a rejecting one answers Escape and
  // closing the box.
  enum Role { Accept, Reject, Destructive };
  QString text;
  Role role = Accept;
};

// A box with buttons of its own and an informative text below the text; the
// first button is the default. Returns the index of the button that ended
// it, that of the rejecting one after Escape, -1 when there is none.
int askChoice(QWidget* parent, BoxIcon icon, const QString& title, const QString& text,
              const QString& details, const QList<BoxButton>& buttons);

enum class SaveChanges { Save, Discard, Cancel };

// "Änderungen an „title“ speichern?" with "Speichern", "Nicht speichern" and
// "Abbrechen"; Escape and closing the box count as "Abbrechen". `place`, when
// given, moves the laid-out box before it shows (beside the model).
SaveChanges askSaveChanges(QWidget* parent, const QString& title,
                           const std::function<void(QWidget& box)>& place = {});

}  // namespace tvk::app
