// The render dialog over the main window: its rows, the view's render mode
// while it is open and after it closes, and the pictures it saves.
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/RenderDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/theme/Theme.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_Shape.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdio>

namespace tvk::test {
namespace {

using app::MainWindow;
using app::RenderDialog;

QList<RenderDialog*> openDialogs(MainWindow& window) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return window.findChildren<RenderDialog*>();
}

// The dialog once it has turned the view to its mode (after its first paint).
RenderDialog* openDialog(MainWindow& window) {
  window.context().commands().action(QStringLiteral("render"))->trigger();
  const QList<RenderDialog*> dialogs = openDialogs(window);
  if (dialogs.isEmpty()) return nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&window] { return window.context().viewer()->renderMode != 0; },
                              tvk::test::kHangGuardMs));
  return dialogs.last();
}

QStringList entries(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) {
    const QVariant data = box->itemData(i);
    const QString value = data.typeId() == QMetaType::QSize
                              ? QStringLiteral("%1x%2").arg(data.toSize().width()).arg(data.toSize().height())
                              : data.toString();
    out << box->itemText(i) + QLatin1Char('=') + value;
  }
  return out;
}

// The form's rows: "label: widget text" with the check state of check boxes.
QStringList rows(const RenderDialog& dialog) {
  QStringList out;
  auto* form = qobject_cast<QFormLayout*>(dialog.body->layout());
  for (int row = 0; form && row < form->rowCount(); ++row) {
    QString line;
    if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole))
      line = qobject_cast<QLabel*>(label->widget())->text() + QStringLiteral(": ");
    QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
    if (!item) item = form->itemAt(row, QFormLayout::SpanningRole);
    QWidget* widget = item->widget();
    if (auto* box = qobject_cast<QCheckBox*>(widget))
      line += box->text() + (box->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
      line += combo->currentText();
    else if (auto* label = qobject_cast<QLabel*>(widget))
      line += label->objectName() + QLatin1Char('=') + label->text();
    out << line;
  }
  return out;
}

struct Mode {
  int mode;
  bool shadows, reflections;
};

Mode modeOf(const app::Viewer& viewer) {
  const Graphic3d_RenderingParams& params = viewer.view->RenderingParams();
  return {viewer.renderMode, bool(params.IsShadowEnabled), bool(params.IsReflectionEnabled)};
}

// Edges are drawn only in the normal display: the scene was rebuilt for the mode.
bool edgesShown(const MainWindow& window) {
  window.context().scene()->flush();
  if (window.context().scene()->bodyObjects().empty()) return false;
  return window.context().scene()->bodyObjects().begin()->second->Attributes()->FaceBoundaryDraw();
}

