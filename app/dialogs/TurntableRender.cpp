#include "app/dialogs/TurntableRender.h"

#include "app/shell/WindowContext.h"
#include "app/view/AnimatedGif.h"
#include "app/view/ImageFile.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <Bnd_Box.hxx>
#include <Graphic3d_Camera.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace tvk::app {

namespace {

constexpr int kGifFps = 20;
constexpr int kVideoFps = 30;
constexpr int kStartMs = 30000;
constexpr int kFinishMs = 600000;
constexpr int kMinSeconds = 2;
constexpr int kMaxSeconds = 30;
constexpr int kMaxWidth = 3840;
constexpr int kMaxHeight = 2160;

enum class Output { Gif, Mp4, Frames };

Output outputOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("gif")) return Output::Gif;
  if (suffix == QLatin1String("mp4")) return Output::Mp4;
  return Output::Frames;
}

QString frameName(int i) {
  return QStringLiteral("bild_%1.png").arg(i, 4, 10, QLatin1Char('0'));
}

// The view, its render mode with the switches in force, and the camera, as
// they were before the render.
struct BorrowedView {
  Viewer* viewer;
  Scene* scene;
  Handle(Graphic3d_Camera) camera;
  int mode;
  bool shadows, reflections;

  BorrowedView(Viewer* v, Scene* s) : viewer(v), scene(s), camera(new Graphic3d_Camera) {
    camera->Copy(viewer->view->Camera());
    mode = viewer->renderMode;
    const Graphic3d_RenderingParams& params = viewer->view->RenderingParams();
    shadows = params.IsShadowEnabled;
    reflections = params.IsReflectionEnabled;
  }

  // Body edges exist only in mode 0, so the scene follows every switch.
  void switchMode(int m, bool withShadows, bool withReflections) const {
    viewer->setRenderMode(m, withShadows, withReflections);
    // The turntable grabs its frames at once.
    scene->markDirty(SceneLayer::Colours);
    scene->flush();
  }

  void giveBack() const {
    viewer->view->Camera()->Copy(camera);
    switchMode(mode, shadows, reflections);
    viewer->requestRedraw();
  }
};

// The centre of everything displayed apart from auxiliary objects, or the
// origin for an empty scene.
gp_Pnt turnCentre(const Viewer& viewer) {
  const Bnd_Box box = viewer.view->View()->MinMaxValues(false);
  if (box.IsVoid()) return gp::Origin();
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  return gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
}

QString runFfmpeg(const QString& framesDir, const QString& outputPath) {
  QProcess ffmpeg;
  // The output path is absolute, so that a name beginning with "-" is never
  // read as an option.
  const QStringList arguments = {QStringLiteral("-y"),
                                 QStringLiteral("-loglevel"),
                                 QStringLiteral("error"),
                                 QStringLiteral("-framerate"),
                                 QString::number(kVideoFps),
                                 QStringLiteral("-i"),
                                 QDir(framesDir).filePath(QStringLiteral("bild_%04d.png")),
                                 QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"),
                                 QStringLiteral("-pix_fmt"),
                                 QStringLiteral("yuv420p"),
                                 QStringLiteral("-crf"),
                                 QStringLiteral("20"),
                                 QFileInfo(outputPath).absoluteFilePath()};
  ffmpeg.start(QStringLiteral("ffmpeg"), arguments, QIODevice::ReadWrite);
  if (!ffmpeg.waitForStarted(kStartMs))
    return QStringLiteral("ffmpeg nicht gefunden (sudo apt install ffmpeg)");
  // Nothing is typed into it; end of input keeps it from waiting for keys.
  ffmpeg.closeWriteChannel();
  const bool finished = ffmpeg.waitForFinished(kFinishMs);
  if (!finished) {
    ffmpeg.kill();
    ffmpeg.waitForFinished();
  }
  if (!finished || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
    return QStringLiteral("ffmpeg: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError()).trimmed();
  return {};
}

}  // namespace

QString renderTurntable(WindowContext* context, const QString& path, QSize size, int seconds, bool raytraced,
                        const std::function<void(int done, int total)>& progress,
                        const std::function<bool()>& cancelled) {
  const QString framesFailed = QStringLiteral("Bilder konnten nicht gespeichert werden");
  if (seconds < kMinSeconds || seconds > kMaxSeconds)
    return QStringLiteral("Die Dauer muss zwischen %1 und %2 s liegen").arg(kMinSeconds).arg(kMaxSeconds);
  if (size.width() < 1 || size.height() < 1 || size.width() > kMaxWidth || size.height() > kMaxHeight)
    return QStringLiteral("Die Bildgröße darf höchstens %1 × %2 Pixel betragen")
        .arg(kMaxWidth)
        .arg(kMaxHeight);
  const Output output = outputOf(path);
  const int fps = output == Output::Gif ? kGifFps : kVideoFps;
  const int count = seconds * fps;

  // Frames of GIF and MP4 wait in a scratch folder, so that long animations
  // never have to fit into memory.
  QTemporaryDir scratch;
  const QString framesDir = output == Output::Frames ? path : scratch.path();
  const bool folderIsNew = !QFileInfo::exists(framesDir);
  if (!scratch.isValid() || !QDir().mkpath(framesDir)) return framesFailed;

  Viewer* viewer = context->viewer();
  context->scene()->clearSelection();
  const BorrowedView borrowed(viewer, context->scene());
  if (raytraced) borrowed.switchMode(1, true, false);
  const gp_Ax1 axis(turnCentre(*viewer), gp::DZ());

  bool saved = true;
  int written = 0;
  bool stopped = false;
  for (int i = 0; i < count && saved && !stopped; ++i) {
    viewer->view->Camera()->Copy(borrowed.camera);
    gp_Trsf turn;
    turn.SetRotation(axis, 2 * M_PI * i / count);
    viewer->view->Camera()->Transform(turn);
    const QImage frame = viewer->renderImage(size.width(), size.height());
    saved = writeImageFile(frame, QDir(framesDir).filePath(frameName(i)));
    if (saved) ++written;
    if (progress) progress(i + 1, count);
    stopped = cancelled && cancelled();
  }
  borrowed.giveBack();
  if (stopped) {
    // A folder of frames is the output itself: a cancelled one is taken back.
    if (output == Output::Frames) {
      for (int i = 0; i < written; ++i) QFile::remove(QDir(framesDir).filePath(frameName(i)));
      if (folderIsNew) QDir().rmdir(framesDir);
    }
    return QStringLiteral("Abgebrochen");
  }
  if (!saved) return framesFailed;

  switch (output) {
    case Output::Gif: {
      const auto frameAt = [&](int i) { return QImage(QDir(framesDir).filePath(frameName(i)), "PNG"); };
      if (!writeAnimatedGif(path, count, frameAt, kGifFps))
        return QStringLiteral("GIF konnte nicht geschrieben werden");
      return {};
    }
    case Output::Mp4:
      return runFfmpeg(framesDir, path);
    case Output::Frames:
      return {};
  }
  return {};
}

}  // namespace tvk::app
