// Reaching a dialog's widgets as a user sees them: by their visible text.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/platform/QtTranslations.h"
#include "app/theme/Theme.h"
#include "tests/support/ModalAnswer.h"

namespace tvk::test {

// Pictures are taken as the program shows itself at start: its theme and
// German numbers (a decimal comma in every spin box).
inline void lookAsTheProgram() {
  app::Theme::instance().apply(*qApp);
  app::platform::useGermanNumbers();
}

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

// Runs the dialog modally and returns its picture once it is on screen,
// saved under build/screens/ as fileName.
inline QImage dialogPicture(QDialog& dialog, const QString& fileName) {
  QImage image;
  answerNextDialog([&](QDialog* shown) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
    QApplication::processEvents();
    image = shown->grab().toImage();
    shown->reject();
  });
  dialog.exec();
  EXPECT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(screenshotPath(fileName)));
  return image;
}

}  // namespace tvk::test
