// Texts of STEP files in the form the standard asks: the kernel's writer puts
// names in as UTF-8 bytes, which other readers take as Latin-1 or reject; the
// exchange structure carries characters beyond ASCII as \X2\…\X0\ (UTF-16
// code units) or \X4\…\X0\ directives inside its strings.
#pragma once

#include <QByteArray>
#include <QString>

namespace tvk::io {

// One line of a STEP file with the non-ASCII characters of its strings
// written as directives. inString carries whether a string runs on from the
// line before and is updated for the next. Bytes outside strings and
// characters that are not valid UTF-8 stay as they are.
QByteArray escapeStepLine(const QByteArray& line, bool& inString);

// Rewrites the file so that it holds ASCII only where its strings had other
// characters; false when it cannot be read or written. A file that holds
// ASCII only is left untouched.
bool escapeStepFile(const QString& path);

// Why a text format's file (STEP, IGES) cannot be read as text: its first
// bytes are those of UTF-16 or UTF-32 (a byte order mark, or a zero byte in
// every second or fourth place), which the kernel's readers, taking ASCII
// bytes, find no entry in. Empty for any other file.
QString wideTextFault(const QString& path, const char* format);

}  // namespace tvk::io
