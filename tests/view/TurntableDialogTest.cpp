// The turntable dialog's fields and buttons, with and without ffmpeg on the
// search path.
#include "app/dialogs/TurntableDialog.h"
#include "app/shell/MainWindow.h"
#include "app/theme/Theme.h"
#include "tests/support/FakeProgram.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::TurntableDialog;

QStringList entries(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i)
    out << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
  return out;
}

// The field of the form row with that label.
template <typename Field>
Field* field(const TurntableDialog& dialog, const QString& label) {
  auto* form = qobject_cast<QFormLayout*>(dialog.body->layout());
  for (int row = 0; form && row < form->rowCount(); ++row) {
    auto* text = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)
                                           ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                           : nullptr);
    if (text && text->text() == label)
      return qobject_cast<Field*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
  }
  return nullptr;
}

TEST(TurntableDialog, RowsButtonsAndDefaults) {
  FakeProgram ffmpeg(QStringLiteral("ffmpeg"), 0);
  app::MainWindow window;
  TurntableDialog dialog(&window.context(), &window);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Drehteller-Video"));
  const QList<QLabel*> header =
      dialog.findChild<QWidget*>(QStringLiteral("CommandHeader"))->findChildren<QLabel*>();
  ASSERT_EQ(header.size(), 2);
  const app::Theme& theme = app::Theme::instance();
  EXPECT_EQ(header[0]->pixmap().toImage(),
            theme.iconPixmap(QStringLiteral("turntable"), 22, theme.accent).toImage());

  auto* format = field<QComboBox>(dialog, QStringLiteral("Format"));
  auto* size = field<QComboBox>(dialog, QStringLiteral("Größe"));
  auto* seconds = field<QSpinBox>(dialog, QStringLiteral("Dauer"));
  auto* rendering = field<QComboBox>(dialog, QStringLiteral("Darstellung"));
  ASSERT_TRUE(format && size && seconds && rendering);
  EXPECT_EQ(entries(format),
            (QStringList{QStringLiteral("GIF (animiert)=gif"), QStringLiteral("MP4 (H.264)=mp4"),
                         QStringLiteral("PNG-Bildfolge (Ordner)=png")}));
  EXPECT_EQ(format->currentIndex(), 0);
  ASSERT_EQ(size->count(), 3);
  EXPECT_EQ(size->itemText(0), QStringLiteral("640 × 480 (klein, für E-Mail)"));
  EXPECT_EQ(size->itemData(0).toSize(), QSize(640, 480));
  EXPECT_EQ(size->itemText(2), QStringLiteral("1920 × 1080"));
  EXPECT_EQ(size->itemData(2).toSize(), QSize(1920, 1080));
  EXPECT_EQ(size->currentIndex(), 0);
  EXPECT_EQ(seconds->minimum(), 2);
  EXPECT_EQ(seconds->maximum(), 30);
  EXPECT_EQ(seconds->value(), 6);
  EXPECT_EQ(seconds->suffix(), QStringLiteral(" s für eine Umdrehung"));
  EXPECT_EQ(entries(rendering), (QStringList{QStringLiteral("Echtzeit (schnell)=0"),
                                             QStringLiteral("Raytracing mit Schatten (langsamer)=1")}));

  // The progress bar spans the form after the four rows.
  auto* form = qobject_cast<QFormLayout*>(dialog.body->layout());
  ASSERT_EQ(form->rowCount(), 5);
  ASSERT_NE(form->itemAt(4, QFormLayout::SpanningRole), nullptr);
  EXPECT_NE(qobject_cast<QProgressBar*>(form->itemAt(4, QFormLayout::SpanningRole)->widget()), nullptr);
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Hint")), nullptr);

  QStringList buttons;
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Video erstellen …")}));
  auto* primary = dialog.findChild<QPushButton*>(QStringLiteral("Primary"));
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->text(), QStringLiteral("Video erstellen …"));
  EXPECT_TRUE(primary->isDefault());
  EXPECT_EQ(dialog.width(), 480);
}

TEST(TurntableDialog, WithoutFfmpegOffersNoMp4AndSaysHowToGetIt) {
  TempDir empty;
  ScopedPath path(empty.path());
  app::MainWindow window;
  TurntableDialog dialog(&window.context(), &window);
  EXPECT_EQ(
      entries(field<QComboBox>(dialog, QStringLiteral("Format"))),
      (QStringList{QStringLiteral("GIF (animiert)=gif"), QStringLiteral("PNG-Bildfolge (Ordner)=png")}));
  auto* hint = dialog.findChild<QLabel*>(QStringLiteral("Hint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("Für MP4 ffmpeg installieren: sudo apt install ffmpeg"));
  EXPECT_FALSE(hint->isHidden());
  auto* form = qobject_cast<QFormLayout*>(dialog.body->layout());
  ASSERT_EQ(form->rowCount(), 6);
  EXPECT_EQ(form->itemAt(5, QFormLayout::SpanningRole)->widget(), hint);
}

}  // namespace
}  // namespace tvk::test
