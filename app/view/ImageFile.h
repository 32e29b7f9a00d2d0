// Pictures written as whole files.
#pragma once

#include <QString>

class QImage;

namespace tvk::app {

// Encodes the image in the format its file name's suffix names, then writes
// it atomically: an unknown format, a folder that cannot be written or a full
// disk give false and leave an existing file as it was, and error (when
// given) tells why in German.
bool writeImageFile(const QImage& image, const QString& path, QString* error = nullptr);

}  // namespace tvk::app
