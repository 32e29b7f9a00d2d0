// Fusion design files: ZIP archives whose bodies are ACIS/ShapeManager binary
// entries (".smb"), with a PNG preview and further designs nested inside.
#include "io/ForeignReaders.h"
#include "io/MemoryBudget.h"
#include "io/SabRecords.h"
#include "io/ZipReader.h"

#include <QFileInfo>

#include <BRepBuilderAPI_Transform.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace tvk::io {

namespace {

constexpr qint64 kPreviewLimit = qint64(16) << 20;
constexpr qint64 kEntryLimit = qint64(512) << 20;
// Nested designs are opened this many levels below the file.
constexpr int kNestedDepth = 3;
// Bodies read from one body entry and from the whole archive. Designs hold a
// few hundred; a body record costs a few bytes when bodies share their faces,
// so a small archive could otherwise ask for millions of kernel bodies.
constexpr qsizetype kMaxBodiesPerEntry = 2000;
constexpr qsizetype kMaxBodiesPerArchive = 10000;
// Directory entries of the file and the designs nested in it, walked in all:
// a design holds a few hundred, while nested copies of one large directory
// would otherwise be listed millions of times.
constexpr qsizetype kMaxEntriesWalked = 100000;

// Where a body entry lies; its bytes are inflated only when it is translated.
struct BodyEntry {
  std::shared_ptr<const ZipReader> archive;
  ZipReader::Entry entry;
};

QString tooManyBodies() {
  return QStringLiteral("sie enthält mehr als die höchstens %1 Körper je Datei").arg(kMaxBodiesPerArchive);
}

// A message of the ZIP reader continued after a colon.
QString lowerFirst(const QString& text) {
  return text.left(1).toLower() + text.mid(1);
}

bool containsSolid(const TopoDS_Shape& shape) {
  return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_SOLID).More();
}

// The bytes of a body entry. Inflating and translating draw on a memory
// budget of the entry's own size (the reader's budget follows the archive's
// size, which a well-compressed body far outgrows); the budgets bound an entry
// that inflates to much more than it declared. Empty bytes come with the
// reason in *error where the archive gives one.
QByteArray bodyBytes(const BodyEntry& body, QString* error) {
  const qint64 declared = body.entry.uncompressedSize != 0 ? qint64(body.entry.uncompressedSize)
                                                           : ZipReader::kUndeclaredSizeLimit;
  if (declared > kEntryLimit) {
    *error = QStringLiteral("der Eintrag „%1“ ist mit %2 MB größer als die höchstens %3 MB je Eintrag")
                 .arg(body.entry.name)
                 .arg(declared >> 20)
                 .arg(kEntryLimit >> 20);
    return {};
  }
  const MemoryBudget inflating(2 * declared + (qint64(64) << 20));
  try {
    QByteArray bytes = body.archive->readEntry(body.entry, kEntryLimit, error);
    if (bytes.isEmpty() && !error->isEmpty()) {
      // An entry declaring no size that inflates past the bound for that.
      if (body.entry.uncompressedSize == 0 && error->contains(QStringLiteral("größer als erlaubt")))
        *error = QStringLiteral(
                     "der Eintrag „%1“ gibt keine Größe an und entpackt zu mehr als die höchstens %2 MB, "
                     "die dann gelten")
                     .arg(body.entry.name)
                     .arg(ZipReader::kUndeclaredSizeLimit >> 20);
      else
        *error = lowerFirst(*error);
      if (error->endsWith(QLatin1Char('.'))) error->chop(1);
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("der Eintrag „%1“ passt nicht in den Arbeitsspeicher").arg(body.entry.name);
    return {};
  }
}

// Reading a blob's records, to count or to build them, draws on a memory
// budget by the blob's size.
template <class Work>
auto withinBlobBudget(const QByteArray& bytes, Work work) {
  const MemoryBudget reading(readerBudget(bytes.size()));
  return work();
}

}  // namespace

