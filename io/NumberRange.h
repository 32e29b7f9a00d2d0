// Checking the numbers of a text exchange file before the kernel reads them: a
// number whose exponent lies beyond what a double holds becomes infinite in
// the kernel's parser, and geometry built on it sends the transfer into loops
// that never end (a line through an infinite point, trimmed). A number that
// is none whole ("0x", "1.5.2") the kernel's parsers read in part or not at
// all, and go on with what they had: such a number is found here, too.
#pragma once

#include <QByteArray>
#include <QString>

namespace tvk::io {

// Whether every number with an exponent (E or D) in the parameters of a STEP
// file is finite. Strings and comments are text, not numbers: a name holding
// "1E400" is sound. True for a file that cannot be read; the reader reports
// that itself.
bool stepNumbersFinite(const QString& path);

// How a STEP string ends. The standard ends it at a single quote, a doubled
// one standing for a quote inside; the kernel's scanner ends it only at a
// quote followed by blanks and a comma or a closing parenthesis. A stray quote
// puts the two out of step, so a file must be sound in both readings.
enum class StepStringEnd { Standard, KernelScanner };

// The same in one of the readings, for callers that check both side by side.
bool stepNumbersFinite(const QString& path, StepStringEnd reading);

// The same, and the first number that is no number whole ("0x", "1.5.2",
// which the kernel's parser would cut or leave out): its line, 0 when there
// is none, and its text cut to 64 characters.
struct StepNumberCheck {
  bool finite = true;
  qint64 malformedLine = 0;
  QByteArray malformed;
};
StepNumberCheck checkStepNumbers(const QString& path, StepStringEnd reading);

// What the check of an IGES file's numbers found: whether a number lies
// beyond what a double holds, or else the first parameter that is no number
// whole (its line and, cut to 64 characters, its text).
struct IgesNumberFault {
  enum Kind { None, OutOfRange, Malformed };
  Kind kind = None;
  qint64 line = 0;
  QByteArray text;
};

// The same for an IGES file, read by its fixed columns: the global and
// parameter sections' data columns only (never the sequence columns, nor the
// directory entries' integer fields), Hollerith strings ("4Hname") skipped.
// Each parameter there must be empty, a string or a number whole ("0x" and
// "1.5.2" are none). None for a file that cannot be read.
IgesNumberFault igesNumberFault(const QString& path);

// A number as written, for a message that names it: bytes that are no
// printable text as their code ("0\x0E"), at most 64 of them.
QString numberAsWritten(const QByteArray& text);

}  // namespace tvk::io
