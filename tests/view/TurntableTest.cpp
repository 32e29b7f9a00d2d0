// Turntable videos rendered by the 3D view: the three outputs, the borrowed
// camera and render mode, the turn axis, ffmpeg's command line and failures,
// and the dialog's start with its file dialogs, toast and progress bar.
#include "app/dialogs/TurntableDialog.h"
#include "app/dialogs/TurntableRender.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/theme/Theme.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "tests/support/FakeProgram.h"
#include "tests/support/GifFile.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/view/ViewerFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::renderTurntable;

// Small frames: every check here holds at any size, and ray tracing and GIF
// encoding cost by the pixel.
const QSize kFrame(80, 60);

class Turntable : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    viewer().grabImage();
    ASSERT_TRUE(viewer().firstFrameDone);
  }
  void TearDown() override { app::platform::setFileDialogOverride({}); }

  app::Viewer& viewer() { return *window.context().viewer(); }

  // A box seen from the usual isometric corner.
  void showBox(const gp_Pnt& corner = gp::Origin(), double size = 10) {
    addBox(viewer(), size, corner);
    viewer().setStandardView(V3d_XposYnegZpos, false);
    viewer().fitAll(false);
  }

  QString render(const QString& path, int seconds, bool raytraced = false,
                 std::vector<std::pair<int, int>>* calls = nullptr) {
    return renderTurntable(&window.context(), path, kFrame, seconds, raytraced, [&](int done, int total) {
      if (calls) calls->emplace_back(done, total);
    });
  }

  app::MainWindow window;
  TempDir dir;
};

QStringList frameNames(int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QStringLiteral("bild_%1.png").arg(i, 4, 10, QLatin1Char('0'));
  return names;
}

std::vector<std::pair<int, int>> progressOf(int total) {
  std::vector<std::pair<int, int>> calls;
  for (int i = 1; i <= total; ++i) calls.emplace_back(i, total);
  return calls;
}

TEST_F(Turntable, OutputKindFollowsTheSuffix) {
  showBox();
  const struct {
    const char* name;
    int seconds;
    bool gif;
  } cases[] = {{"dreh.GIF", 3, true}, {"neu/bilder", 2, false}, {"film.webm", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.file(QString::fromUtf8(c.name));
    std::vector<std::pair<int, int>> calls;
    ASSERT_EQ(render(path, c.seconds, false, &calls), QString());
    const int frames = c.gif ? 20 * c.seconds : 30 * c.seconds;
    EXPECT_EQ(calls, progressOf(frames));
    if (c.gif) {
      const GifFile gif = readGif(readAll(path));
      ASSERT_EQ(gif.error, QString());
      EXPECT_EQ(gif.width, kFrame.width());
      EXPECT_EQ(gif.height, kFrame.height());
      ASSERT_EQ(int(gif.images.size()), frames);
      for (const GifImage& image : gif.images) ASSERT_EQ(image.delay, 5);
      continue;
    }
    ASSERT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(path).entryList(QDir::Files, QDir::Name), frameNames(frames));
    EXPECT_EQ(QImage(QDir(path).filePath(QStringLiteral("bild_0059.png"))).size(), kFrame);
  }
}

