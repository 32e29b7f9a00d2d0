// Animated GIF files: equally sized frames as one endlessly looping GIF89a
// animation with one global palette of 256 colours.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace tvk::app {

// Every frame is encoded at the size of the first one; the delay between
// frames is 100 / fps hundredths of a second, at least 2. True only when the
// whole file was written; an empty list, a null frame or a first frame wider
// or taller than 65535 pixels give false and leave the file as it was. The
// file is replaced atomically, so a failed write keeps an older file; error
// (when given) then tells a failed write's cause (disk full, size limit).
bool writeAnimatedGif(const QString& path, const std::vector<QImage>& frames, int fps,
                      QString* error = nullptr);

// Frame number i (0 … count − 1) on request; a null image fails the write.
using GifFrameSource = std::function<QImage(int index)>;

// The same file from frames that are fetched one at a time, twice each (the
// palette is chosen from all of them before the first is coded), so that long
// animations need not fit into memory. Writes the same bytes as the list form.
bool writeAnimatedGif(const QString& path, int count, const GifFrameSource& frameAt, int fps,
                      QString* error = nullptr);

}  // namespace tvk::app
