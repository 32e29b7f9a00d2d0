// The message boxes of the window's file handling: every one carries the
// title "Tarvik", and its buttons are labelled in German here, since no Qt
// translation is loaded.
#pragma once

#include <QString>

class QWidget;

namespace tvk::app {

// A warning with the single button "OK".
void showWarningBox(QWidget* parent, const QString& text);

enum class SaveChanges { Save, Discard, Cancel };

// "Änderungen an „title“ speichern?" with "Speichern", "Nicht speichern" and
// "Abbrechen"; Escape and closing the box count as "Abbrechen".
SaveChanges askSaveChanges(QWidget* parent, const QString& title);

}  // namespace tvk::app