TEST(RenderDialog, RowsModesAndClosing) {
  auto window = shownWindow();
  commitBox(*window->context().document());
  ASSERT_TRUE(edgesShown(*window));

  RenderDialog* dialog = openDialog(*window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rendern"));
  const app::Theme& theme = app::Theme::instance();
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("CommandHeader"))
                ->findChildren<QLabel*>()[0]
                ->pixmap()
                .toImage(),
            theme.iconPixmap(QStringLiteral("render"), 22, theme.accent).toImage());
  EXPECT_GE(dialog->width(), 560);
  EXPECT_GE(dialog->height(), 320);
  EXPECT_EQ(qobject_cast<QFormLayout*>(dialog->body->layout())->verticalSpacing(), 10);
  EXPECT_EQ(
      rows(*dialog),
      (QStringList{
          QStringLiteral("Qualität: Raytracing – Schatten und Spiegelungen (flüssig)"),
          QStringLiteral("Schatten [x]"),
          QStringLiteral("Spiegelungen (polierte Oberflächen) [ ]"),
          QStringLiteral("Bildgröße: Full HD (1920 × 1080)"),
          QStringLiteral("Hint=Die Ansicht bleibt drehbar. Bei Pfadverfolgung wird das Bild nach jeder "
                         "Bewegung schrittweise rauschfrei. Ohne Grafikkarte (Software-Rendering) ist das "
                         "deutlich langsamer."),
      }));
  EXPECT_EQ(
      entries(dialog->quality),
      (QStringList{QStringLiteral("Raytracing – Schatten und Spiegelungen (flüssig)=1"),
                   QStringLiteral("Pfadverfolgung – globale Beleuchtung (fotorealistisch, langsam)=2")}));
  EXPECT_EQ(entries(dialog->imageSize), (QStringList{QStringLiteral("Full HD (1920 × 1080)=1920x1080"),
                                                     QStringLiteral("4K (3840 × 2160)=3840x2160"),
                                                     QStringLiteral("Quadratisch (2048 × 2048)=2048x2048"),
                                                     QStringLiteral("Wie das Fenster=-1x-1")}));
  QStringList buttons;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    buttons << b->text() + (b->isDefault() ? QStringLiteral(" (default)") : QString());
  EXPECT_EQ(buttons,
            (QStringList{QStringLiteral("Schließen"), QStringLiteral("Bild speichern … (default)")}));

  // Opening ray-traces with shadows, without reflections; every change applies at once.
  const auto expectMode = [&](Mode expected) {
    const Mode now = modeOf(*window->context().viewer());
    EXPECT_EQ(now.mode, expected.mode);
    EXPECT_EQ(now.shadows, expected.shadows);
    EXPECT_EQ(now.reflections, expected.reflections);
    EXPECT_FALSE(edgesShown(*window));
  };
  expectMode({1, true, false});
  EXPECT_FALSE(window->context().viewer()->groundPlane.IsNull());
  dialog->quality->setCurrentIndex(1);
  dialog->shadows->setChecked(false);
  expectMode({2, false, false});
  dialog->reflections->setChecked(true);
  expectMode({2, false, true});

  // The view still turns while the dialog is open.
  app::Viewer& viewer = *window->context().viewer();
  const gp_Dir before = viewer.view->Camera()->Direction();
  const auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton;
    QMouseEvent event(type, QPointF(pos), QPointF(viewer.mapToGlobal(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewer, &event);
  };
  send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton);
  send(QEvent::MouseMove, QPoint(310, 302), Qt::RightButton);
  send(QEvent::MouseMove, QPoint(380, 330), Qt::RightButton);
  QTest::qWait(50);
  send(QEvent::MouseButtonRelease, QPoint(380, 330), Qt::NoButton);
  EXPECT_FALSE(viewer.view->Camera()->Direction().IsEqual(before, 1e-6));

  // Each way of closing puts the view back; with two open, closing either does.
  const struct {
    const char* how;
    std::function<void(RenderDialog*)> close;
  } closings[] = {
      {"Schließen", [](RenderDialog* d) { d->findChildren<QPushButton*>().front()->click(); }},
      {"Esc", [](RenderDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"Fenster schließen", [](RenderDialog* d) { d->close(); }},
  };
  for (const auto& c : closings) {
    SCOPED_TRACE(c.how);
    RenderDialog* open = openDialogs(*window).isEmpty() ? openDialog(*window) : openDialogs(*window).front();
    ASSERT_NE(open, nullptr);
    QPointer<RenderDialog> gone = open;
    c.close(open);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(window->context().viewer()->renderMode, 0);
    EXPECT_TRUE(edgesShown(*window));
  }
  RenderDialog* first = openDialog(*window);
  QAction* render = window->context().commands().action(QStringLiteral("render"));
  EXPECT_EQ(render->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
  render->trigger();
  ASSERT_EQ(openDialogs(*window).size(), 2) << "the command again opens a second dialog on the same view";
  RenderDialog* second = openDialogs(*window).last();
  EXPECT_EQ(second->quality->currentIndex(), 0) << "a new dialog starts from the defaults";
  EXPECT_TRUE(second->shadows->isChecked());
  EXPECT_FALSE(second->reflections->isChecked());
  first->reject();
  EXPECT_EQ(window->context().viewer()->renderMode, 0);
  second->reject();
  EXPECT_TRUE(openDialogs(*window).isEmpty());
  EXPECT_EQ(window->context().viewer()->renderMode, 0);
}

TEST(RenderDialog, SavesPicturesInTheChosenSizeAndFormat) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  commitBox(controller);
  const int steps = controller.entryCount();
  const bool modified = controller.modified();
  RenderDialog* dialog = openDialog(*window);
  ASSERT_NE(dialog, nullptr);
  const TempDir dir;

  // A cancelled dialog writes nothing and leaves "lastDir" alone.
  {
    FileDialogAnswers cancel(QString{});
    dialog->saveImage();
    ASSERT_EQ(cancel.requests.size(), 1);
    const app::platform::FileDialogRequest& asked = cancel.requests.front();
    EXPECT_EQ(asked.kind, app::platform::FileDialogRequest::SaveFile);
    EXPECT_EQ(asked.parent, dialog);
    EXPECT_EQ(asked.caption, QStringLiteral("Bild speichern"));
    EXPECT_EQ(asked.dir, QDir(QDir::homePath()).filePath(QStringLiteral("Unbenannt.png")));
    EXPECT_EQ(asked.filter, QStringLiteral("PNG (*.png);;JPEG (*.jpg)"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("lastDir")));
  }

  // The view's own frame, under a bare name: the PNG filter's suffix, the device pixels named.
  dialog->imageSize->setCurrentIndex(3);
  const QSize frame = window->context().viewer()->grabImage().size();
  {
    FileDialogAnswers answer(dir.file(QStringLiteral("fenster")));
    dialog->saveImage();
  }
  QImageReader window1(dir.file(QStringLiteral("fenster.png")));
  EXPECT_EQ(window1.format(), QByteArray("png"));
  EXPECT_EQ(window1.size(), frame);
  EXPECT_EQ(toastText(*window),
            QStringLiteral("Gespeichert: fenster.png (%1 × %2)").arg(frame.width()).arg(frame.height()));
  EXPECT_FALSE(toastWarns(*window));
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());

  // The next proposal is beside it; a ".jpg" name writes JPEG; the dialog is still open.
  {
    FileDialogAnswers answer(dir.file(QStringLiteral("fenster.jpg")));
    dialog->saveImage();
    EXPECT_EQ(answer.requests.front().dir, dir.file(QStringLiteral("Unbenannt.png")));
  }
  EXPECT_EQ(QImageReader(dir.file(QStringLiteral("fenster.jpg"))).format(), QByteArray("jpeg"));
  EXPECT_TRUE(dialog->isVisible());

  // The one real offscreen render of this test run: the square size.
  dialog->imageSize->setCurrentIndex(2);
  {
    FileDialogAnswers answer(dir.file(QStringLiteral("quadrat.png")));
    dialog->saveImage();
  }
  const QImage square(dir.file(QStringLiteral("quadrat.png")));
  EXPECT_EQ(square.size(), QSize(2048, 2048));
  EXPECT_EQ(toastText(*window), QStringLiteral("Gespeichert: quadrat.png (2048 × 2048)"));
  ASSERT_TRUE(square.save(screenshotPath(QStringLiteral("render-saved.png"))));

  // Nothing of this is an edit of the document.
  EXPECT_EQ(controller.entryCount(), steps);
  EXPECT_EQ(controller.modified(), modified);
  dialog->reject();
}

