// Where the program keeps its files (installed and portable), the compact
// switch, and the file dialogs answered through their override.
#include "app/platform/FileDialogs.h"
#include "app/platform/Platform.h"
#include "app/platform/QtTranslations.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

namespace platform = app::platform;

TEST(Platform, InstalledFoldersAreTheStandardOnesAndExist) {
  ASSERT_TRUE(platform::portableRoot().isEmpty());
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir(data).removeRecursively();
  QDir(cache).removeRecursively();
  EXPECT_EQ(platform::dataFolder(), data);
  EXPECT_EQ(platform::scratchFolder(), cache);
  EXPECT_TRUE(QFileInfo(data).isDir());
  EXPECT_TRUE(QFileInfo(cache).isDir());
  EXPECT_FALSE(platform::deviceName().isEmpty());
}

// Runs in a copy of this test program that lies beside "portable.txt"; the
// test below starts it and tells it the expected root.
TEST(PlatformPortable, FoldersLieInsideTheRoot) {
  const QString root = qEnvironmentVariable("TVK_EXPECTED_PORTABLE_ROOT");
  if (root.isEmpty()) GTEST_SKIP() << "started by Platform.PortableCopyFindsItsRoot";
  EXPECT_EQ(platform::portableRoot(), root);
  EXPECT_EQ(platform::dataFolder(), root);
  EXPECT_EQ(platform::scratchFolder(), root + QStringLiteral("/Zwischenspeicher"));
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Zwischenspeicher")).isDir());
}

TEST(Platform, PortableCopyFindsItsRoot) {
  TempDir dir;
  const QString program = dir.file(QStringLiteral("bin/tests"));
  QDir().mkpath(dir.file(QStringLiteral("bin")));
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
  dir.write(QStringLiteral("bin/portable.txt"), {});
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(
      QStringLiteral("TVK_EXPECTED_PORTABLE_ROOT"),
      QFileInfo(dir.file(QStringLiteral("bin"))).canonicalFilePath() + QStringLiteral("/Tarvik-Daten"));
  child.setProcessEnvironment(env);
  child.start(program, {QStringLiteral("--gtest_filter=PlatformPortable.*")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAllStandardOutput());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[       OK ] PlatformPortable.FoldersLieInsideTheRoot")))
      << output.toStdString();
}

TEST(Platform, CompactModeWantsANonZeroInteger) {
  const struct {
    const char* value;  // null: unset
    bool compact;
  } cases[] = {{nullptr, false}, {"0", false}, {"ja", false}, {"", false},
               {"1", true},      {"-1", true}, {"2", true}};
  for (const auto& k : cases) {
    if (k.value)
      qputenv("TARVIK_COMPACT", k.value);
    else
      qunsetenv("TARVIK_COMPACT");
    EXPECT_EQ(platform::compactMode(), k.compact) << (k.value ? k.value : "unset");
  }
  qunsetenv("TARVIK_COMPACT");
}

TEST(FileDialogs, OverrideAnswersAllFourKinds) {
  QList<platform::FileDialogRequest> asked;
  platform::setFileDialogOverride([&asked](const platform::FileDialogRequest& r) {
    asked << r;
    if (r.selectedFilter) *r.selectedFilter = QStringLiteral("STEP (*.step)");
    return r.kind == platform::FileDialogRequest::OpenFiles
               ? QStringList{QStringLiteral("/a.step"), QStringLiteral("/b.step")}
               : QStringList{QStringLiteral("/gewählt")};
  });
  QString filter;
  EXPECT_EQ(platform::openFileName(nullptr, QStringLiteral("Öffnen"), QStringLiteral("/start"),
                                   QStringLiteral("STEP (*.step)"), &filter),
            QStringLiteral("/gewählt"));
  EXPECT_EQ(filter, QStringLiteral("STEP (*.step)"));
  EXPECT_EQ(platform::openFileNames(nullptr, {}, {}, {}).size(), 2);
  EXPECT_EQ(platform::saveFileName(nullptr, QStringLiteral("Speichern"), QStringLiteral("/x.tvpart"), {}),
            QStringLiteral("/gewählt"));
  EXPECT_EQ(platform::existingDirectory(nullptr, QStringLiteral("Ordner"), QStringLiteral("/d")),
            QStringLiteral("/gewählt"));
  ASSERT_EQ(asked.size(), 4);
  EXPECT_EQ(asked[0].kind, platform::FileDialogRequest::OpenFile);
  EXPECT_EQ(asked[0].caption, QStringLiteral("Öffnen"));
  EXPECT_EQ(asked[0].dir, QStringLiteral("/start"));
  EXPECT_EQ(asked[2].kind, platform::FileDialogRequest::SaveFile);
  EXPECT_EQ(asked[3].kind, platform::FileDialogRequest::Directory);
  EXPECT_EQ(asked[3].dir, QStringLiteral("/d"));

  // A cancelled dialog answers nothing.
  platform::setFileDialogOverride([](const platform::FileDialogRequest&) { return QStringList(); });
  EXPECT_TRUE(platform::openFileName(nullptr, {}, {}, {}).isEmpty());
  platform::setFileDialogOverride({});
}

// Without an override the program's own dialog appears: German as the rest of
// the window, wide enough that no column of the detail view is cut.
TEST(FileDialogs, RealDialogSpeaksGermanAndShowsWholeColumns) {
  ASSERT_TRUE(platform::installGermanQtTranslations(*QCoreApplication::instance()));
  QTemporaryDir dir;
  QFile big(dir.filePath(QStringLiteral("Grundplatte mit Bohrungen.tvpart")));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(152000, 'x'));
  big.close();

  QStringList labels, buttons;
  bool columnsWhole = false;
  answerNextDialog([&](QDialog* dialog) {
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    for (int wait = 0; wait < 100 && files && files->model()->rowCount(files->rootIndex()) == 0; ++wait)
      QTest::qWait(20);
    QTest::qWait(50);
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      labels << label->text().remove(QLatin1Char('&'));
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
      buttons << button->text().remove(QLatin1Char('&'));
    if (files) {
      const QModelIndex first = files->model()->index(0, 1, files->rootIndex());
      columnsWhole = first.isValid();
      for (int column = 1; column < files->header()->count(); ++column) {
        const QModelIndex cell = files->model()->index(0, column, files->rootIndex());
        const int needed = files->fontMetrics().horizontalAdvance(cell.data().toString());
        if (files->columnWidth(column) < needed) columnsWhole = false;
      }
    }
    EXPECT_TRUE(dialog->grab().save(screenshotPath(QStringLiteral("file-dialog.png"))));
    dialog->reject();
  });
  EXPECT_TRUE(platform::saveFileName(nullptr, QStringLiteral("Speichern unter"), dir.path(),
                                     QStringLiteral("Tarvik-Bauteil (*.tvpart)"))
                  .isEmpty());
  EXPECT_TRUE(labels.contains(QStringLiteral("Suchen in:"))) << labels.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(labels.contains(QStringLiteral("Dateiname:"))) << labels.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
  EXPECT_TRUE(columnsWhole) << "size, type and date columns show their whole text";
}

