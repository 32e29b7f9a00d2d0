// Reaching a dialog's widgets as a user sees them: by their visible text.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace tvk::test {

// The push button showing that text, null when there is none.
inline QPushButton* buttonNamed(const QWidget* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// The picture of the icon in the dialog frame's header.
inline QImage headerIcon(const QWidget* dialog) {
  return dialog->findChild<QWidget*>(QStringLiteral("CommandHeader"))
      ->findChild<QLabel*>()
      ->pixmap()
      .toImage();
}

}  // namespace tvk::test
