// The picture of a sketch's reference image: read from a file or from the
// Base64 text stored with the sketch feature, and written back as that text.
// Files and stored texts both come from outside, so every read asks the
// reader for the size first, decodes a large picture scaled down to the
// stored size and keeps the decoder's allocation bounded.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace tvk::app {

// Longer side of a stored picture, in pixels.
inline constexpr int kReferenceImageMaxSide = 2048;
inline constexpr int kReferenceImageJpegQuality = 88;
// What the decoder may allocate for one picture.
inline constexpr int kReferenceImageAllocationMb = 512;

// The picture upright (the orientation stored in the file applied), fitted
// within 2048 × 2048 pixels; a null image when it cannot be sized or decoded
// within the bounds, and then, for a picture beyond the decoder's bound,
// *error says so ("Bild zu groß: …").
QImage readReferenceImage(QIODevice& device, QString* error = nullptr);
QImage readReferenceImageFile(const QString& path, QString* error = nullptr);

// 24-bit colour JPEG of quality 88, as standard Base64 with padding.
QString encodeReferenceImage(const QImage& image);
// A null image for text that is no Base64 or no readable picture.
QImage decodeReferenceImage(const QString& data);

// What tells one stored picture from another without reading all of it: the
// first 64 characters (Latin-1) and the decimal length of the whole text.
QByteArray referenceImageKey(const QString& data);

}  // namespace tvk::app
