// A look at an OBJ file before the kernel's reader takes it. That reader
// reads a number as far as it looks like one ("10,5" as 10) and goes on with
// the rest of the line, and it corrupts its memory on faces of very many
// corners.
#pragma once

#include <QString>

namespace tvk::io {

// The most corners of a face the kernel's reader triangulates; beyond it
// writes past its tables. Sound files split larger outlines long before.
constexpr int kMaxObjCorners = 1024;

// Why the kernel's reader must not take the file; empty when it may. Refused
// are coordinates, normals and texture coordinates that are no number whole
// or lie beyond what the reader's single precision holds, face corners that
// are no vertex references ("1", "1/2", "1//3", "1/2/3", negative counting
// back), faces of more than kMaxObjCorners corners and lines longer than any
// sound file writes; and in the material files it names, colours and factors
// that start like a number but are none whole.
QString objRefusal(const QString& path);

}  // namespace tvk::io
