// Pictures of the settings, About and import-information dialogs, rendered on
// an X server (Xvfb under scripts/test) and kept in build/screens/ for a look
// by eye.
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/ImportInfoDialog.h"
#include "app/dialogs/SettingsDialog.h"
#include "app/theme/Theme.h"
#include "io/ImportResult.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// A stand-in for the preview a Solid Edge file carries.
QByteArray previewBmp() {
  QImage image(440, 220, QImage::Format_RGB32);
  image.fill(QColor(0x1b, 0x26, 0x3b));
  QPainter painter(&image);
  painter.setPen(QPen(QColor(0x00, 0xe5, 0xff), 6));
  painter.drawRect(60, 40, 320, 140);
  painter.drawEllipse(QPoint(220, 110), 40, 40);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

// Every label shows its whole text: wrapped labels are as high as their text
// needs at their width, others as wide as their text.
void expectNoCutText(QDialog& dialog) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisible()) continue;
    if (label->wordWrap())
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    else
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
}

void picture(QDialog& dialog, const QString& fileName) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  expectNoCutText(dialog);
  const QImage image = dialog.grab().toImage();
  EXPECT_EQ(image.size(), dialog.size() * image.devicePixelRatio());
  EXPECT_TRUE(image.save(screenshotPath(fileName)));
}

TEST(Screens, CommonDialogs) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  app::Theme::instance().apply(*qApp);
  QCoreApplication::setApplicationVersion(QStringLiteral("2.3.5"));
  qApp->setProperty("softwareGl", QStringLiteral("virtuelle Maschine (QEMU)"));
  QSettings().clear();

  app::SettingsDialog settings(nullptr);
  picture(settings, QStringLiteral("settings.png"));

  app::AboutDialog about(nullptr);
  picture(about, QStringLiteral("about.png"));

  io::ImportResult result;
  result.format = QStringLiteral("Solid Edge Teil");
  result.error = QStringLiteral(
      "Die Datei enthält keinen lesbaren Parasolid-Teil; das Modell wurde mit einer "
      "neueren Solid-Edge-Version gespeichert.");
  result.details = {QStringLiteral("Autor: M. Berg"), QStringLiteral("Titel: Halter links"),
                    QStringLiteral("Gespeichert mit: Solid Edge 2024")};
  result.preview = previewBmp();
  app::ImportInfoDialog info(result, QStringLiteral("/daten/projekt/Halter links.par"), nullptr);
  picture(info, QStringLiteral("import-info.png"));
}

}  // namespace
}  // namespace tvk::test
