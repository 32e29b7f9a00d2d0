// Converting files into an exchange format: one file, or a whole folder with
// its sub-folders mirrored below a target folder.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tvk::io {
struct ExportOptions;
}

namespace tvk::app {

// The fixed settings of every conversion: fine tessellation, binary STL, AP242.
io::ExportOptions conversionOptions();

// Reads the file (a native part or assembly, or any importable format) and
// writes all its visible bodies to output, in the format the output's suffix
// names. Empty on success, else the German reason (also when the file was
// written without something the input could not give). Never throws and touches no
// widget, so a worker thread may call it.
QString convertFile(const QString& input, const QString& output);

// The reason of a conversion that wrote its file without what the input could
// not give (components, features), each named with its cause: such a run is
// no success. Inline: the conversion program links no batch.
inline QString leftOutText(const QStringList& leftOut) {
  if (leftOut.isEmpty()) return {};
  return QStringLiteral("Unvollständig geschrieben, es fehlt: ") + leftOut.join(QStringLiteral("; "));
}

// Equal for two paths that name one file: existing files by their real path,
// the others by their cleaned absolute path.
QString fileIdentity(const QString& path);

// The files below source that a conversion reads, without hidden files and
// folders, sorted by plain code-unit order. Sub-folders only when recursive.
QStringList collectBatchFiles(const QString& source, bool recursive);

struct BatchItem {
  QString file;      // as collected
  QString relative;  // below the source folder
  QString output;
  QString refusal;  // why the file is not converted; empty when it is
};

// Names the output of every file below target with the suffix taken as given.
// A file whose output another file of the list already writes, or whose output
// would replace one of the sources, is refused instead of overwriting.
std::vector<BatchItem> planBatch(const QStringList& files, const QString& source, const QString& target,
                                 const QString& suffix);

// Creates the output's folder and converts the item: empty on success, else the
// German reason (the refusal of a refused item).
QString convertBatchItem(const BatchItem& item);
// Makes the folder and those above it that are missing: empty when it exists
// afterwards, else why not ("der Ordner „…“ kann nicht angelegt werden: …").
QString makeTargetFolder(const QString& folder);

}  // namespace tvk::app
