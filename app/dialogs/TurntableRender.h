// Turntable videos: the camera makes one full turn about the vertical axis
// through the centre of the displayed model, rendered by the main window's 3D
// view and written as an animated GIF, an H.264 MP4 through ffmpeg, or PNG
// frames in a folder.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

namespace tvk::app {

class WindowContext;

// The lower-cased suffix decides: "gif" a GIF file, "mp4" an MP4 file,
// anything else a folder of frames "bild_0000.png" … at that path. GIFs run
// at 20 frames per second, the others at 30. Camera and render mode are given
// back before the output is written. Returns an empty text on success, else
// the German reason. progress (may be empty) hears (done, total) after each
// frame and may process events; cancelled (may be empty) is asked after it,
// and a true answer ends the render with "Abgebrochen", writing no file and
// leaving none of its frames behind. The selection's highlight is cleared
// first, so that no frame shows it.
QString renderTurntable(WindowContext* context, const QString& path, QSize size, int seconds, bool raytraced,
                        const std::function<void(int done, int total)>& progress,
                        const std::function<bool()>& cancelled = {});

}  // namespace tvk::app
