// Turntable videos: the camera makes one full turn about the vertical axis
// through the centre of the displayed model, rendered by the main window's 3D
// view and written as an animated GIF, an H.264 MP4 through ffmpeg, or PNG
// frames in a folder.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

namespace tvk::app {

class MainWindow;

// The lower-cased suffix decides: "gif" a GIF file, "mp4" an MP4 file,
// anything else a folder of frames "bild_0000.png" … at that path. GIFs run
// at 20 frames per second, the others at 30. Camera and render mode are given
// back before the output is written. Returns an empty text on success, else
// the German reason. progress (may be empty) hears (done, total) after each
// frame and may process events.
QString renderTurntable(MainWindow* window, const QString& path, QSize size, int seconds, bool raytraced,
                        const std::function<void(int done, int total)>& progress);

}  // namespace tvk::app
