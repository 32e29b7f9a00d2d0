// The dialog "Schriftfeld": its form, what "Übernehmen" writes into the
// sheets and the settings, the logo choice and the automatic refill.
#include "app/drawings/DrawingWindow.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/Theme.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using app::platform::FileDialogRequest;
using drawing::titleValue;

const QStringList kKeys{"Benennung", "Zeichnungsnummer", "Revision",   "Werkstoff", "Gewicht", "Gezeichnet",
                        "Datum",     "Geprüft",          "Geprüft am", "Firma"};

QLineEdit* field(QDialog* dialog, const QString& key) {
  auto* form = dialog->findChild<QFormLayout*>();
  for (int row = 0; row < form->rowCount(); ++row) {
    auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)
                                            ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                            : nullptr);
    if (label && label->text() == key)
      return qobject_cast<QLineEdit*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
  }
  return nullptr;
}

QCheckBox* checkBox(QDialog* dialog, const QString& startsWith) {
  for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
    if (box->text().startsWith(startsWith)) return box;
  return nullptr;
}

// Opens the dialog through the ribbon, runs the action on it and clicks the button.
void runDialog(DrawingWindow& w, const std::function<void(QDialog*)>& action, const QString& button) {
  answerNextDialog([action, button](QDialog* dialog) {
    action(dialog);
    buttonNamed(dialog, button)->click();
  });
  for (QToolButton* b : w.findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    if (b->text() == QStringLiteral("Schriftfeld")) b->click();
}

class TitleBlockDialog : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override {
    app::platform::setFileDialogOverride({});
    QSettings().clear();
  }
};

TEST_F(TitleBlockDialog, FormAndWhatItWrites) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  const QString logo = dir.file(QStringLiteral("firma.png"));
  QImage picture(60, 30, QImage::Format_RGB32);
  picture.fill(QColor(30, 90, 160));
  ASSERT_TRUE(picture.save(logo));
  std::vector<FileDialogRequest> requests;
  app::platform::setFileDialogOverride([&](const FileDialogRequest& request) {
    requests.push_back(request);
    return QStringList{logo};
  });
  w->currentSheet().title[QStringLiteral("Gewicht")] = QStringLiteral("1,2 kg");
  const int entries = doc.controller.entryCount();

  runDialog(
      *w,
      [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Schriftfeld"));
        EXPECT_EQ(headerIcon(dialog),
                  app::Theme::instance()
                      .iconPixmap(QStringLiteral("titleblock"), 22, app::Theme::instance().accent)
                      .toImage());
        // Asked for 560 pixels; a font whose check-box texts need more gets the layout's minimum.
        EXPECT_EQ(dialog->width(), std::max(560, dialog->minimumSizeHint().width()));
        auto* form = dialog->findChild<QFormLayout*>();
        QStringList labels;
        for (int row = 0; row < form->rowCount(); ++row)
          if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
            labels << qobject_cast<QLabel*>(item->widget())->text();
        EXPECT_EQ(labels, (kKeys + QStringList{"Allgemeintoleranz", "Firmenlogo"}));
        EXPECT_EQ(field(dialog, QStringLiteral("Gewicht"))->text(), QStringLiteral("1,2 kg"));
        auto* tolerance = dialog->findChild<QComboBox*>();
        EXPECT_TRUE(tolerance->isEditable());
        QStringList choices;
        for (int i = 0; i < tolerance->count(); ++i) choices << tolerance->itemText(i);
        EXPECT_EQ(choices, (QStringList{"ISO 2768-f", "ISO 2768-m", "ISO 2768-c", "ISO 2768-v", "ISO 2768-mK",
                                        "ISO 2768-fH", "ISO 8015"}));
        auto* hint = dialog->findChild<QLabel*>(QStringLiteral("Hint"));
        EXPECT_EQ(hint->text(), QStringLiteral("kein Logo"));
        EXPECT_TRUE(checkBox(dialog, QStringLiteral("Firma, Zeichner"))->isChecked());
        EXPECT_TRUE(checkBox(dialog, QStringLiteral("Für alle Blätter"))->isChecked());
        ASSERT_NE(buttonNamed(dialog, QStringLiteral("Abbrechen")), nullptr);

        buttonNamed(dialog, QStringLiteral("Bild wählen …"))->click();
        EXPECT_EQ(hint->text(), QStringLiteral("firma.png"));
        field(dialog, QStringLiteral("Firma"))->setText(QStringLiteral("  Morvel GmbH "));
        field(dialog, QStringLiteral("Revision"))->setText(QString());
        field(dialog, QStringLiteral("Geprüft"))->setText(QStringLiteral("K. Irlen"));
        tolerance->setCurrentText(QStringLiteral("  ISO 2768-fH  "));
        QApplication::processEvents();
        dialog->grab().save(screenshotPath(QStringLiteral("title-block-dialog.png")));
      },
      QStringLiteral("Übernehmen"));

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].caption, QStringLiteral("Firmenlogo"));
  EXPECT_EQ(requests[0].dir, QDir::homePath());
  EXPECT_EQ(requests[0].filter, QStringLiteral("Bilder (*.png *.jpg *.jpeg *.svg *.bmp)"));
  const auto& title = w->currentSheet().title;
  EXPECT_EQ(title.at(QStringLiteral("Firma")), QStringLiteral("Morvel GmbH"));
  EXPECT_EQ(title.at(QStringLiteral("Revision")), QString()) << "empty texts are written too";
  EXPECT_EQ(title.at(QStringLiteral("Allgemeintoleranz")), QStringLiteral("ISO 2768-fH"));
  const QSettings settings;
  EXPECT_EQ(settings.value(QStringLiteral("titleBlock/logo")).toString(), logo);
  EXPECT_EQ(settings.value(QStringLiteral("titleBlock/Firma")).toString(), QStringLiteral("Morvel GmbH"));
  EXPECT_EQ(settings.value(QStringLiteral("titleBlock/Geprüft")).toString(), QStringLiteral("K. Irlen"));
  EXPECT_EQ(settings.value(QStringLiteral("titleBlock/Gezeichnet")).toString(),
            title.at(QStringLiteral("Gezeichnet")));
  EXPECT_EQ(settings.value(QStringLiteral("titleBlock/Allgemeintoleranz")).toString(),
            QStringLiteral("ISO 2768-fH"));
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Schriftfeld"));

  // Choosing another picture and cancelling keeps the setting; removing and
  // accepting without the defaults box empties it and leaves the defaults.
  const QString other = dir.file(QStringLiteral("anders.png"));
  ASSERT_TRUE(picture.save(other));
  app::platform::setFileDialogOverride([&](const FileDialogRequest&) { return QStringList{other}; });
  runDialog(
      *w, [](QDialog* dialog) { buttonNamed(dialog, QStringLiteral("Bild wählen …"))->click(); },
      QStringLiteral("Abbrechen"));
  EXPECT_EQ(QSettings().value(QStringLiteral("titleBlock/logo")).toString(), logo);
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  runDialog(
      *w,
      [](QDialog* dialog) {
        buttonNamed(dialog, QStringLiteral("Entfernen"))->click();
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(), QStringLiteral("kein Logo"));
        checkBox(dialog, QStringLiteral("Firma, Zeichner"))->setChecked(false);
        field(dialog, QStringLiteral("Firma"))->setText(QStringLiteral("Andere AG"));
      },
      QStringLiteral("Übernehmen"));
  EXPECT_TRUE(QSettings().contains(QStringLiteral("titleBlock/logo")));
  EXPECT_EQ(QSettings().value(QStringLiteral("titleBlock/logo")).toString(), QString());
  EXPECT_EQ(QSettings().value(QStringLiteral("titleBlock/Firma")).toString(), QStringLiteral("Morvel GmbH"));
  EXPECT_EQ(w->currentSheet().title.at(QStringLiteral("Firma")), QStringLiteral("Andere AG"));
}