TEST(RenderDialog, FailedWritesWarnAndKeepTheOldFile) {
  auto window = shownWindow();
  commitBox(*window->context().document());
  RenderDialog* dialog = openDialog(*window);
  ASSERT_NE(dialog, nullptr);
  dialog->imageSize->setCurrentIndex(3);
  const TempDir dir;
  const QByteArray old("altes Bild");
  const QString notAFolder = dir.write(QStringLiteral("datei"), "kein Ordner");
  const struct {
    const char* what;
    QString path;
    bool fullDisk;
  } cases[] = {
      {"unknown suffix", dir.write(QStringLiteral("bild.xyz"), old), false},
      {"folder that cannot be written", notAFolder + QStringLiteral("/bild.png"), false},
      {"full disk", dir.write(QStringLiteral("voll.png"), old), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QSettings().remove(QStringLiteral("lastDir"));
    window->context().toast()->hide();
    FileDialogAnswers answer(c.path);
    if (c.fullDisk)
      withFullDisk([&] {
        dialog->saveImage();
        return true;
      });
    else
      dialog->saveImage();
    EXPECT_EQ(toastText(*window), QStringLiteral("Bild konnte nicht gespeichert werden"));
    EXPECT_TRUE(toastWarns(*window));
    // On a full disk the settings cannot be written either.
    if (!c.fullDisk) {
      EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), QFileInfo(c.path).absolutePath());
    }
    if (QFileInfo::exists(c.path)) {
      EXPECT_EQ(readAll(c.path), old);
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file stays behind";

  // A size the view cannot render offscreen: the shown frame is saved and named.
  dialog->imageSize->setItemData(0, QSize(100000, 100000));
  dialog->imageSize->setCurrentIndex(0);
  const QSize frame = window->context().viewer()->grabImage().size();
  {
    FileDialogAnswers answer(dir.file(QStringLiteral("riesig.png")));
    dialog->saveImage();
  }
  EXPECT_EQ(QImageReader(dir.file(QStringLiteral("riesig.png"))).size(), frame);
  EXPECT_EQ(toastText(*window),
            QStringLiteral("Gespeichert: riesig.png (%1 × %2)").arg(frame.width()).arg(frame.height()));
  dialog->reject();
}

// The dialog paints itself over the view as it was; the view turns to ray
// tracing (whose first frame takes seconds in software) only afterwards.
TEST(RenderDialog, FirstPaintedOverTheViewAsItWas) {
  auto window = shownWindow();
  commitBox(*window->context().document());
  struct FirstPaint : QObject {
    const app::Viewer* viewer = nullptr;
    int modeAtFirstPaint = -1;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint && modeAtFirstPaint < 0) modeAtFirstPaint = viewer->renderMode;
      return false;
    }
  } paint;
  paint.viewer = window->context().viewer();
  window->context().commands().action(QStringLiteral("render"))->trigger();
  ASSERT_EQ(openDialogs(*window).size(), 1);
  RenderDialog* dialog = openDialogs(*window).front();
  dialog->installEventFilter(&paint);
  EXPECT_EQ(window->context().viewer()->renderMode, 0)
      << "no traced frame before the dialog is on the screen";
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->context().viewer()->renderMode == 1; }, tvk::test::kHangGuardMs));
  EXPECT_EQ(paint.modeAtFirstPaint, 0);

  // Closed before it painted: the view never leaves its normal display.
  window->context().commands().action(QStringLiteral("render"))->trigger();
  RenderDialog* second = openDialogs(*window).last();
  ASSERT_NE(second, dialog);
  dialog->reject();
  second->reject();
  QTest::qWait(600);
  EXPECT_EQ(window->context().viewer()->renderMode, 0);
}

