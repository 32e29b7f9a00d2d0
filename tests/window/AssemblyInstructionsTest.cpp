// Assembly instructions written from the shown window: the DOCX reopened, the
// PDF read back with poppler, and the document, hidden bodies and view as
// they were afterwards.
#include "app/assembly/AssemblyInstructions.h"
#include "app/shell/DocumentController.h"
#include "app/view/Viewer.h"
#include "io/ShapeBlob.h"
#include "io/ZipReader.h"
#include "model/Component.h"
#include "model/Document.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <V3d_View.hxx>

#include <QDate>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace tvk::test {
namespace {

// Boxes as embedded components in a row along X, with the given mates
// (component indices from 0).
void buildAssembly(app::MainWindow& window, const QStringList& names,
                   std::initializer_list<std::tuple<int, int, const char*>> mates) {
  // The document is filled directly and committed once at the end, so the whole assembly is a
  // single undo entry. Ids run on from the components to the mates: with four components these get
  // 1 to 4 and the first mate 5.
  model::Document& doc = window.context().document()->document();
  int id = 0;
  for (const QString& name : names) {
    model::Component c;
    c.id = ++id;
    c.name = name;
    // The id was already raised, hence id - 1. The second box starts at x = 30, ends at 50 and is
    // 12 high; neighbours are 10 mm apart and no two have the same height.
    c.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(gp_Pnt(30.0 * (id - 1), 0, 0), 20, 20, 10 + id).Shape());
    doc.components.push_back(c);
  }
  for (const auto& [a, b, type] : mates) {
    model::Mate m;
    m.id = ++id;
    // Turns an index from 0 into a component id from 1, which holds because the components above
    // were numbered in order, starting at 1.
    m.a.comp = a + 1;
    m.b.comp = b + 1;
    m.type = QString::fromLatin1(type);
    doc.mates.push_back(m);
  }
  window.context().document()->commit(QStringLiteral("Baugruppe"));
}

int bodyOf(int componentId) {
  // The first body of the component, index 0: for component 3 this is the base + 3000. Its one box
  // is its only body.
  return model::kComponentBodyBase + 1000 * componentId;
}

