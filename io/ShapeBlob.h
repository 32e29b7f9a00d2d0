// Shapes as printable text, the way bodies are kept inside JSON (the part file,
// the clipboard, embedded assembly components).
#pragma once

#include <QString>

class TopoDS_Shape;

namespace tvk::io {

// Binary B-rep with triangulations, zlib-compressed in Qt's layout, Base64.
QString shapeToBlob(const TopoDS_Shape& shape);

// The shape back. Text that does not decode to a compressed block, or whose
// block is oversized for what it holds, gives a null shape; a block whose B-rep
// content is damaged throws the kernel's Standard_Failure. unpacked, when
// given, tells whether the block decoded, so a null shape can be told apart
// from text that is no blob at all.
TopoDS_Shape shapeFromBlob(const QString& text, bool* unpacked = nullptr);

}  // namespace tvk::io