// A name typed without a suffix in the program's own save dialog takes the
// suffix of the chosen type, so a report is a ".pdf" and a turntable GIF not a
// folder of pictures; a type with several suffixes and a typed suffix stay.
TEST(FileDialogs, ATypedNameWithoutSuffixTakesTheChosenTypes) {
  const struct {
    const char* filter;
    int typeStepsDown;
    const char* typed;
    const char* saved;
  } rows[] = {
      {"PDF (*.pdf)", 0, "bericht", "bericht.pdf"},
      {"GIF (*.gif)", 0, "dreh", "dreh.gif"},
      {"PDF (*.pdf);;Word-Dokument (*.docx)", 1, "anleitung", "anleitung.docx"},
      {"G-Code (*.ngc *.nc *.gcode *.tap)", 0, "teil", "teil"},
      {"PDF (*.pdf)", 0, "bericht.v2", "bericht.v2"},
  };
  QTemporaryDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    answerNextDialog([&row](QDialog* dialog) {
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      for (int step = 0; types && step < row.typeStepsDown; ++step) QTest::keyClick(types, Qt::Key_Down);
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(QString::fromUtf8(row.typed));
      dialog->accept();
    });
    const QString saved = platform::saveFileName(nullptr, QStringLiteral("Speichern"), dir.path(),
                                                 QString::fromUtf8(row.filter));
    EXPECT_EQ(QFileInfo(saved).fileName().toStdString(), row.saved);
  }
}

}  // namespace
}  // namespace tvk::test