// The picture a path tracer that cannot run delivers, and pictures that are none of that.
TEST(RenderDialog, BlackPictures) {
  const auto filled = [](QColor colour) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  };
  QImage cube = filled(Qt::black);
  QPainter(&cube).fillRect(QRect(280, 10, 30, 30), QColor(120, 140, 160));
  QImage gradient(320, 200, QImage::Format_RGB32);
  {
    QPainter painter(&gradient);
    QLinearGradient ramp(0, 0, 0, 200);
    ramp.setColorAt(0, QColor(0x12, 0x1f, 0x35));
    ramp.setColorAt(1, QColor(0x05, 0x09, 0x12));
    painter.fillRect(gradient.rect(), ramp);
  }
  const struct {
    const char* what;
    QImage image;
    bool black;
  } cases[] = {
      {"black", filled(Qt::black), true},
      {"black but for the view cube", cube, true},
      {"the view's background", gradient, false},
      {"grey", filled(QColor(40, 40, 40)), false},
      {"no picture", QImage(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::isBlackPicture(c.image), c.black);
  }
}

// Mean grey value of a picture, 0…255, from a grid of samples.
double meanGrey(const QImage& image) {
  if (image.isNull()) return 0;
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); y += 5)
    for (int x = 0; x < image.width(); x += 5, ++count) sum += qGray(image.pixel(x, y));
  return count ? sum / count : 0;
}