// The first frame shows the view as it was; the camera, the render mode and
// its shadow and reflection switches come back, and the scene follows every
// switch of the mode (body edges exist only in mode 0).
TEST_F(Turntable, CameraAndRenderModeAreGivenBack) {
  showBox();
  const QJsonObject camera = viewer().cameraToJson();
  const QImage before =
      viewer().renderImage(kFrame.width(), kFrame.height()).convertToFormat(QImage::Format_RGB32);
  const struct {
    int mode;
    bool shadows, reflections, raytraced;
    std::vector<int> modesAtRebuild;
  } cases[] = {{0, true, false, false, {0}}, {0, true, false, true, {1, 0}}, {2, false, true, true, {1, 2}}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    viewer().setRenderMode(c.mode, c.shadows, c.reflections);
    std::vector<int> modesAtRebuild;
    const auto connection = QObject::connect(window.context().scene(), &app::Scene::rebuilt,
                                             [&] { modesAtRebuild.push_back(viewer().renderMode); });
    const QString path = dir.file(QStringLiteral("bilder%1").arg(n++));
    ASSERT_EQ(render(path, 2, c.raytraced), QString());
    QObject::disconnect(connection);
    EXPECT_EQ(modesAtRebuild, c.modesAtRebuild);
    EXPECT_EQ(viewer().cameraToJson(), camera);
    EXPECT_EQ(viewer().renderMode, c.mode);
    const Graphic3d_RenderingParams& params = viewer().view->RenderingParams();
    EXPECT_EQ(params.IsShadowEnabled, c.shadows);
    EXPECT_EQ(params.IsReflectionEnabled, c.reflections);
    EXPECT_EQ(params.Method, c.mode == 0 ? Graphic3d_RM_RASTERIZATION : Graphic3d_RM_RAYTRACING);
    EXPECT_EQ(params.IsGlobalIlluminationEnabled, c.mode == 2);
    if (!c.raytraced) {
      EXPECT_EQ(
          QImage(QDir(path).filePath(QStringLiteral("bild_0000.png"))).convertToFormat(QImage::Format_RGB32),
          before);
    }
  }
}

// A selected body shows its highlight in the view, never in the frames.
TEST_F(Turntable, FramesShowNoSelectionHighlight) {
  const Handle(AIS_Shape) box = addBox(viewer(), 10);
  viewer().setStandardView(V3d_XposYnegZpos, false);
  viewer().fitAll(false);
  const QImage plain =
      viewer().renderImage(kFrame.width(), kFrame.height()).convertToFormat(QImage::Format_RGB32);
  viewer().context->SetSelected(box, false);
  ASSERT_EQ(viewer().context->NbSelected(), 1);
  ASSERT_NE(viewer().renderImage(kFrame.width(), kFrame.height()).convertToFormat(QImage::Format_RGB32),
            plain)
      << "the highlight shows in the view";
  const QString path = dir.file(QStringLiteral("ausgewählt"));
  ASSERT_EQ(render(path, 2), QString());
  EXPECT_EQ(
      QImage(QDir(path).filePath(QStringLiteral("bild_0000.png"))).convertToFormat(QImage::Format_RGB32),
      plain);
}

// Frame i shows the camera turned by i / N of a full turn, right-handed about
// +Z, through the centre of what is shown or through the origin.
TEST_F(Turntable, TurnsAboutTheVerticalThroughTheCentre) {
  const struct {
    bool box;
    gp_Pnt centre;
  } scenes[] = {{false, gp::Origin()}, {true, gp_Pnt(15, 25, 35)}};
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.box);
    if (scene.box) showBox(gp_Pnt(10, 20, 30), 10);
    const gp_Pnt eye = viewer().view->Camera()->Eye();
    const gp_Pnt centre = viewer().view->Camera()->Center();
    int checked = 0;
    const QString error =
        renderTurntable(&window.context(), dir.file(QStringLiteral("achse%1").arg(scene.box)), QSize(64, 48),
                        2, false, [&](int done, int total) {
                          gp_Trsf turn;
                          turn.SetRotation(gp_Ax1(scene.centre, gp::DZ()), 2 * M_PI * (done - 1) / total);
                          const Handle(Graphic3d_Camera)& now = viewer().view->Camera();
                          EXPECT_LT(now->Eye().Distance(eye.Transformed(turn)), 1e-6) << done;
                          EXPECT_LT(now->Center().Distance(centre.Transformed(turn)), 1e-6) << done;
                          ++checked;
                        });
    EXPECT_EQ(error, QString());
    EXPECT_EQ(checked, 60);
  }
}