TEST(AssemblyInstructions, DocxAndPdfOfFourSteps) {
  auto window = shownWindow();
  // Every step repaints the shown window once; a small one keeps that cheap.
  window->resize(900, 640);
  TempDir dir;
  // Not an assembly: nothing written.
  const QString early = dir.file(QStringLiteral("teil.pdf"));
  // The function returns the reason for a failure and an empty string on success. The other calls
  // in these tests are read the same way.
  EXPECT_EQ(app::writeAssemblyInstructions(window.get(), early),
            QStringLiteral("Montageanleitungen gibt es für Baugruppen"));
  EXPECT_FALSE(QFile::exists(early));

  // The mates join A with C, C with B and B with D. Starting from B, each further part can be
  // described by a mate to one already in place: C to B, A to C, D to B. That is the order and the
  // wording expected below.
  buildAssembly(*window, {"A", "B", "C", "D"}, {{0, 2, "concentric"}, {2, 1, "angle"}, {1, 3, "flush"}});
  model::Document& doc = window->context().document()->document();
  ASSERT_EQ(doc.finalState.bodies.size(), 4u);
  doc.hidden[bodyOf(1)] = true;  // the user hid A's body
  // A copy to compare with afterwards. Hidden bodies matter here because A still has to appear in
  // its own step, and the user's choice has to be back in force when the writing is done.
  const std::map<int, bool> hidden = doc.hidden;
  const int undoDepth = window->context().document()->undoLabel().size();

  // The ending in capitals must still give a Word file.
  const QString docx = dir.file(QStringLiteral("montage.DOCX"));
  ASSERT_EQ(app::writeAssemblyInstructions(window.get(), docx), QString());
  ZipReader zip;
  ASSERT_TRUE(zip.open(docx));
  const QString text = QString::fromUtf8(zip.read(QStringLiteral("word/document.xml"), 1 << 22));
  const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
  for (const QString& expected :
       {QStringLiteral("Montageanleitung Unbenannt"),
        QStringLiteral("4 Schritte · 4 verschiedene Teile · erstellt %1 mit Tarvik").arg(date),
        QStringLiteral("Stückliste"), QStringLiteral("Werkstoff"), QStringLiteral("Schritt 1: B"),
        QStringLiteral("Grundteil „B“ bereitlegen und ausrichten."),
        QStringLiteral("„C“ einsetzen: im Winkel zu B."), QStringLiteral("„A“ einsetzen: konzentrisch zu C."),
        QStringLiteral("„D“ einsetzen: bündig mit B.")})
    EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
  // One picture for each step, at a fixed size that does not depend on the small window it was
  // made from.
  int pictures = 0;
  for (const ZipReader::Entry& entry : zip.entries) {
    if (!entry.name.startsWith(QStringLiteral("word/media/"))) continue;
    ++pictures;
    const QImage picture = QImage::fromData(zip.readEntry(entry, 1 << 24), "PNG");
    EXPECT_EQ(picture.size(), QSize(1200, 860));
  }
  EXPECT_EQ(pictures, 4);

  // Document, hidden bodies and view afterwards.
  EXPECT_EQ(doc.hidden, hidden);
  EXPECT_EQ(window->context().document()->undoLabel().size(), undoDepth);
  // The view's direction as a vector of length 1, here (1, -1, 1) / √3 or about 0.577 for each
  // part, the oblique view the window had before the pictures were taken.
  double x = 0, y = 0, z = 0;
  window->context().viewer()->view->Proj(x, y, z);
  EXPECT_NEAR(x, 1 / std::sqrt(3.0), 1e-6);
  EXPECT_NEAR(y, -1 / std::sqrt(3.0), 1e-6);
  EXPECT_NEAR(z, 1 / std::sqrt(3.0), 1e-6);

  // Any other name is a PDF under exactly that name.
  const QString pdf = dir.file(QStringLiteral("montage"));
  ASSERT_EQ(app::writeAssemblyInstructions(window.get(), pdf), QString());
  // One page with the parts list and one for each of the four steps. The page size is A4
  // landscape, 297 × 210 mm, in points.
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("5"));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Tarvik"));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Montageanleitung Unbenannt"));
  EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts (A4)")))
      << pdfInfo(pdf, QStringLiteral("Page size")).toStdString();
  const QString first = pdfPageText(pdf, 1, false);
  EXPECT_TRUE(first.contains(QStringLiteral("Benennung"))) << first.toStdString();
  const QString step = pdfPageText(pdf, 2, false);
  EXPECT_TRUE(step.contains(QStringLiteral("Schritt 1 von 4: B"))) << step.toStdString();
  EXPECT_TRUE(step.contains(QStringLiteral("Grundteil „B“ bereitlegen und ausrichten.")))
      << step.toStdString();
  // Draws the first step's page as a picture to look at. With these options pdftoppm adds ".png"
  // to the name itself, so the four characters are cut off first.
  poppler(QStringLiteral("pdftoppm"),
          {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
           QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
           pdf, screenshotPath(QStringLiteral("montage-step1.png")).chopped(4)});

  // A folder that does not exist: the reason, nothing left, the map as before.
  const QString missing = dir.file(QStringLiteral("fehlt/montage.pdf"));
  EXPECT_EQ(app::writeAssemblyInstructions(window.get(), missing),
            QStringLiteral("Datei konnte nicht geschrieben werden – der Ordner „%1“ existiert nicht")
                .arg(dir.file(QStringLiteral("fehlt"))));
  EXPECT_FALSE(QFile::exists(missing));
  EXPECT_EQ(doc.hidden, hidden);
}

