#include "app/dialogs/TurntableRender.h"

#include "app/shell/WindowContext.h"
#include "app/view/AnimatedGif.h"
#include "app/view/ImageFile.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/AtomicFile.h"
#include "io/OwnedTemporary.h"
#include "io/ProgramEnvironment.h"
#include "io/WriteFailure.h"

#include <Bnd_Box.hxx>
#include <Graphic3d_Camera.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <memory>

#if defined(Q_OS_LINUX)
#include <csignal>

#include <sys/prctl.h>
#endif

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

QString videoFailed(const QString& cause) {
  return QStringLiteral("Video konnte nicht geschrieben werden: ") + cause;
}

// Ends ffmpeg with this process, so that a run that is killed leaves no
// encoder writing on behind it.
void endWithParent(QProcess& process) {
#if defined(Q_OS_LINUX)
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
  Q_UNUSED(process);
#endif
}

// Runs one of ffmpeg's programs to its end; the error text is empty on a
// normal exit with status 0.
QString runTool(QProcess& tool, const QString& program, const QStringList& arguments, QByteArray* output) {
  endWithParent(tool);
  // The frame rate handed over and the duration read back are numbers.
  tool.setProcessEnvironment(io::programEnvironment());
  tool.start(program, arguments, QIODevice::ReadWrite);
  if (!tool.waitForStarted(kStartMs))
    return program + QStringLiteral(" nicht gefunden (sudo apt install ffmpeg)");
  // Nothing is typed into it; end of input keeps it from waiting for keys.
  tool.closeWriteChannel();
  const bool finished = tool.waitForFinished(kFinishMs);
  if (!finished) {
    tool.kill();
    tool.waitForFinished();
  }
  if (output) *output = tool.readAllStandardOutput();
  if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return program + QStringLiteral(": ") + QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
  return {};
}

QString runFfmpeg(const QString& framesDir, const QString& outputPath) {
  QProcess ffmpeg;
  // The path is absolute, so that a name beginning with "-" is never read as
  // an option; the container is named, as the temporary's name does not.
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
                                 QStringLiteral("-f"),
                                 QStringLiteral("mp4"),
                                 QFileInfo(outputPath).absoluteFilePath()};
  return runTool(ffmpeg, QStringLiteral("ffmpeg"), arguments, nullptr);
}

// An MP4 whose top-level boxes run exactly to the end of the file and that
// holds both the movie's description ("moov") and its data ("mdat"); a file
// cut short, or one whose encoder never wrote the description, is not.
bool mp4Complete(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 end = file.size();
  bool moov = false, mdat = false;
  qint64 at = 0;
  while (at < end) {
    if (!file.seek(at)) return false;
    const QByteArray head = file.read(16);
    if (head.size() < 8) return false;
    const auto word = [&head](int i) {
      quint64 v = 0;
      for (int k = 0; k < 4; ++k) v = (v << 8) | quint8(head[i + k]);
      return v;
    };
    quint64 size = word(0);
    const QByteArray type = head.mid(4, 4);
    if (size == 1) {
      if (head.size() < 16) return false;
      size = (word(8) << 32) | word(12);
    } else if (size == 0) {
      size = quint64(end - at);
    }
    if (size < 8 || size > quint64(end - at)) return false;
    moov = moov || type == "moov";
    mdat = mdat || type == "mdat";
    at += qint64(size);
  }
  return moov && mdat;
}

// Empty when the video is whole: its container complete and, where ffprobe
// is at hand, its length readable and the one rendered. ffmpeg may end with
// status 0 after it failed to finish the file (a full disk).
QString videoDefect(const QString& path, double seconds) {
  if (!mp4Complete(path)) return QStringLiteral("die Videodatei ist unvollständig");
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) return {};
  QProcess ffprobe;
  QByteArray output;
  const QString failed =
      runTool(ffprobe, QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
               QFileInfo(path).absoluteFilePath()},
              &output);
  if (!failed.isEmpty()) return failed;
  bool read = false;
  const double duration = output.trimmed().toDouble(&read);
  if (!read || std::abs(duration - seconds) > 1.0 / kVideoFps + 1e-6)
    return QStringLiteral("die Videodatei ist unvollständig (%1 s statt %2 s)")
        .arg(QString::fromLatin1(output.trimmed()))
        .arg(seconds);
  return {};
}

