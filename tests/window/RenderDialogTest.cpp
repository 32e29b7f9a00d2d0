// The render dialog over the main window: its rows, the view's render mode
// while it is open and after it closes, and the pictures it saves.
#include "app/dialogs/RenderDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/theme/Theme.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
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
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::MainWindow;
using app::RenderDialog;

QList<RenderDialog*> openDialogs(MainWindow& window) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return window.findChildren<RenderDialog*>();
}

RenderDialog* openDialog(MainWindow& window) {
  window.context().commands().action(QStringLiteral("render"))->trigger();
  const QList<RenderDialog*> dialogs = openDialogs(window);
  return dialogs.isEmpty() ? nullptr : dialogs.last();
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
  if (window.context().scene()->bodyObjects.empty()) return false;
  return window.context().scene()->bodyObjects.begin()->second->Attributes()->FaceBoundaryDraw();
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

TEST(RenderDialogScreens, DialogOverTheRayTracedView) {
  auto window = shownWindow();
  window->resize(1400, 860);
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
