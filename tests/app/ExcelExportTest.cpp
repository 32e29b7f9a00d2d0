// Saving a table as an Excel workbook through the save dialog: the proposal,
// the remembered folder, the messages and the offer to open the file.
#include "app/files/ExcelExport.h"
#include "app/platform/FileDialogs.h"
#include "io/ZipReader.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {
namespace {

using app::platform::FileDialogRequest;

// Answers the save dialog with one path (empty: cancelled) and keeps what it was asked.
class SaveAnswer {
 public:
  explicit SaveAnswer(const QString& path) {
    app::platform::setFileDialogOverride([this, path](const FileDialogRequest& request) {
      requests_.push_back(request);
      return path.isEmpty() ? QStringList() : QStringList{path};
    });
  }
  ~SaveAnswer() { app::platform::setFileDialogOverride({}); }
  const std::vector<FileDialogRequest>& requests() const { return requests_; }

 private:
  std::vector<FileDialogRequest> requests_;
};

class ExcelExport : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override { QSettings().clear(); }
  static QString lastDir() { return QSettings().value(QStringLiteral("lastDir")).toString(); }
};

const std::vector<QVariantList> kRows = {
    {QStringLiteral("Pos."), QStringLiteral("Teil"), QStringLiteral("Preis")},
    {1, QStringLiteral("Welle"), 12.5}};

bool exportRows(const QString& name = QStringLiteral("stueckliste")) {
  return app::exportTableToExcel(nullptr, name, QStringLiteral("Stückliste"), QString(), kRows);
}

struct OpenCase {
  const char* label;
  const char* answer;
  bool opens;
};

class SavedWorkbook : public ExcelExport, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SavedWorkbook, GetsItsSuffixAndIsOfferedForOpening) {
  TempDir dir;
  SaveAnswer save(dir.file(QStringLiteral("stueckliste")));
  DesktopUrls desktop;
  ModalAnswer question(QString::fromLatin1(GetParam().answer));
  EXPECT_TRUE(exportRows());
  const QString written = dir.file(QStringLiteral("stueckliste.xlsx"));
  EXPECT_TRUE(QFile::exists(written));
  EXPECT_EQ(lastDir(), dir.path());
  EXPECT_EQ(question.seen().title, QStringLiteral("Excel"));
  EXPECT_EQ(question.seen().text, QStringLiteral("„stueckliste.xlsx“ gespeichert.\nJetzt öffnen?"));
  EXPECT_EQ(question.seen().buttons.size(), 2);
  if (GetParam().opens)
    EXPECT_EQ(desktop.opened(), QList<QUrl>{QUrl::fromLocalFile(written)});
  else
    EXPECT_TRUE(desktop.opened().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, SavedWorkbook,
                         ::testing::Values(OpenCase{"Yes", "Ja", true}, OpenCase{"No", "Nein", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExcelExport, ProposesTheLastFolderAndKeepsAnUpperCaseSuffix) {
  TempDir dir;
  for (const QString& folder : {QDir::homePath(), dir.path()}) {
    if (folder == dir.path()) QSettings().setValue(QStringLiteral("lastDir"), folder);
    SaveAnswer save(dir.file(QStringLiteral("Liste.XLSX")));
    ModalAnswer question(QStringLiteral("Nein"));
    EXPECT_TRUE(exportRows(QStringLiteral("Teil_Kosten")));
    ASSERT_EQ(save.requests().size(), 1u);
    const FileDialogRequest& asked = save.requests().front();
    EXPECT_EQ(asked.kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(asked.caption, QStringLiteral("Als Excel-Tabelle speichern (Tabulon, Excel)"));
    EXPECT_EQ(asked.filter, QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
    EXPECT_EQ(asked.dir, folder + QStringLiteral("/Teil_Kosten.xlsx"));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Liste.XLSX"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Liste.XLSX.xlsx"))));
    EXPECT_TRUE(question.seen().text.startsWith(QStringLiteral("„Liste.XLSX“")));
  }
}

TEST_F(ExcelExport, CancelShowsNothingAndKeepsTheLastFolder) {
  QSettings().setValue(QStringLiteral("lastDir"), QStringLiteral("/vorher"));
  SaveAnswer save{QString()};
  ModalAnswer box(QStringLiteral("OK"));
  EXPECT_FALSE(exportRows());
  QApplication::processEvents();
  EXPECT_FALSE(box.seen().shown);
  EXPECT_EQ(lastDir(), QStringLiteral("/vorher"));
}

TEST_F(ExcelExport, FailedWriteWarnsKeepsTheOldFileAndStillRemembersTheFolder) {
  TempDir dir;
  const QString existing = dir.write(QStringLiteral("alt.xlsx"), "alter Inhalt");
  struct Failure {
    QString answer;
    bool fullDisk;
  };
  for (const Failure& failure :
       {Failure{dir.file(QStringLiteral("fehlt/liste")), false}, Failure{existing, true}}) {
    QSettings().remove(QStringLiteral("lastDir"));
    SaveAnswer save(failure.answer);
    ModalAnswer warning(QStringLiteral("OK"));
    const bool written = failure.fullDisk ? withFullDisk([] { return exportRows(); }) : exportRows();
    EXPECT_FALSE(written);
    EXPECT_EQ(warning.seen().title, QStringLiteral("Excel"));
    EXPECT_EQ(warning.seen().text, QStringLiteral("Die Datei konnte nicht geschrieben werden."));
    EXPECT_EQ(warning.seen().buttons, QStringList{QStringLiteral("OK")});
    // A full disk takes the settings file with it; only the missing folder tells.
    if (!failure.fullDisk) {
      EXPECT_EQ(lastDir(), QFileInfo(failure.answer).absolutePath());
    }
  }
  EXPECT_EQ(readAll(existing), QByteArray("alter Inhalt"));
}

TEST_F(ExcelExport, OneTitledSheetKeepsNumbersNumeric) {
  TempDir dir;
  SaveAnswer save(dir.file(QStringLiteral("Teil_Kosten.xlsx")));
  ModalAnswer question(QStringLiteral("Nein"));
  const std::vector<QVariantList> rows = {
      {QStringLiteral("Posten"), QStringLiteral("Betrag")},
      {QStringLiteral("Fräsen"), app::parseCellValue(QStringLiteral("1.234,5"))}};
  ASSERT_TRUE(app::exportTableToExcel(nullptr, QStringLiteral("Teil_Kosten"), QStringLiteral("Kosten"),
                                      QStringLiteral("Kosten Teil"), rows));
  ZipReader zip;
  ASSERT_TRUE(zip.open(dir.file(QStringLiteral("Teil_Kosten.xlsx"))));
  const QString workbook = QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), 1 << 20));
  EXPECT_EQ(workbook.count(QStringLiteral("<sheet ")), 1);
  EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Kosten\""))) << workbook.toStdString();
  const QString sheet = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Kosten Teil</t>"))) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>1234.5</v>"))) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QString::fromUtf8(">Fräsen</t>"))) << sheet.toStdString();
  EXPECT_FALSE(zip.contains(QStringLiteral("xl/worksheets/sheet2.xml")));
}

}  // namespace
}  // namespace tvk::test
