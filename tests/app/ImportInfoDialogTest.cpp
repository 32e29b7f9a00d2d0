// The dialog that tells why a foreign file brought no body.
#include "app/dialogs/ImportInfoDialog.h"
#include "io/Import.h"
#include "io/ImportResult.h"
#include "tests/support/CfbWriter.h"
#include "tests/support/FusionFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XtWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::ImportInfoDialog;

QByteArray bmp(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

// The labels of the content area (the header has a heading of its own).
QList<QLabel*> bodyLabels(ImportInfoDialog& dialog) {
  return dialog.body->findChildren<QLabel*>();
}

QLabel* bodyLabel(ImportInfoDialog& dialog, const QString& objectName) {
  for (QLabel* label : bodyLabels(dialog))
    if (label->objectName() == objectName) return label;
  return nullptr;
}

QList<QLabel*> images(ImportInfoDialog& dialog) {
  QList<QLabel*> found;
  for (QLabel* label : bodyLabels(dialog))
    if (!label->pixmap().isNull()) found << label;
  return found;
}

TEST(ImportInfoDialog, SolidEdgeFileWithPreviewAndDetails) {
  io::ImportResult result;
  result.format = QStringLiteral("Solid Edge Teil");
  // Reader texts come from the file and are shown as they are.
  result.error = QStringLiteral("Kein lesbarer Parasolid-Teil <b>gefunden</b>");
  result.details = {QStringLiteral("Autor: M. Berg"), QStringLiteral("Version: 2024")};
  result.preview = bmp(440, 220);
  ImportInfoDialog dialog(result, QStringLiteral("/daten/projekt/Halter.par"), nullptr);

  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Solid Edge Teil"));
  EXPECT_EQ(dialog.size(), QSize(720, 320));
  QLabel* name = bodyLabel(dialog, QStringLiteral("PanelHeading"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Halter.par"));
  QLabel* error = bodyLabel(dialog, QStringLiteral("WarnText"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), result.error);
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  EXPECT_TRUE(error->wordWrap());
  QLabel* details = bodyLabel(dialog, QStringLiteral("Hint"));
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->text(), QStringLiteral("Autor: M. Berg\nVersion: 2024"));

  const QList<QLabel*> preview = images(dialog);
  ASSERT_EQ(preview.size(), 1);
  EXPECT_EQ(preview[0]->pixmap().size(), QSize(220, 110));
  EXPECT_TRUE(preview[0]->styleSheet().contains(QStringLiteral("border:1px solid #2E4568")));

  QPushButton* close = dialog.findChild<QPushButton*>();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
  EXPECT_TRUE(close->isDefault());
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  dialog.show();
  close->click();
  EXPECT_EQ(accepted.count(), 1);
}

// A Fusion design without body entries, read as the user opens it: the
// reason with the STEP hint, the entry count and the design's preview.
TEST(ImportInfoDialog, FusionDesignWithoutBodies) {
  const TempDir dir;
  const QString path = dir.write(QStringLiteral("Halter.f3d"),
                                 zipArchive({{QStringLiteral("preview.png"), previewPng(300, 200)},
                                             {QStringLiteral("Manifest.dat"), "x"}}));
  const io::ImportResult result = io::importShapes(path);
  ASSERT_FALSE(result.ok);
  ImportInfoDialog dialog(result, path, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Autodesk Fusion"));
  QLabel* error = bodyLabel(dialog, QStringLiteral("WarnText"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith(QStringLiteral("Die Fusion-Datei enthält keine Körperdaten.\n\n")));
  EXPECT_TRUE(error->text().contains(QStringLiteral("STEP-Datei in Tarvik öffnen")));
  QLabel* details = bodyLabel(dialog, QStringLiteral("Hint"));
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->text(), QStringLiteral("Archiv-Einträge: 2"));
  EXPECT_EQ(images(dialog).size(), 1);
  dialog.show();
  ASSERT_TRUE(dialog.grab().save(screenshotPath(QStringLiteral("import-info-fusion.png"))));
}

// A Parasolid transmit file in the text form, read as the user opens it: the
// refusal with the formats that can be read.
TEST(ImportInfoDialog, ParasolidTextTransmitFile) {
  const TempDir dir;
  const QString path = dir.write(QStringLiteral("Halter.x_t"), xtTextTransmitFile());
  const io::ImportResult result = io::importShapes(path);
  ASSERT_FALSE(result.ok);
  ImportInfoDialog dialog(result, path, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parasolid"));
  QLabel* error = bodyLabel(dialog, QStringLiteral("WarnText"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(),
            QStringLiteral(
                "Parasolid-Textformat (.x_t) wird noch nicht gelesen – bitte als .x_b oder STEP speichern"));
  dialog.show();
  ASSERT_TRUE(dialog.grab().save(screenshotPath(QStringLiteral("import-info-parasolid.png"))));
}

// A Solid Edge part with properties and a thumbnail but no Parasolid data:
// both paragraphs of the reason, the property lines and the thumbnail.
TEST(ImportInfoDialog, SolidEdgePartWithoutParasolidData) {
  const TempDir dir;
  SolidEdgePart part;
  part.created = QDateTime(QDate(2020, 11, 2), QTime(8, 15), QTimeZone::utc()).toMSecsSinceEpoch();
  part.lastSaved = QDateTime(QDate(2021, 3, 5), QTime(14, 7, 30), QTimeZone::utc()).toMSecsSinceEpoch();
  const QString path = dir.write(QStringLiteral("Getriebe.par"), solidEdgePartFile(part));
  const io::ImportResult result = io::importShapes(path);
  ASSERT_FALSE(result.ok);
  ImportInfoDialog dialog(result, path, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Solid Edge Bauteil"));
  QLabel* error = bodyLabel(dialog, QStringLiteral("WarnText"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith(QStringLiteral("Diese Solid-Edge-Datei enthält keine lesbaren")));
  EXPECT_TRUE(error->text().contains(QStringLiteral("gelesen.\n\nFür die Geometrie")));
  QLabel* details = bodyLabel(dialog, QStringLiteral("Hint"));
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->text(),
            QStringLiteral("Titel: Getriebe\nAutor: Konstrukteur\nErstellt: 02.11.2020 08:15\n"
                           "Gespeichert: 05.03.2021 14:07"));
  EXPECT_EQ(images(dialog).size(), 1);
  dialog.show();
  ASSERT_TRUE(dialog.grab().save(screenshotPath(QStringLiteral("import-info-solidedge.png"))));
}

struct BareCase {
  const char* label;
  QByteArray preview;
};

class BareResult : public ::testing::TestWithParam<BareCase> {};

// Without format, details or a decodable preview the dialog shows only the
// name and the message.
TEST_P(BareResult, ShowsNameAndMessageOnly) {
  io::ImportResult result;
  result.error = QStringLiteral("Fehler beim Lesen: Datei beschädigt");
  result.preview = GetParam().preview;
  ImportInfoDialog dialog(result, QStringLiteral("teil.step"), nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import"));
  EXPECT_TRUE(images(dialog).isEmpty());
  EXPECT_EQ(bodyLabel(dialog, QStringLiteral("Hint")), nullptr);
  ASSERT_EQ(bodyLabels(dialog).size(), 2);
  EXPECT_EQ(bodyLabel(dialog, QStringLiteral("PanelHeading"))->text(), QStringLiteral("teil.step"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BareResult,
                         ::testing::Values(BareCase{"NoPreview", {}},
                                           BareCase{"UndecodablePreview",
                                                    QByteArray("BM\x01\x02garbage", 11)},
                                           BareCase{"TruncatedBmp", bmp(40, 20).left(30)}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tvk::test
