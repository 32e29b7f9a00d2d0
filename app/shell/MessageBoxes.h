// The message boxes of the user interface: every one carries a title
// ("Tarvik" unless the caller names its own), shows its text as plain text,
// and its buttons are labelled in German here, since no Qt translation is
// loaded.
#pragma once

#include <QString>

class QWidget;

namespace tvk::app {

// A warning with the single button "OK".
void showWarningBox(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Tarvik"));
// A note with the single button "OK".
void showInfoBox(QWidget* parent, const QString& title, const QString& text);
// A question with "Ja" and "Nein"; Escape and closing the box count as "Nein".
bool askYesNo(QWidget* parent, const QString& title, const QString& text);

enum class SaveChanges { Save, Discard, Cancel };

// "Änderungen an „title“ speichern?" with "Speichern", "Nicht speichern" and
// "Abbrechen"; Escape and closing the box count as "Abbrechen".
SaveChanges askSaveChanges(QWidget* parent, const QString& title);

}  // namespace tvk::app
