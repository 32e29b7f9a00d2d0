// German words for the causes that the parsers, the geometry kernel and the
// system report in English (or in words of their own translation), so that no
// English phrase reaches a German message and each cause is worded once.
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

// The system's error number (errno, or the value of a std::error_code of the
// system category) as the cause of a failed file operation, in words that
// continue a message after its colon ("der Datenträger ist voll"). Empty for
// 0; a number without words of its own is named by its number, never by the
// system's English text.
QString germanSystemCause(int error);

// Why the file at path cannot be read: from the error number taken right
// after the failure where it says something specific, else from what lies at
// the path (nothing, a folder, a file without read permission). Never empty.
QString readFailureCause(const QString& path, int error = 0);

// What lies at the path when it is neither a regular file nor missing ("ein
// Gerät", "eine benannte Pipe", "ein Socket", "ein Ordner"), links followed;
// empty otherwise.
QString specialFileKind(const QString& path);
// Why such a path is not read ("„null“ ist keine gewöhnliche Datei, sondern ein
// Gerät"); empty for a regular file and for nothing at all.
QString notRegularFileCause(const QString& path);

}  // namespace tvk::io