// ffmpeg writes a temporary beside the target, which replaces the target only
// once the video is known to be whole; an earlier video stays otherwise.
QString writeVideo(const QString& framesDir, const QString& path, int seconds) {
  io::AtomicFile file(path);
  QString cause;
  if (!file.open(&cause)) return videoFailed(cause);
  QString failure = runFfmpeg(framesDir, file.temporaryPath());
  if (failure.isEmpty()) failure = videoDefect(file.temporaryPath(), seconds);
  if (!failure.isEmpty()) {
    // The disk's own cause says more than ffmpeg's words.
    const QString diskCause = io::writeFailureCause(0, path, QFileInfo(file.temporaryPath()).size());
    return diskCause.isEmpty() ? failure : videoFailed(diskCause);
  }
  if (!file.commit(&cause)) return videoFailed(cause);
  return {};
}

}  // namespace

QString renderTurntable(WindowContext* context, const QString& path, QSize size, int seconds, bool raytraced,
                        const std::function<void(int done, int total)>& progress,
                        const std::function<bool()>& cancelled) {
  const auto framesFailedBecause = [](const QString& cause) {
    const QString framesFailed = QStringLiteral("Bilder konnten nicht gespeichert werden");
    return cause.isEmpty() ? framesFailed : framesFailed + QStringLiteral(": ") + cause;
  };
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
  // They go with the run, also when a signal ends it; a killed run's are
  // cleared away by a later one.
  std::unique_ptr<io::OwnedTemporary> scratch;
  if (output != Output::Frames) {
    int error = 0;
    scratch = io::OwnedTemporary::create(io::OwnedTemporary::Kind::Folder, QDir::tempPath(),
                                         QStringLiteral("drehteller"), &error);
    if (!scratch)
      return framesFailedBecause(
          io::writeFailureCause(error, QDir(QDir::tempPath()).filePath(frameName(0)), 0));
  }
  const QString framesDir = output == Output::Frames ? path : scratch->path();
  const bool folderIsNew = !QFileInfo::exists(framesDir);
  errno = 0;
  if (!QDir().mkpath(framesDir))
    return framesFailedBecause(io::writeFailureCause(errno, QDir(framesDir).filePath(frameName(0)), 0));

  Viewer* viewer = context->viewer();
  context->scene()->clearSelection();
  const BorrowedView borrowed(viewer, context->scene());
  if (raytraced) borrowed.switchMode(1, true, false);
  const gp_Ax1 axis(turnCentre(*viewer), gp::DZ());

  bool saved = true;
  QString cause;
  int written = 0;
  bool stopped = false;
  for (int i = 0; i < count && saved && !stopped; ++i) {
    viewer->view->Camera()->Copy(borrowed.camera);
    gp_Trsf turn;
    turn.SetRotation(axis, 2 * M_PI * i / count);
    viewer->view->Camera()->Transform(turn);
    const QImage frame = viewer->renderImage(size.width(), size.height());
    saved = writeImageFile(frame, QDir(framesDir).filePath(frameName(i)), &cause);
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
  if (!saved) return framesFailedBecause(cause);

  switch (output) {
    case Output::Gif: {
      const auto frameAt = [&](int i) { return QImage(QDir(framesDir).filePath(frameName(i)), "PNG"); };
      if (!writeAnimatedGif(path, count, frameAt, kGifFps, &cause))
        return QStringLiteral("GIF konnte nicht geschrieben werden") +
               (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause);
      return {};
    }
    case Output::Mp4:
      return writeVideo(framesDir, path, seconds);
    case Output::Frames:
      return {};
  }
  return {};
}

}  // namespace tvk::app