TEST_F(TitleBlockDialog, UnreadableLogoIsNamed) {
  // Chosen, it is named as unreadable in the dialog; accepted, the window's
  // hint says the title block goes without it. The setting is kept: the file
  // may be mended.
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  const QString broken = dir.write(QStringLiteral("kaputt.png"), "kein Bild");
  app::platform::setFileDialogOverride([&](const FileDialogRequest&) { return QStringList{broken}; });
  runDialog(
      *w,
      [](QDialog* dialog) {
        buttonNamed(dialog, QStringLiteral("Bild wählen …"))->click();
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
                  QStringLiteral("kaputt.png (lässt sich nicht lesen)"));
      },
      QStringLiteral("Übernehmen"));
  EXPECT_EQ(QSettings().value(QStringLiteral("titleBlock/logo")).toString(), broken);
  EXPECT_EQ(
      w->hintLabel()->text(),
      QStringLiteral("Firmenlogo „kaputt.png“ lässt sich nicht lesen – das Schriftfeld bleibt ohne Logo"));
}

TEST_F(TitleBlockDialog, OtherSheetsTakeOnlyWhatWasChanged) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  std::vector<drawing::Sheet>& sheets = doc.document().drawings;
  sheets.resize(3);
  for (int i = 0; i < 3; ++i) {
    sheets[std::size_t(i)].title[QStringLiteral("Benennung")] = QStringLiteral("Teil %1").arg(i + 1);
    sheets[std::size_t(i)].title[QStringLiteral("Gewicht")] = QStringLiteral("%1 kg").arg(i + 1);
  }
  w->showSheet(1);
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all);
    const QString company = all ? QStringLiteral("Firma Alle") : QStringLiteral("Firma Eins");
    runDialog(
        *w,
        [&](QDialog* dialog) {
          checkBox(dialog, QStringLiteral("Für alle Blätter"))->setChecked(all);
          field(dialog, QStringLiteral("Firma"))->setText(company);
        },
        QStringLiteral("Übernehmen"));
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto& title = sheets[std::size_t(i)].title;
      EXPECT_EQ(title.at(QStringLiteral("Benennung")), QStringLiteral("Teil %1").arg(i + 1));
      EXPECT_EQ(title.at(QStringLiteral("Gewicht")), QStringLiteral("%1 kg").arg(i + 1));
      const bool reached = i == 1 || all;
      EXPECT_EQ(titleValue(title, QStringLiteral("Firma")), reached ? company : QStringLiteral("Firma Alle"));
    }
  }
}

TEST_F(TitleBlockDialog, ClearedDrawerIsRefilled) {
  qputenv("USER", "ingrid");
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->currentSheet().title[QStringLiteral("Gezeichnet")] = QStringLiteral("Jemand");
  runDialog(
      *w,
      [](QDialog* dialog) {
        checkBox(dialog, QStringLiteral("Firma, Zeichner"))->setChecked(false);
        field(dialog, QStringLiteral("Gezeichnet"))->clear();
      },
      QStringLiteral("Übernehmen"));
  EXPECT_EQ(w->currentSheet().title.at(QStringLiteral("Gezeichnet")), QStringLiteral("ingrid"));
}

}  // namespace
}  // namespace tvk::test
