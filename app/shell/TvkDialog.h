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

  // Closes as a dialog does and gives the keys back to the window behind it.
  void done(int result) override;

  QWidget* body;         // derived dialogs give it a layout and fill it
  QHBoxLayout* buttons;  // starts with a stretch
};

// A modal one-line prompt. The text is returned whether or not the user
// accepted; ok (may be null) says which.
QString promptText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                   bool* ok);

}  // namespace tvk::app