// The encoder writes a temporary file beside the target, by an absolute path;
// one that ends well but leaves no whole video behind replaces nothing.
TEST_F(Turntable, Mp4GoesThroughFfmpegWithAnAbsoluteOutputPath) {
  showBox();
  const QByteArray earlier = "ein früheres Video";
  dir.write(QStringLiteral("-teil.mp4"), earlier);
  FakeProgram ffmpeg(QStringLiteral("ffmpeg"), 0);
  const QString previous = QDir::currentPath();
  QDir::setCurrent(dir.path());
  const QString error = render(QStringLiteral("-teil.mp4"), 2);
  QDir::setCurrent(previous);
  EXPECT_EQ(error, QStringLiteral("die Videodatei ist unvollständig"));
  const QStringList args = ffmpeg.arguments();
  ASSERT_EQ(args.size(), 16);
  const QString pattern = args[6];
  EXPECT_TRUE(pattern.endsWith(QStringLiteral("/bild_%04d.png"))) << pattern.toStdString();
  const QFileInfo written(args[15]);
  EXPECT_TRUE(written.isAbsolute());
  EXPECT_EQ(written.absolutePath(), dir.path());
  // A hidden name of ours that still tells which file it becomes.
  EXPECT_TRUE(written.fileName().startsWith(QStringLiteral(".~tarvik-")) &&
              written.fileName().endsWith(QStringLiteral("-teil.mp4")))
      << args[15].toStdString();
  EXPECT_EQ(args, (QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-framerate"), QStringLiteral("30"), QStringLiteral("-i"),
                               pattern, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-crf"),
                               QStringLiteral("20"), QStringLiteral("-f"), QStringLiteral("mp4"), args[15]}));
  EXPECT_EQ(ffmpeg.listing(), frameNames(60));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(pattern).path())) << "the frames are cleared away";
  EXPECT_EQ(readAll(dir.file(QStringLiteral("-teil.mp4"))), earlier);
  EXPECT_FALSE(written.exists()) << "the temporary is cleared away";
}

TEST_F(Turntable, FailuresBecomeGermanMessages) {
  showBox();
  const QString camera = QJsonDocument(viewer().cameraToJson()).toJson();
  {
    FakeProgram ffmpeg(QStringLiteral("ffmpeg"), 1, "kaputt\n");
    EXPECT_EQ(render(dir.file(QStringLiteral("a.mp4")), 2), QStringLiteral("ffmpeg: kaputt"));
  }
  {
    TempDir empty;
    ScopedPath path(empty.path());
    EXPECT_EQ(render(dir.file(QStringLiteral("a.mp4")), 2),
              QStringLiteral("ffmpeg nicht gefunden (sudo apt install ffmpeg)"));
  }
  EXPECT_EQ(render(dir.file(QStringLiteral("fehlt/a.gif")), 2),
            QStringLiteral("GIF konnte nicht geschrieben werden: der Ordner „%1“ existiert nicht")
                .arg(QDir::toNativeSeparators(dir.file(QStringLiteral("fehlt")))));
  QString full;
  EXPECT_FALSE(withFullDisk([&] {
    full = render(dir.file(QStringLiteral("voll")), 2);
    return full.isEmpty();
  }));
  // The full disk is a file size limit here, and the line names it.
  EXPECT_EQ(full,
            QStringLiteral("Bilder konnten nicht gespeichert werden: die Datei überschreitet die erlaubte "
                           "Dateigröße"));
  const QString file = dir.write(QStringLiteral("datei"), "kein Ordner");
  EXPECT_EQ(render(file + QStringLiteral("/bilder"), 2),
            QStringLiteral("Bilder konnten nicht gespeichert werden: „%1“ ist eine Datei, kein Ordner")
                .arg(QDir::toNativeSeparators(file)));

  std::vector<std::pair<int, int>> calls;
  EXPECT_EQ(render(dir.file(QStringLiteral("lang.gif")), 31, false, &calls),
            QStringLiteral("Die Dauer muss zwischen 2 und 30 s liegen"));
  EXPECT_EQ(renderTurntable(&window.context(), dir.file(QStringLiteral("gross.gif")), QSize(8000, 6000), 2,
                            false, {}),
            QStringLiteral("Die Bildgröße darf höchstens 3840 × 2160 Pixel betragen"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(QString(QJsonDocument(viewer().cameraToJson()).toJson()), camera);
}

TEST_F(Turntable, RealFfmpegWritesTheVideo) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
      << "scripts/packages.txt installs ffmpeg";
  showBox();
  const QString path = dir.file(QStringLiteral("teil.mp4"));
  ASSERT_EQ(render(path, 2), QString());
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
               QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
               QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
               QStringLiteral("csv=p=0"), path});
  ASSERT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
            QStringLiteral("h264,%1,%2,60").arg(kFrame.width()).arg(kFrame.height()));
}

