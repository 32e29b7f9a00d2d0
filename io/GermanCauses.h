// German words for the causes that the parsers and the geometry kernel
// report in English, so that no English phrase reaches a German message.
#pragma once

#include <QJsonParseError>
#include <QString>

namespace tvk::io {

// What is wrong with a JSON text, as "Datei beschädigt: …" continues.
QString germanJsonError(QJsonParseError::ParseError error);

// The cause of a kernel failure: German words for the failures a user can
// meet (by their message, else by their type); the kernel's own text where
// nothing better is known; the type's name where it gives none.
QString germanKernelCause(const char* typeName, const char* message);

}  // namespace tvk::io