ImportResult readFusion(const QString& path, const ProgressCallback& progress,
                        const std::function<bool()>& stop) {
  ImportResult result;
  result.format = QStringLiteral("Autodesk Fusion");
  const auto refuse = [&](const QString& reason) {
    result.bodies.clear();
    result.error = QStringLiteral("Die Fusion-Datei wird nicht gelesen: ") + reason;
    return result;
  };
  auto archive = std::make_shared<ZipReader>();
  QString zipError;
  if (!archive->open(path, &zipError)) {
    if (archive->entriesOverlap()) return refuse(lowerFirst(zipError));
    result.error = QStringLiteral("Keine gültige Fusion-Datei (ZIP-Archiv erwartet)");
    return result;
  }
  if (progress) progress(10, QStringLiteral("Archiv lesen"));

  // The walk ends at the first bound it meets: every body entry gives at
  // least one body, so the directories alone tell a file with too many.
  std::vector<BodyEntry> bodyEntries;
  qsizetype entriesWalked = archive->entries.size();
  QString walkRefusal;
  std::function<void(const std::shared_ptr<const ZipReader>&, int)> visit =
      [&](const std::shared_ptr<const ZipReader>& current, int depth) {
        for (const ZipReader::Entry& entry : current->entries) {
          if (!walkRefusal.isEmpty()) return;
          const QString name = entry.name.toLower();
          if (name.endsWith(QLatin1String(".png"))) {
            if (result.preview.isEmpty()) result.preview = current->readEntry(entry, kPreviewLimit);
          } else if (name.endsWith(QLatin1String(".smb"))) {
            bodyEntries.push_back({current, entry});
            if (qsizetype(bodyEntries.size()) > kMaxBodiesPerArchive) walkRefusal = tooManyBodies();
          } else if (name.endsWith(QLatin1String(".f3d")) && depth < kNestedDepth) {
            auto nested = std::make_shared<ZipReader>();
            QString nestedError;
            if (!nested->openNested(*current, entry, kEntryLimit, &nestedError)) {
              if (nested->entriesOverlap())
                walkRefusal =
                    QStringLiteral("eingebetteter Entwurf „%1“: %2").arg(entry.name, lowerFirst(nestedError));
              continue;
            }
            entriesWalked += nested->entries.size();
            if (entriesWalked > kMaxEntriesWalked) {
              walkRefusal = QStringLiteral(
                                "sie enthält mit ihren eingebetteten Entwürfen mehr als die höchstens "
                                "%1 Archiv-Einträge")
                                .arg(kMaxEntriesWalked);
              return;
            }
            visit(nested, depth + 1);
          }
        }
      };
  try {
    visit(archive, 0);
  } catch (const std::bad_alloc&) {
    // What the walk found before memory ran out is still read.
  }
  if (!walkRefusal.isEmpty()) return refuse(walkRefusal);
  result.details.append(QStringLiteral("Archiv-Einträge: %1").arg(archive->entries.size()));
  if (progress) progress(40, QStringLiteral("Geometrie übersetzen"));

  QString message;
  QStringList skipped;
  // Counted before any body is built: an archive over the bounds is refused
  // in the time its records take to read, not after thousands of bodies.
  qsizetype bodyRecords = 0;
  // An entry that gave no bytes (over its limit, damaged) is not inflated a
  // second time to give none again.
  std::vector<bool> unreadable;
  // Why entries gave no bytes: the file's error when no entry gives a body.
  QStringList unread;
  for (const BodyEntry& body : bodyEntries) {
    QString readError;
    const QByteArray bytes = bodyBytes(body, &readError);
    unreadable.push_back(bytes.isEmpty());
    if (bytes.isEmpty() && !readError.isEmpty()) unread.append(readError);
    const qsizetype records = withinBlobBudget(bytes, [&] { return countSabBodies(bytes); });
    if (records > kMaxBodiesPerEntry)
      return refuse(QStringLiteral("der Eintrag „%1“ enthält %2 Körper, mehr als die höchstens %3 je Eintrag")
                        .arg(body.entry.name)
                        .arg(records)
                        .arg(kMaxBodiesPerEntry));
    bodyRecords += records;
    if (bodyRecords > kMaxBodiesPerArchive) return refuse(tooManyBodies());
  }
  // Building the bodies is the kernel's work and takes its time: it is told
  // as it goes and may be stopped between two bodies.
  qsizetype bodiesDone = 0;
  int percentShown = 40;
  bool stopped = false;
  const std::function<bool()> nextBody = [&] {
    if (stop && stop()) {
      stopped = true;
      return false;
    }
    const int percent = int(40 + 59 * bodiesDone++ / std::max<qsizetype>(bodyRecords, 1));
    if (progress && percent > percentShown) progress(percentShown = percent, QString());
    return true;
  };
  // Each entry's translation has a budget of its own; what the bodies kept
  // from all entries take together is bounded by the archive's size.
  const qint64 memoryBound = readerBudget(QFileInfo(path).size());
  const qint64 memoryAtStart = addressSpaceInUse();
  for (std::size_t i = 0; i < bodyEntries.size(); ++i) {
    QString readError;
    const QByteArray bytes = unreadable[i] ? QByteArray() : bodyBytes(bodyEntries[i], &readError);
    QStringList entrySkipped;
    std::vector<ImportedBody> bodies =
        withinBlobBudget(bytes, [&] { return readSab(bytes, &message, &entrySkipped, nextBody); });
    if (stopped) {
      result.bodies.clear();
      result.error = kImportStopped;
      return result;
    }
    for (const QString& text : entrySkipped) addSkipMessage(skipped, text);
    for (ImportedBody& imported : bodies) result.bodies.append(std::move(imported));
    if (memoryAtStart >= 0 && addressSpaceInUse() - memoryAtStart > memoryBound)
      return refuse(QStringLiteral("ihre Körper brauchen mehr als die %1 MB Speicher, die ihre Größe zulässt")
                        .arg(memoryBound >> 20));
  }

  if (!result.bodies.isEmpty()) {
    const bool anySolid = std::any_of(result.bodies.cbegin(), result.bodies.cend(),
                                      [](const ImportedBody& b) { return containsSolid(b.shape); });
    if (anySolid) {
      const qsizetype before = result.bodies.size();
      result.bodies.removeIf([](const ImportedBody& b) { return !containsSolid(b.shape); });
      if (result.bodies.size() < before)
        skipped.append(QStringLiteral("Flächenkörper ausgelassen: %1").arg(before - result.bodies.size()));
    }
    const QString baseName = QFileInfo(path).completeBaseName();
    for (qsizetype i = 0; i < result.bodies.size(); ++i)
      result.bodies[i].name =
          result.bodies.size() == 1 ? baseName : QStringLiteral("%1 – Körper %2").arg(baseName).arg(i + 1);
    result.ok = true;
    result.note = message;
    for (const QString& reason : unread)
      result.note += (result.note.isEmpty() ? QString() : QStringLiteral("; ")) + reason;
  } else if (!unread.isEmpty()) {
    return refuse(unread.join(QStringLiteral("; ")));
  } else {
    result.error = bodyEntries.empty() ? QStringLiteral("Die Fusion-Datei enthält keine Körperdaten.")
                                       : QStringLiteral(
                                             "Die Körper dieser Fusion-Datei liegen im geschlossenen "
                                             "Autodesk-ShapeManager-Format vor: ") +
                                             message;
    result.error += QStringLiteral(
        "\n\nIn Fusion „Datei → Exportieren → STEP“ wählen und die STEP-Datei in Tarvik öffnen – "
        "Komponenten, Namen und Farben bleiben erhalten.");
  }
  result.details.append(skipped);
  return result;
}

}  // namespace tvk::io