// start(): what the file dialogs are asked, where "lastDir" points after them,
// and how the outcome shows.
class TurntableStart : public Turntable {
 protected:
  void SetUp() override {
    Turntable::SetUp();
    showBox();
    QSettings().setValue(QStringLiteral("lastDir"), dir.path());
    window.context().document()->document().name = QStringLiteral("teil");
    dialog.findChild<QSpinBox*>()->setValue(2);
    offerSmallFrames(dialog);
  }

  // The dialog's sizes start at 640 × 480; a smaller one, chosen, keeps the
  // renders of these tests cheap.
  static void offerSmallFrames(app::TurntableDialog& target) {
    for (QComboBox* box : target.findChildren<QComboBox*>()) {
      if (box->itemData(0).typeId() != QMetaType::QSize) continue;
      box->addItem(QStringLiteral("klein"), kFrame);
      box->setCurrentIndex(box->count() - 1);
      return;
    }
    ADD_FAILURE() << "no size choice in the dialog";
  }

  // Answers the next file dialog with the path (empty: cancelled).
  void answer(const QString& path) {
    app::platform::setFileDialogOverride([this, path](const app::platform::FileDialogRequest& request) {
      requests.push_back(request);
      return path.isEmpty() ? QStringList{} : QStringList{path};
    });
  }
  void chooseFormat(const QString& data) {
    auto* format = dialog.findChild<QComboBox*>();
    format->setCurrentIndex(format->findData(data));
  }
  QString lastDir() const { return QSettings().value(QStringLiteral("lastDir")).toString(); }
  QProgressBar* progress() { return dialog.findChild<QProgressBar*>(); }

  app::TurntableDialog dialog{&window.context(), &window};
  std::vector<app::platform::FileDialogRequest> requests;
};

TEST_F(TurntableStart, LastDirIsTheFolderAroundTheChoice) {
  FakeProgram ffmpeg(QStringLiteral("ffmpeg"), 0);
  app::TurntableDialog withMp4(&window.context(), &window);
  withMp4.findChild<QSpinBox*>()->setValue(2);
  offerSmallFrames(withMp4);
  const struct {
    const char* format;
    const char* chosen;
    app::platform::FileDialogRequest::Kind kind;
    const char* caption;
    QString proposed;
    const char* filter;
  } cases[] = {
      {"mp4", "videos/teil.mp4", app::platform::FileDialogRequest::SaveFile, "Video speichern",
       dir.file(QStringLiteral("teil.mp4")), "MP4 (*.mp4)"},
      {"png", "videos/frames", app::platform::FileDialogRequest::Directory, "Ordner für die Bilder",
       dir.file(QStringLiteral("videos")), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    QDir(dir.path()).mkpath(QStringLiteral("videos"));
    requests.clear();
    auto* format = withMp4.findChild<QComboBox*>();
    format->setCurrentIndex(format->findData(QString::fromLatin1(c.format)));
    answer(dir.file(QString::fromUtf8(c.chosen)));
    withMp4.start();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, c.kind);
    EXPECT_EQ(requests[0].caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(requests[0].dir, c.proposed);
    EXPECT_EQ(requests[0].filter, QString::fromLatin1(c.filter));
    EXPECT_EQ(lastDir(), dir.file(QStringLiteral("videos")));
  }
}

TEST_F(TurntableStart, SuccessClosesWithAToast) {
  answer(dir.file(QStringLiteral("teil.gif")));
  // Between frames no second render can start; "Abbrechen" stays to stop this one.
  QList<bool> enabledDuringRender;
  QTimer::singleShot(0, &dialog, [&] {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      enabledDuringRender << button->isEnabled();
  });
  dialog.start();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].dir, dir.file(QStringLiteral("teil.gif")));
  EXPECT_EQ(requests[0].filter, QStringLiteral("GIF (*.gif)"));
  EXPECT_EQ(enabledDuringRender, (QList<bool>{true, false}));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(window.context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"))->text(),
            QStringLiteral("Video gespeichert: teil.gif"));
  EXPECT_TRUE(window.context().toast()->isVisible());
  EXPECT_EQ(readGif(readAll(dir.file(QStringLiteral("teil.gif")))).images.size(), 40u);
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) EXPECT_TRUE(button->isEnabled());
}