// Path tracing shows a picture after a while, or, on graphics where it stays
// black (software rendering), says so and ray-traces; the saved picture is
// never black.
TEST(RenderDialog, PathTracingShowsAPictureOrFallsBackToRayTracing) {
  auto window = shownWindow();
  window->resize(1100, 760);
  commitBox(*window->context().document());
  window->context().viewer()->fitAll(false);
  RenderDialog* dialog = openDialog(*window);
  ASSERT_NE(dialog, nullptr);
  dialog->move(window->mapToGlobal(QPoint(window->width() - dialog->width() - 40, 160)));
  app::Viewer& viewer = *window->context().viewer();
  const double rayTraced = meanGrey(viewer.grabImage());
  dialog->quality->setCurrentIndex(1);
  // Enough samples for the picture to carry the scene's light, unless it gave
  // up before: counted in frames, since a busy machine draws fewer per second.
  const bool settled =
      QTest::qWaitFor([&] { return viewer.renderMode == 1 || viewer.pathTracingFrames >= 8; }, 60000);
  std::printf("Pfadverfolgung: %s nach %d Bildern\n", settled ? "fertig" : "Zeit um",
              viewer.pathTracingFrames);
  const QImage shown = viewer.grabImage();
  EXPECT_FALSE(app::isBlackPicture(shown));
  // The same scene under the same sun: about as bright as the ray-traced
  // picture, not the dark ground with specks of a path tracer that drops the
  // sun's light or shows its first sample only.
  EXPECT_GT(meanGrey(shown), 0.6 * rayTraced) << rayTraced;
  QImage screen = grabWidgetImage(window.get());
  QPainter painter(&screen);
  painter.drawPixmap(window->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
  painter.end();
  EXPECT_TRUE(screen.save(screenshotPath(QStringLiteral("render-pathtrace.png"))));
  if (viewer.pathTracingUnavailable) {
    EXPECT_EQ(viewer.renderMode, 1);
    EXPECT_EQ(dialog->quality->currentIndex(), 0);
    EXPECT_TRUE(
        dialog->findChild<QLabel*>(QStringLiteral("WarnText"))
            ->text()
            .startsWith(QStringLiteral("Pfadverfolgung ist mit der Grafik dieses Rechners nicht möglich")));
    // A dialog opened later knows it from the start.
    dialog->reject();
    dialog = openDialog(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("WarnText")), nullptr);
  }
  dialog->imageSize->setCurrentIndex(3);
  const TempDir dir;
  {
    FileDialogAnswers answer(dir.file(QStringLiteral("bild.png")));
    dialog->saveImage();
  }
  EXPECT_FALSE(app::isBlackPicture(QImage(dir.file(QStringLiteral("bild.png")))));
  dialog->reject();
}

