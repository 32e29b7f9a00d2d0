// The frame every tool dialog shares: a header strip with the tool's icon and
// heading, a content area the dialog fills, and a right-aligned button row.
#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace tvk::app {

class TvkDialog : public QDialog {
  Q_OBJECT

 public:
  // The title is window title and heading; icon names an entry of the icon table.
  TvkDialog(const QString& title, const QString& icon, QWidget* parent);

  // Appended right of the buttons already there. A primary button becomes the
  // default (Return) and the caller connects it; any other one rejects.
  QPushButton* addButton(const QString& text, bool primary);

  QWidget* body;         // derived dialogs give it a layout and fill it
  QHBoxLayout* buttons;  // starts with a stretch
};

// From now on every dialog of the program (file dialogs and message boxes too)
// gives the keys back to the window behind it when it closes: where no window
// manager hands the focus back (or one hands it to the window clicked last),
// that window would take no key until clicked, and its shortcuts (Strg+Z,
// Strg+D) would seem dead. Calling it again does nothing.
void returnKeysAfterDialogs();

// A modal one-line prompt. The text is returned whether or not the user
// accepted; ok (may be null) says which.
QString promptText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                   bool* ok);

}  // namespace tvk::app
