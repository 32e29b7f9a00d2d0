// The lines a windowless run prints: results on standard output, errors on
// standard error, always UTF-8 whatever the locale says.
#pragma once

#include <QString>
#include <QStringList>

namespace tvk::app {

// Writes the text and a line end.
void printLine(const QString& text);
void printError(const QString& text);

// Writes each text and a line end, all in one go: a report of thousands of
// lines is not handed to the system line by line.
void printLines(const QStringList& texts);

}  // namespace tvk::app
