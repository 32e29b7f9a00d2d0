#include "app/automation/BatchConvert.h"

#include "app/automation/DocumentBodies.h"
#include "io/Export.h"
#include "io/GermanCauses.h"
#include "io/Import.h"
#include "io/KernelGuard.h"
#include "model/ComponentLoader.h"
#include "model/FailureText.h"
#include "model/NamedShape.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tvk::app {

namespace {

QString convertUnguarded(const QString& input, const QString& output) {
  QString message;
  QStringList leftOut;
  // Through the component loader, so a batch that meets the same part twice
  // (or an assembly's parts) reads it once.
  QList<io::ExportBody> bodies = exportBodies(model::loadComponent(input, &message, &leftOut));
  if (bodies.isEmpty()) return message.isEmpty() ? QStringLiteral("nichts lesbar") : message;
  const QString baseName = QFileInfo(input).completeBaseName();
  for (io::ExportBody& body : bodies) {
    if (body.name.isEmpty()) body.name = baseName;
  }
  message.clear();
  if (io::exportShapes(output, bodies, conversionOptions(), &message)) return leftOutText(leftOut);
  return message.isEmpty() ? QStringLiteral("Export fehlgeschlagen") : message;
}

}  // namespace

QString convertFile(const QString& input, const QString& output) {
  try {
    return io::guarded([&] { return convertUnguarded(input, output); });
  } catch (...) {
    return model::currentFailureText();
  }
}

QStringList collectBatchFiles(const QString& source, bool recursive) {
  QStringList files;
  QDirIterator it(source, QDir::Files,
                  recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    const QString path = it.next();
    if (io::isImportable(path) || model::isNativeFile(path)) files.append(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<BatchItem> planBatch(const QStringList& files, const QString& source, const QString& target,
                                 const QString& suffix) {
  const QDir sourceDir(QFileInfo(source).absoluteFilePath());
  const auto relativeOf = [&sourceDir](const QString& file) {
    return sourceDir.relativeFilePath(QFileInfo(file).absoluteFilePath());
  };
  const QDir targetDir(target);
  QHash<QString, QString> sources;  // file key -> relative path
  for (const QString& file : files) sources.insert(fileIdentity(file), relativeOf(file));
  QHash<QString, QString> claimed;  // output key -> relative path of the file writing it
  std::vector<BatchItem> items;
  for (const QString& file : files) {
    BatchItem item;
    item.file = file;
    item.relative = relativeOf(file);
    const QFileInfo relative(item.relative);
    // Cleaned, so that a file directly in the source folder is named without "/./".
    item.output = QDir::cleanPath(targetDir.filePath(
        relative.path() + QLatin1Char('/') + relative.completeBaseName() + QLatin1Char('.') + suffix));
    const QString key = fileIdentity(item.output);
    if (sources.contains(key)) {
      item.refusal = QStringLiteral("Die Ausgabe %1 würde die Quelldatei %2 überschreiben")
                         .arg(QDir::toNativeSeparators(item.output), sources.value(key));
    } else if (claimed.contains(key)) {
      item.refusal = QStringLiteral("Die Ausgabe %1 entsteht schon aus %2")
                         .arg(QDir::toNativeSeparators(item.output), claimed.value(key));
    } else {
      claimed.insert(key, item.relative);
    }
    items.push_back(item);
  }
  return items;
}

QString makeTargetFolder(const QString& folder) {
  std::error_code failure;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                      failure);
  if (!failure) return {};
  return QStringLiteral("der Ordner „%1“ kann nicht angelegt werden: %2")
      .arg(QDir::toNativeSeparators(folder), io::germanSystemCause(failure.value()));
}

QString convertBatchItem(const BatchItem& item) {
  if (!item.refusal.isEmpty()) return item.refusal;
  if (const QString failed = makeTargetFolder(QFileInfo(item.output).absolutePath()); !failed.isEmpty())
    return failed;
  return convertFile(item.file, item.output);
}

}  // namespace tvk::app
