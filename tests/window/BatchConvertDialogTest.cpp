// The batch conversion dialog on the X server, and the automation commands
// as a new user meets them in the ribbon.
#include "app/macros/BatchConvertDialog.h"
#include "app/macros/MacroDialog.h"
#include "app/macros/VariantDialog.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/MainWindow.h"
#include "io/Export.h"
#include "io/Import.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextLayout>

namespace tvk::test {
namespace {

using app::BatchConvertDialog;

void writeBox(const QString& path, double size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  io::ExportBody body;
  body.name = QStringLiteral("Würfel");
  body.shape = BRepPrimAPI_MakeBox(size, size, size).Shape();
  ASSERT_TRUE(io::exportShapes(path, {body}));
}

QStringList lines(const BatchConvertDialog& dialog) {
  QStringList texts;
  for (int i = 0; i < dialog.resultList()->count(); ++i) texts.append(dialog.resultList()->item(i)->text());
  return texts;
}

QPushButton* button(const QWidget& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

bool runEnds(const BatchConvertDialog& dialog) {
  return QTest::qWaitFor([&] { return !dialog.running(); }, 60000);
}

TEST(BatchConvertDialog, ConvertsAFolderWithOneLinePerFile) {
  auto window = shownWindow();
  TempDir dir;
  writeBox(dir.file(QStringLiteral("src/a.step")), 10);
  writeBox(dir.file(QStringLiteral("src/sub/b.step")), 20);
  dir.write(QStringLiteral("src/kaputt.step"), QByteArray(300, 'x'));
  dir.write(QStringLiteral("leer/notiz.txt"), "x");

  BatchConvertDialog dialog(window.get());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Stapelumwandlung"));
  EXPECT_GE(dialog.width(), 620);
  EXPECT_GE(dialog.height(), 560);
  auto* form = dialog.body->findChild<QFormLayout*>();
  ASSERT_TRUE(form);
  QStringList labels;
  for (int r = 0; r < form->rowCount(); ++r)
    if (auto* item = form->itemAt(r, QFormLayout::LabelRole); item && item->widget())
      labels.append(static_cast<QLabel*>(item->widget())->text());
  EXPECT_EQ(labels, QStringList({QStringLiteral("Quellordner"), QStringLiteral("Zielordner"),
                                 QStringLiteral("Zielformat")}));
  EXPECT_TRUE(dialog.subfoldersBox()->isChecked());
  EXPECT_EQ(dialog.subfoldersBox()->text(), QStringLiteral("Unterordner einbeziehen"));
  QStringList formats, suffixes;
  for (int i = 0; i < dialog.formatBox()->count(); ++i) {
    formats.append(dialog.formatBox()->itemText(i));
    suffixes.append(dialog.formatBox()->itemData(i).toString());
  }
  EXPECT_EQ(formats.size(), 7);
  EXPECT_EQ(formats.first(), QStringLiteral("STEP AP242 (.step)"));
  EXPECT_EQ(formats[3], QStringLiteral("3MF für 3D-Druck (.3mf)"));
  EXPECT_EQ(suffixes, QStringList({"step", "igs", "stl", "3mf", "glb", "obj", "brep"}));
  int folderButtons = 0;
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->toolTip() == QStringLiteral("Ordner wählen")) {
      ++folderButtons;
      EXPECT_EQ(b->width(), 34);
    }
  EXPECT_EQ(folderButtons, 2);
  EXPECT_EQ(dialog.progressBar()->value(), 0);
  EXPECT_TRUE(button(dialog, QStringLiteral("Umwandeln"))->isDefault());

  // Nothing to run.
  dialog.targetEdit()->setText(dir.file(QStringLiteral("out")));
  dialog.sourceEdit()->setText(dir.file(QStringLiteral("fehlt")));
  dialog.start();
  dialog.sourceEdit()->setText(QStringLiteral("  ") + dir.file(QStringLiteral("leer")) + QStringLiteral(" "));
  dialog.start();
  EXPECT_EQ(lines(dialog), QStringList({QStringLiteral("Quell- und Zielordner angeben."),
                                        QStringLiteral("Keine passenden Dateien gefunden.")}));

  // Two quick clicks, one run; one file fails.
  dialog.sourceEdit()->setText(dir.file(QStringLiteral("src")));
  dialog.formatBox()->setCurrentIndex(2);
  button(dialog, QStringLiteral("Umwandeln"))->click();
  button(dialog, QStringLiteral("Umwandeln"))->click();
  EXPECT_TRUE(dialog.running());
  ASSERT_TRUE(runEnds(dialog));
  QStringList run = lines(dialog).mid(2);
  ASSERT_EQ(run.size(), 4) << run.join('|').toStdString();
  EXPECT_EQ(run[0], QStringLiteral("✓ a.step"));
  EXPECT_TRUE(run[1].startsWith(QStringLiteral("✗ kaputt.step – "))) << run[1].toStdString();
  EXPECT_EQ(run[2], QStringLiteral("✓ sub/b.step"));
  EXPECT_EQ(run[3], QStringLiteral("Fertig: 2 von 3 Dateien umgewandelt"));
  EXPECT_EQ(dialog.progressBar()->maximum(), 3);
  EXPECT_EQ(dialog.progressBar()->value(), 3);
  const io::ImportResult read = io::importShapes(dir.file(QStringLiteral("out/sub/b.stl")));
  ASSERT_TRUE(read.ok);
  EXPECT_NEAR(measure(read.bodies[0].shape).volume, 8000.0, 1.0);
  QTest::qWait(50);
  dialog.grab().save(screenshotPath(QStringLiteral("batch-dialog.png")));

  // A second run appends its lines and starts the bar at 0.
  dialog.subfoldersBox()->setChecked(false);
  dialog.start();
  EXPECT_EQ(dialog.progressBar()->value(), 0);
  EXPECT_EQ(dialog.progressBar()->maximum(), 2);
  ASSERT_TRUE(runEnds(dialog));
  EXPECT_EQ(lines(dialog).size(), 6 + 3);
  EXPECT_EQ(lines(dialog).last(), QStringLiteral("Fertig: 1 von 2 Dateien umgewandelt"));
}

// The columns of the first row of text in a painted line: from the left
// edge of its ink to the right edge.
std::pair<int, int> firstTextRow(const QImage& canvas, int height) {
  int left = canvas.width(), right = -1;
  for (int y = 0; y < height; ++y) {
    const QRgb panel = canvas.pixel(8, y);
    int rowLeft = canvas.width(), rowRight = -1;
    for (int x = 9; x < canvas.width() - 8; ++x)
      if (canvas.pixel(x, y) != panel) {
        rowLeft = std::min(rowLeft, x);
        rowRight = x;
      }
    if (rowRight < 0 && right >= 0) break;  // below the first row
    left = std::min(left, rowLeft);
    right = std::max(right, rowRight);
  }
  return {left, right};
}

// A file name longer than the list is wide still leaves the reason of its
// failure readable: every line is as tall as its text wrapped to the list,
// the reason shows to its last word, and the mark "✗" stands on the line
// with the start of the name.
TEST(BatchConvertDialog, ALineWithALongFileNameShowsItsReason) {
  auto window = shownWindow();
  TempDir dir;
  const QString name =
      QStringLiteral("kaputt_mit_einem_sehr_langen_dateinamen_der_nicht_passt_und_weiter_geht.step");
  dir.write(QStringLiteral("src/") + name, QByteArray(300, 'x'));
  // A mesh has no exact faces for IGES: the writer's reason is the longest
  // there is, and the body carries the long name.
  const QString mesh = QStringLiteral("netz_eines_gehaeuses_aus_dem_scanner_mit_einem_langen_namen.stl");
  writeBox(dir.file(QStringLiteral("src/") + mesh), 10);
  BatchConvertDialog dialog(window.get());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.sourceEdit()->setText(dir.file(QStringLiteral("src")));
  dialog.targetEdit()->setText(dir.file(QStringLiteral("out")));
  dialog.formatBox()->setCurrentIndex(1);  // IGES
  dialog.start();
  ASSERT_TRUE(runEnds(dialog));
  QTest::qWait(50);
  const QListWidget* list = dialog.resultList();
  ASSERT_EQ(list->count(), 3);
  EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("✗ ") + name + QStringLiteral(" – ")));
  const QString refusal = list->item(1)->text();
  EXPECT_TRUE(refusal.startsWith(QStringLiteral("✗ ") + mesh + QStringLiteral(" – IGES kann den Netzkörper")))
      << refusal.toStdString();
  EXPECT_TRUE(
      refusal.endsWith(QStringLiteral("Netzkörper lassen sich als STL, 3MF, OBJ, glTF oder PLY exportieren")))
      << refusal.toStdString();
  // Each line painted as the list paints it, but with room below its place:
  // nothing of it may need that room (a cut last line, the failure's reason).
  for (int i = 0; i < list->count(); ++i) {
    const QModelIndex index = list->model()->index(i, 0);
    const QSize place = list->visualItemRect(list->item(i)).size();
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    option.font = list->font();
    option.rect = QRect(0, 0, place.width(), place.height() * 4);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
    QImage canvas(option.rect.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    {
      QPainter painter(&canvas);
      list->itemDelegate()->paint(&painter, option, index);
    }
    // A row of text has pixels unlike its neighbours; the panel behind is even.
    int textRowsBelow = 0;
    for (int y = place.height(); y < canvas.height(); ++y) {
      bool even = true;
      for (int x = 9; x < canvas.width() - 8 && even; ++x) even = canvas.pixel(x, y) == canvas.pixel(8, y);
      textRowsBelow += !even;
    }
    EXPECT_EQ(textRowsBelow, 0) << list->item(i)->text().toStdString();
    // The first row of a failure reaches well past its mark.
    if (list->item(i)->text().startsWith(u'✗')) {
      const auto [left, right] = firstTextRow(canvas, place.height());
      EXPECT_GT(right - left, place.width() / 2) << list->item(i)->text().toStdString();
    }
  }
  dialog.grab().save(screenshotPath(QStringLiteral("batch-long-name.png")));
}

// Closed in the middle of a run, the dialog is gone at once; the run stops
// after the file in hand and leaves only whole files.
TEST(BatchConvertDialog, ClosingMidRunLeavesNoPartialFile) {
  auto window = shownWindow();
  TempDir dir;
  constexpr int kFiles = 24;
  for (int i = 0; i < kFiles; ++i)
    writeBox(dir.file(QStringLiteral("src/t%1.step").arg(i, 2, 10, QLatin1Char('0'))), 5 + i);
  auto* dialog = new BatchConvertDialog(window.get());
  dialog->sourceEdit()->setText(dir.file(QStringLiteral("src")));
  dialog->targetEdit()->setText(dir.file(QStringLiteral("out")));
  dialog->formatBox()->setCurrentIndex(6);  // BREP
  dialog->show();
  dialog->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->resultList()->count() > 0; }, 30000));
  dialog->reject();
  delete dialog;
  // Until the folder stays the same for a while: the worker has ended.
  QStringList written;
  for (int quiet = 0; quiet < 5;) {
    QTest::qWait(100);
    const QStringList now = QDir(dir.file(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    quiet = now == written ? quiet + 1 : 0;
    written = now;
  }
  EXPECT_LT(written.size(), kFiles);
  for (const QString& name : written) {
    EXPECT_TRUE(name.endsWith(QStringLiteral(".brep"))) << name.toStdString();
    EXPECT_TRUE(io::importShapes(dir.file(QStringLiteral("out/") + name)).ok) << name.toStdString();
  }
}

// The ribbon's three commands open their dialogs, none says "noch nicht verfügbar".
TEST(AutomationCommands, OpenTheirDialogs) {
  auto window = shownWindow();
  window->context().commands().action(QStringLiteral("macro"))->trigger();
  auto* macros = window->findChild<app::MacroDialog*>();
  ASSERT_TRUE(macros);
  EXPECT_TRUE(macros->isVisible());
  macros->close();
  const std::pair<const char*, const char*> dialogs[] = {{"variants", "Variantentabelle"},
                                                         {"batch", "Stapelumwandlung"}};
  for (const auto& [id, title] : dialogs) {
    ModalAnswer close(QStringLiteral("Schließen"));
    window->context().commands().action(QString::fromLatin1(id))->trigger();
    EXPECT_TRUE(close.seen().shown) << id;
    EXPECT_EQ(close.seen().title, QString::fromUtf8(title));
  }
  EXPECT_FALSE(toastText(*window).contains(QStringLiteral("noch nicht verfügbar")))
      << toastText(*window).toStdString();
}

}  // namespace
}  // namespace tvk::test
