// Kept apart from the conversions themselves, which read native parts through
// the whole model: the conversion program links this file alone.
#include "app/automation/BatchConvert.h"

#include "io/Export.h"

#include <QDir>
#include <QFileInfo>

namespace tvk::app {

io::ExportOptions conversionOptions() {
  io::ExportOptions options;
  options.linearDeflection = 0.02;
  options.angularDeflection = 0.3;
  options.binaryStl = true;
  options.stepSchema = QStringLiteral("AP242");
  options.author.clear();
  return options;
}

QString fileIdentity(const QString& path) {
  const QFileInfo info(path);
  QString key = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  key = key.toCaseFolded();  // these file systems ignore letter case
#endif
  return key;
}

}  // namespace tvk::app
