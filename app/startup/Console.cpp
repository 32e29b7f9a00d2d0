#include "app/startup/Console.h"

#include <cstdio>

namespace tvk::app {

namespace {

void put(std::FILE* stream, const QString& text) {
  std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

void writeLine(std::FILE* stream, const QString& text) {
  put(stream, text);
  std::fflush(stream);
}

}  // namespace

void printLine(const QString& text) {
  writeLine(stdout, text);
}

void printError(const QString& text) {
  writeLine(stderr, text);
}

void printLines(const QStringList& texts) {
  for (const QString& text : texts) put(stdout, text);
  std::fflush(stdout);
}

}  // namespace tvk::app