TEST_F(TurntableStart, FailureStaysInTheProgressBar) {
  dialog.show();
  answer(dir.file(QStringLiteral("fehlt/teil.gif")));
  dialog.start();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(progress()->text().startsWith(QStringLiteral("GIF konnte nicht geschrieben werden: ")))
      << progress()->text().toStdString();
  EXPECT_TRUE(progress()->text().contains(QStringLiteral("existiert nicht")))
      << progress()->text().toStdString();
  EXPECT_FALSE(window.context().toast()->isVisible());

  // A second try starts with the progress as a percentage again.
  answer(dir.file(QStringLiteral("teil.gif")));
  dialog.start();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(progress()->text(), QStringLiteral("100%"));
}

// "Abbrechen" or Escape half-way stops the render after the frame in hand:
// no video, no frames, no dialog left open, camera given back.
TEST_F(TurntableStart, CancelHalfWayLeavesNoFileAndClosesTheDialog) {
  const struct {
    const char* format;
    const char* chosen;
    bool escape;
  } cases[] = {{"gif", "teil.gif", false}, {"png", "bilder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    app::TurntableDialog cancelled(&window.context(), &window);
    offerSmallFrames(cancelled);
    cancelled.findChild<QSpinBox*>()->setValue(2);
    cancelled.show();
    auto* format = cancelled.findChild<QComboBox*>();
    format->setCurrentIndex(format->findData(QString::fromLatin1(c.format)));
    answer(dir.file(QString::fromLatin1(c.chosen)));
    const QJsonObject camera = viewer().cameraToJson();
    auto* bar = cancelled.findChild<QProgressBar*>();
    int stoppedAt = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, &cancelled, [&](int value) {
      if (stoppedAt != 0 || value < bar->maximum() / 2) return;
      stoppedAt = value;
      if (c.escape) {
        QTest::keyClick(&cancelled, Qt::Key_Escape);
        return;
      }
      for (QPushButton* button : cancelled.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Abbrechen")) button->click();
    });
    cancelled.start();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_EQ(bar->value(), stoppedAt) << "no frame after the one in hand";
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_FALSE(window.context().toast()->isVisible());
    EXPECT_EQ(viewer().cameraToJson(), camera);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
}

TEST_F(TurntableStart, CancelledChoiceDoesNothing) {
  dialog.show();
  chooseFormat(QStringLiteral("png"));
  answer({});
  dialog.start();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(progress()->value(), 0);
  EXPECT_EQ(lastDir(), dir.path());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Turntable, Screenshots) {
  app::Theme::instance().apply(*qApp);
  showBox();
  app::TurntableDialog dialog(&window.context(), &window);
  QImage picture;
  answerNextDialog([&](QDialog* shown) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
    picture = shown->grab().toImage();
    shown->reject();
  });
  dialog.exec();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 480 * picture.devicePixelRatio());
  EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("turntable.png"))));

  const QString frames = dir.file(QStringLiteral("bilder"));
  ASSERT_EQ(renderTurntable(&window.context(), frames, QSize(640, 480), 2, false, {}), QString());
  const QString target = screenshotPath(QStringLiteral("turntable-frame.png"));
  QFile::remove(target);
  ASSERT_TRUE(QFile::copy(QDir(frames).filePath(QStringLiteral("bild_0000.png")), target));
}

}  // namespace
}  // namespace tvk::test