// A printed parts list must not lose parts: rows beyond the first page go on
// under the column heads again, then the steps follow.
TEST(AssemblyInstructions, LongPartsListContinuesOnTheNextPage) {
  // The content is made by hand and saved without a window, so the page breaks can be tried
  // without an assembly. 40 rows give 22 on the first page and 18 on the second; with two steps
  // that makes 4 pages.
  app::AssemblyInstructionsContent content;
  content.title = QStringLiteral("Montageanleitung Getriebe");
  content.date = QStringLiteral("16.12.2026");
  for (int i = 1; i <= 40; ++i) {
    model::BomRow row;
    row.position = i;
    row.name = QStringLiteral("Teil%1").arg(i);
    row.material = QStringLiteral("Stahl");
    row.quantity = 1;
    content.rows.push_back(row);
  }
  content.steps = {{1, QStringLiteral("Teil1"), {}},
                   {2, QStringLiteral("Teil2"), {QStringLiteral("plan auf Teil1")}}};
  TempDir dir;
  const QString pdf = dir.file(QStringLiteral("liste.pdf"));
  ASSERT_EQ(app::saveAssemblyInstructions(content, pdf), QString());
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("4"));
  const QString first = pdfPageText(pdf, 1, false), second = pdfPageText(pdf, 2, false);
  // 22 rows fit on A4 landscape inside 12 mm margins.
  EXPECT_TRUE(first.contains(QStringLiteral("Teil22\n"))) << first.toStdString();
  EXPECT_FALSE(first.contains(QStringLiteral("Teil23\n")));
  EXPECT_TRUE(second.contains(QStringLiteral("Benennung"))) << second.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("Teil40"))) << second.toStdString();
  // The line break belongs to the search: without it, "Teil1" would also be found in "Teil10" and
  // a lost row would go unnoticed.
  for (int i = 1; i <= 40; ++i)
    EXPECT_TRUE(QString(first + second).contains(QStringLiteral("Teil%1\n").arg(i))) << i;
  EXPECT_TRUE(pdfPageText(pdf, 3, false).contains(QStringLiteral("Schritt 1 von 2: Teil1")));

  // The DOCX table holds all rows.
  const QString docx = dir.file(QStringLiteral("liste.docx"));
  ASSERT_EQ(app::saveAssemblyInstructions(content, docx), QString());
  ZipReader zip;
  ASSERT_TRUE(zip.open(docx));
  EXPECT_TRUE(QString::fromUtf8(zip.read(QStringLiteral("word/document.xml"), 1 << 22))
                  .contains(QStringLiteral("Teil40")));
}

TEST(AssemblyInstructions, CancelRestoresEverythingAndWritesNothing) {
  auto window = shownWindow();
  window->resize(900, 640);
  QStringList names;
  // The work has to last longer than the dialog takes to appear. With too few parts it could end
  // before that, and nothing would be cancelled.
  for (int i = 0; i < 12; ++i) names << QStringLiteral("T%1").arg(i);
  buildAssembly(*window, names, {});
  model::Document& doc = window->context().document()->document();
  doc.hidden[bodyOf(3)] = true;
  const std::map<int, bool> hidden = doc.hidden;
  // A view other than the one the window starts with, so that merely going back to the standard
  // view would not pass for restoring the camera.
  window->context().viewer()->setStandardView(V3d_Zpos, false);
  const QJsonObject camera = window->context().viewer()->cameraToJson();
  // The progress dialog comes after a moment; the user cancels it at once.
  // While it shows, the window's timers wait: the look comes as a call from
  // another thread, which the dialog lets through.
  int cancelled = 0;
  std::atomic<bool> done = false;
  // The thread itself touches no widget; it queues a call every 20 ms that runs in the window's
  // thread. The counter is therefore used by that thread alone, while the flag is read here and
  // set there and so has to be atomic.
  std::thread looker([&] {
    while (!done) {
      QMetaObject::invokeMethod(
          window.get(),
          [&] {
            for (QProgressDialog* progress : window->findChildren<QProgressDialog*>())
              if (progress->isVisible() && !progress->wasCanceled()) {
                EXPECT_EQ(progress->labelText(), QStringLiteral("Montageanleitung wird erstellt …"));
                progress->cancel();
                ++cancelled;
              }
          },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  TempDir dir;
  const QString pdf = dir.file(QStringLiteral("montage.pdf"));
  // EXPECT and not ASSERT: leaving the test here would destroy a thread that is still running,
  // which ends the whole program.
  EXPECT_EQ(app::writeAssemblyInstructions(window.get(), pdf),
            QStringLiteral("Montageanleitung abgebrochen"));
  // The order matters. Once the thread has been joined no further calls can be queued, and those
  // still waiting are then run while the variables they refer to exist.
  done = true;
  looker.join();
  QCoreApplication::processEvents();
  EXPECT_GE(cancelled, 1);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(doc.hidden, hidden);
  EXPECT_EQ(window->context().viewer()->cameraToJson(), camera);
}

}  // namespace
}  // namespace tvk::test
