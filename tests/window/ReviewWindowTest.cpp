// The review tools in the window: the commands open their dialogs, a 3D
// annotation comes from faces picked in the view and shows over it, and the
// program run from outside photographs the review data of --doc-extras.
#include "app/review/ApprovalDialog.h"
#include "app/review/CommentsDialog.h"
#include "app/review/PmiDialog.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/ModelPointJson.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

void run(app::MainWindow& window, const char* id) {
  window.context().commands().action(QString::fromLatin1(id))->trigger();
}

template <class Dialog>
QList<Dialog*> openDialogs(const app::MainWindow& window) {
  return window.findChildren<Dialog*>();
}

// Pixels of about this colour in the picture.
int countColour(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += qAbs(c.red() - colour.red()) < 16 && qAbs(c.green() - colour.green()) < 16 &&
           qAbs(c.blue() - colour.blue()) < 16;
    }
  return n;
}

TEST(ReviewWindow, CommandsOpenTheDialogs) {
  auto window = shownWindow();
  // Comments and annotations: a further non-modal dialog each time, deleted on close.
  run(*window, "comments");
  run(*window, "comments");
  run(*window, "pmi");
  const QList<app::CommentsDialog*> comments = openDialogs<app::CommentsDialog>(*window);
  ASSERT_EQ(comments.size(), 2);
  ASSERT_EQ(openDialogs<app::PmiDialog>(*window).size(), 1);
  for (QDialog* dialog :
       {static_cast<QDialog*>(comments[0]), static_cast<QDialog*>(openDialogs<app::PmiDialog>(*window)[0])}) {
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
  }
  EXPECT_FALSE(toastText(*window).contains(QStringLiteral("noch nicht verfügbar")));
  QPointer<app::CommentsDialog> first = comments[0];
  first->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, tvk::test::kHangGuardMs));

  // The approval runs modally; its step is one undo step.
  {
    ModalAnswer review(QStringLiteral("Zur Prüfung"));
    run(*window, "approval");
    EXPECT_TRUE(review.seen().shown);
    EXPECT_EQ(review.seen().title, QStringLiteral("Prüfung und Freigabe"));
  }
  EXPECT_EQ(window->context().document()->document().approval.value("status").toString(),
            QStringLiteral("review"));
  EXPECT_EQ(window->context().document()->undoLabel(), QStringLiteral("Freigabe: review"));
  for (QDialog* dialog : window->findChildren<QDialog*>()) dialog->close();
}

// Two faces picked in the view give a dimension of their distance, drawn
// over the view in the annotations' colour; the switch hides it again.
TEST(ReviewWindow, DimensionBetweenPickedFacesShowsOverTheView) {
  auto window = shownWindow();
  const int body =
      addImportedBody(*window, BRepPrimAPI_MakeBox(40, 25, 10).Shape(), QStringLiteral("Platte"));
  window->context().viewer()->fitAll(false);
  const std::vector<TopoDS_Face> ends =
      facesWhere(bodyShape(*window, body), [](const BRepAdaptor_Surface& s) {
        return s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Axis().Direction().Y()) > 0.5;
      });
  ASSERT_EQ(ends.size(), 2u);
  selectFaces(*window, body, ends);
  run(*window, "pmi");
  app::PmiDialog* dialog = openDialogs<app::PmiDialog>(*window).value(0);
  ASSERT_NE(dialog, nullptr);
  dialog->kind->setCurrentIndex(dialog->kind->findData(QStringLiteral("dim")));
  dialog->addFromSelection();
  const QJsonArray pmi = window->context().document()->document().pmi;
  ASSERT_EQ(pmi.size(), 1);
  EXPECT_EQ(pmi[0].toObject().value("text").toString(), QStringLiteral("25,00 mm"));
  EXPECT_NEAR(app::pointFromJson(pmi[0].toObject().value("p"))
                  .Distance(app::pointFromJson(pmi[0].toObject().value("q"))),
              25, 1e-6);
  dialog->close();
  window->context().scene()->flush();
  EXPECT_TRUE(viewFallsQuiet(*window->context().viewer()));
  const QImage shown = app::grabWidgetImage(window.get());
  EXPECT_TRUE(shown.save(screenshotPath(QStringLiteral("overlay-window.png"))));
  EXPECT_GT(countColour(shown, QColor(255, 210, 90)), 40);

  // Switched off, the next frame shows none of it.
  run(*window, "pmi");
  dialog = openDialogs<app::PmiDialog>(*window).value(0);
  ASSERT_NE(dialog, nullptr);
  dialog->showInView->setChecked(false);
  dialog->close();
  EXPECT_TRUE(viewFallsQuiet(*window->context().viewer()));
  window->context().annotationOverlay()->repaint();
  EXPECT_LT(countColour(app::grabWidgetImage(window.get()), QColor(255, 210, 90)), 5);
}

// The program as a user starts it: the part, the review data of
// --doc-extras and a picture of the window.
TEST(ReviewWindow, CommandLineRunPhotographsTheReviewData) {
  QTemporaryDir home;
  const QString part = home.filePath(QStringLiteral("block.tvpart"));
  {
    app::DocumentController controller;
    controller.document().addFeature(QStringLiteral("box"), {}, -1);
    controller.commit(QStringLiteral("Quader"));
    ASSERT_TRUE(controller.saveFile(part));
  }
  const QString png = screenshotPath(QStringLiteral("doc-extras.png"));
  QFile::remove(png);
  const TarvikRun run =
      runWithWindow(home.path(), {part, QStringLiteral("--doc-extras"), QStringLiteral("--screenshot"), png});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  // The dimension, note and roughness sign in their yellow, the open
  // comment's circle in orange and the resolved one's in green.
  EXPECT_GT(countColour(image, QColor(255, 210, 90)), 150);
  EXPECT_GT(countColour(image, QColor(255, 140, 60)), 100);
  EXPECT_GT(countColour(image, QColor(80, 200, 120)), 100);
}

}  // namespace
}  // namespace tvk::test