// Where the dialog goes, in screen pixels: a 560 × 330 dialog beside a
// window with room on either side, else in the window's corner that covers
// least of the model (over the browser and the ribbon, whose strips the view
// leaves), never outside the screen.
TEST(RenderDialogPlacement, BesideTheWindowElseOffTheModel) {
  const QSize dialog(560, 330);
  const QRect screen(0, 0, 1920, 1080);
  struct Case {
    const char* name;
    QRect window, view, model, expected;
  };
  const Case cases[] = {
      {"room at the right", QRect(100, 100, 1000, 700), QRect(350, 270, 750, 500), QRect(500, 300, 300, 300),
       QRect(1108, 270, 560, 330)},
      {"room only at the left", QRect(900, 100, 1000, 700), QRect(1150, 270, 750, 500),
       QRect(1300, 300, 300, 300), QRect(332, 270, 560, 330)},
      {"no room beside, model at the right", QRect(0, 0, 1920, 1080), QRect(240, 170, 1680, 840),
       QRect(1300, 200, 500, 700), QRect(0, 0, 560, 330)},
      {"no room beside, model at the top left", QRect(0, 0, 1920, 1080), QRect(240, 170, 1680, 840),
       QRect(300, 180, 600, 300), QRect(0, 750, 560, 330)},
      {"window reaching past the screen", QRect(-50, 900, 1000, 700), QRect(200, 1070, 750, 500),
       QRect(300, 1075, 300, 5), QRect(958, 750, 560, 330)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect place(app::placeBesideModel(dialog, screen, c.window, c.view, c.model), dialog);
    EXPECT_EQ(place, c.expected);
    EXPECT_TRUE(screen.contains(place));
  }
  // The model filling the view: the corner over the browser (240 px) and the
  // ribbon (170 px) covers only 320 × 160 of it.
  const QRect view(240, 170, 1680, 840);
  const QRect place(app::placeBesideModel(dialog, screen, screen, view, view.adjusted(12, 12, -12, -12)),
                    dialog);
  EXPECT_LE(place.intersected(view).width() * place.intersected(view).height(), 320 * 160);
}

// Opened from the window: beside it where the screen has room, else where it
// hides none of a model that leaves room; the view stays whole for the picture.
TEST(RenderDialog, OpensWhereItHidesNoneOfTheModel) {
  auto window = shownWindow();
  commitBox(*window->context().document());
  window->context().scene()->flush();
  app::Viewer* viewer = window->context().viewer();
  const QRect screen = window->screen()->availableGeometry();
  if (screen.width() < 1600 || screen.height() < 900) GTEST_SKIP() << "screen too small";
  struct Case {
    const char* name;
    QRect frame;
    double zoom;
    bool besideTheView;
  };
  for (const Case& c : {Case{"room beside", QRect(screen.topLeft(), QSize(1000, 700)), 1, true},
                        Case{"whole screen", screen, 0.3, false}}) {
    SCOPED_TRACE(c.name);
    window->setGeometry(c.frame);
    QTRY_VERIFY_WITH_TIMEOUT(window->geometry() == c.frame, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->width() > c.frame.width() / 2, 5000);
    viewer->fitAll(false);
    viewer->zoomBy(c.zoom);
    const QRect model = app::modelOnScreen(*viewer);
    ASSERT_FALSE(model.isEmpty());
    window->context().commands().action(QStringLiteral("render"))->trigger();
    RenderDialog* dialog = openDialogs(*window).last();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
    const QRect place = dialog->frameGeometry();
    EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y();
    EXPECT_FALSE(place.intersects(model)) << "over the model";
    if (c.besideTheView)
      EXPECT_FALSE(place.intersects(QRect(viewer->mapToGlobal(QPoint(0, 0)), viewer->size())));
    if (c.besideTheView) {
      // The screen as a new user sees it: the window and the dialog beside it.
      QImage image(screen.size(), QImage::Format_RGB32);
      image.fill(Qt::black);
      QPainter painter(&image);
      painter.drawImage(window->geometry().topLeft() - screen.topLeft(), grabWidgetImage(window.get()));
      painter.drawPixmap(place.topLeft() - screen.topLeft(), dialog->grab());
      painter.end();
      EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("render-dialog-beside.png"))));
    }
    dialog->reject();
  }
}

TEST(RenderDialogScreens, DialogOverTheRayTracedView) {
  auto window = shownWindow();
  window->resize(1100, 760);
  commitBox(*window->context().document());
  window->context().viewer()->fitAll(false);
  RenderDialog* dialog = openDialog(*window);
  ASSERT_NE(dialog, nullptr);
  dialog->move(window->mapToGlobal(QPoint(window->width() - dialog->width() - 40, 160)));
  QTest::qWait(600);
  QImage image = grabWidgetImage(window.get());
  QPainter painter(&image);
  painter.drawPixmap(window->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
  painter.end();
  EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("render-dialog.png"))));
  dialog->reject();
}

}  // namespace
}  // namespace tvk::test
