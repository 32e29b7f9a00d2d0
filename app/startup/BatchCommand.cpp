// The batch conversion without a window: one result line per file on standard
// output, a summary, and the exit code.
#include "app/automation/BatchConvert.h"
#include "app/startup/Console.h"
#include "app/startup/WindowlessRuns.h"

#include <QDir>

namespace tvk::app {

namespace {

// One line per file: a reason written as paragraphs (a cause, then advice)
// is joined into one sentence run, so that each FEHL line stays one line.
QString oneLine(const QString& text) {
  QString line;
  for (const QString& part : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString piece = part.trimmed();
    if (piece.isEmpty()) continue;
    if (!line.isEmpty()) {
      const QChar last = line.back();
      if (last != QLatin1Char('.') && last != QLatin1Char(':') && last != QLatin1Char('!') &&
          last != QLatin1Char('?'))
        line += QLatin1Char('.');
      line += QLatin1Char(' ');
    }
    line += piece;
  }
  return line;
}

}  // namespace

int runBatchCommand(const QString& value) {
  const QStringList parts = value.split(QLatin1Char(':'));
  if (parts.size() != 3) {
    printError(QStringLiteral("Aufruf: --batch QUELLE:ZIEL:FORMAT"));
    return 2;
  }
  const QString& source = parts[0];
  const QString& target = parts[1];
  // Every file would fail alike, each saying only that the folder is missing.
  if (const QString failed = makeTargetFolder(target); !failed.isEmpty()) {
    printError(QStringLiteral("Fehler: ") + failed);
    return 1;
  }
  const std::vector<BatchItem> items = planBatch(collectBatchFiles(source, true), source, target, parts[2]);
  int converted = 0;
  for (const BatchItem& item : items) {
    const QString error = convertBatchItem(item);
    if (error.isEmpty()) ++converted;
    printLine(QStringLiteral("%1 %2%3").arg(
        error.isEmpty() ? QStringLiteral("OK  ") : QStringLiteral("FEHL"), item.relative,
        error.isEmpty() ? QString() : QStringLiteral(" – ") + oneLine(error)));
  }
  printLine(QStringLiteral("%1 von %2 Dateien umgewandelt").arg(converted).arg(items.size()));
  return converted == int(items.size()) ? 0 : 1;
}

}  // namespace tvk::app
