// Solid Edge parts, sheet-metal parts and assemblies: OLE compound files whose
// geometry, where it is readable at all, is a Parasolid stream stored raw or
// zlib-compressed in one of their streams, and whose assemblies list their
// occurrences in an "Attachments" stream that is searched byte by byte.
#include "io/CompoundFile.h"
#include "io/ForeignReaders.h"
#include "io/GermanCauses.h"
#include "io/MemoryBudget.h"
#include "io/SolidEdgeAssembly.h"
#include "io/ZipReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

namespace tvk::io {

namespace {

// Files larger than this are no Solid Edge parts anyone saves.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
constexpr qint64 kMaxInflatedStream = qint64(256) << 20;
// All streams of one file together inflate to at most this much: a file of
// many compressed streams cannot make the reader inflate without end.
constexpr qint64 kMaxInflatedTotal = qint64(1) << 30;
// More occurrences than any assembly holds; a crafted stream of repeated
// names and matrices ends here.
constexpr std::size_t kMaxOccurrences = 10000;

const QString& noGeometryText() {
  static const QString text = QStringLiteral(
      "Diese Solid-Edge-Datei enthält keine lesbaren Parasolid-Geometriedaten (Siemens verschlüsselt bzw. "
      "komprimiert sie proprietär). Eigenschaften und Vorschaubild wurden gelesen.\n\n"
      "Für die Geometrie in Solid Edge „Speichern unter → STEP (*.stp)“ wählen und die STEP-Datei in Tarvik "
      "öffnen – Namen, Farben und Baugruppenstruktur bleiben dabei erhalten.");
  return text;
}

const std::map<int, QString>& propertyLabels() {
  static const std::map<int, QString> labels = {
      {2, QStringLiteral("Titel")},        {3, QStringLiteral("Thema")},
      {4, QStringLiteral("Autor")},        {5, QStringLiteral("Stichwörter")},
      {6, QStringLiteral("Kommentar")},    {8, QStringLiteral("Zuletzt gespeichert von")},
      {9, QStringLiteral("Revision")},     {12, QStringLiteral("Erstellt")},
      {13, QStringLiteral("Gespeichert")}, {18, QStringLiteral("Anwendung")},
  };
  return labels;
}

QString propertyText(const QVariant& value) {
  if (value.typeId() == QMetaType::QDateTime)
    return value.toDateTime().toUTC().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  return value.toString();
}

bool readWholeFile(const QString& path, QByteArray& bytes, QString& error) {
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    error = readFailureCause(path, errno);
    return false;
  }
  if (file.size() > kMaxFileBytes) {
    error = QStringLiteral("Die Solid-Edge-Datei ist zu groß (über 1 GB)");
    return false;
  }
  bytes = file.readAll();
  if (bytes.size() != file.size()) {
    error = readFailureCause(path, errno);
    return false;
  }
  return true;
}

// The first zlib header among the first 64 positions, or -1.
qsizetype zlibStart(const QByteArray& bytes) {
  for (qsizetype j = 0; j < 64 && j + 2 < bytes.size(); ++j) {
    const auto second = static_cast<unsigned char>(bytes[j + 1]);
    if (static_cast<unsigned char>(bytes[j]) == 0x78 && (second == 0x9C || second == 0xDA || second == 0x01))
      return j;
  }
  return -1;
}

// Translates the candidates one by one as the search finds them, so that no
// more than one inflated stream is held at a time.
struct Translation {
  ImportResult& result;
  QString baseName;
  const ProgressCallback& progress;
  bool started = false;
  int candidates = 0;
  QStringList notes;    // of the candidates that gave bodies, each text once
  QStringList reasons;  // of those that gave none, each text once

  void translate(const QByteArray& stream) {
    if (!started && progress) progress(60, QStringLiteral("Geometrie übersetzen"));
    started = true;
    ++candidates;
    QString message;
    QList<ImportedBody> bodies;
    {
      // The stream's own budget on top of the file's: an inflated stream may
      // be far larger than the file it came from.
      const MemoryBudget budget(readerBudget(stream.size()));
      bodies = readParasolid(stream, &message);
    }
    QStringList& into = bodies.isEmpty() ? reasons : notes;
    for (const QString& text : message.split(QStringLiteral("; "), Qt::SkipEmptyParts))
      if (!into.contains(text)) into << text;
    for (ImportedBody& body : bodies) {
      if (body.name.isEmpty()) body.name = baseName;
      result.bodies.append(std::move(body));
    }
  }
};

}  // namespace

QString solidEdgeFormat(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("asm")) return QStringLiteral("Solid Edge Baugruppe");
  if (suffix == QLatin1String("psm")) return QStringLiteral("Solid Edge Blechteil");
  return QStringLiteral("Solid Edge Bauteil");
}

ImportResult readSolidEdge(const QString& path, const ProgressCallback& progress) {
  ImportResult result;
  result.format = solidEdgeFormat(path);
  QByteArray bytes;
  if (!readWholeFile(path, bytes, result.error)) return result;
  CompoundFile file;
  QString reason;
  if (!file.open(bytes, &reason)) {
    result.error = QStringLiteral("Keine gültige Solid-Edge-Datei: ") + reason;
    return result;
  }
  bytes = QByteArray();  // the compound file holds its own copy

  if (progress) progress(10, QStringLiteral("Eigenschaften"));
  const QString summaryName = QChar(5) + QStringLiteral("SummaryInformation");
  const auto& entries = file.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].type != 2 || entries[i].name != summaryName) continue;
    const QMap<int, QVariant> properties = readPropertySet(file.stream(static_cast<int>(i)), &result.preview);
    for (auto it = properties.begin(); it != properties.end(); ++it) {
      const auto label = propertyLabels().find(it.key());
      if (label == propertyLabels().end()) continue;
      const QString text = propertyText(it.value());
      if (!text.isEmpty()) result.details << label->second + QStringLiteral(": ") + text;
    }
  }

  if (progress) progress(30, QStringLiteral("Geometrie suchen"));
  Translation translation{result, QFileInfo(path).completeBaseName(), progress};
  qint64 inflatedLeft = kMaxInflatedTotal;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].type != 2 || entries[i].size < 64) continue;
    const QString entryPath = file.entryPath(static_cast<int>(i)).toUpper();
    if (entryPath.startsWith(QLatin1String("PARASOLID/")) &&
        !(entryPath.contains(QLatin1String("STREAM")) && entryPath.endsWith(QLatin1String(".P_B"))))
      continue;
    QByteArray stream = file.stream(static_cast<int>(i));
    if (stream.size() < 64) continue;
    if (isParasolid(stream)) translation.translate(stream);
    const qsizetype start = zlibStart(stream);
    if (start < 0 || inflatedLeft <= 0) continue;
    QByteArray inflated = inflateZlib(stream.constData() + start, stream.size() - start,
                                      std::min(kMaxInflatedStream, inflatedLeft));
    stream = QByteArray();
    inflatedLeft -= inflated.size();
    if (!inflated.isEmpty() && isParasolid(inflated)) translation.translate(inflated);
  }
  if (!translation.started && progress) progress(60, QStringLiteral("Geometrie übersetzen"));

  if (!result.bodies.isEmpty()) {
    result.ok = true;
    result.note = translation.notes.join(QStringLiteral("; "));
    // What the other streams could not give stays visible beside the bodies.
    result.details << translation.reasons;
  } else if (translation.candidates == 0) {
    result.error = noGeometryText();
  } else {
    result.error = QStringLiteral("Die Parasolid-Daten dieser Datei konnten nicht übersetzt werden: ") +
                   translation.reasons.join(QStringLiteral("; ")) +
                   QStringLiteral("\n\nBitte in Solid Edge als STEP speichern und die STEP-Datei öffnen.");
  }
  return result;
}

namespace {

struct Matrix {
  qsizetype offset;
  double m[16];
};

bool isPlacement(const double* m) {
  constexpr double kTight = 1e-9;
  constexpr double kLoose = 1e-6;
  if (std::abs(m[15] - 1) > kTight || std::abs(m[3]) > kTight || std::abs(m[7]) > kTight ||
      std::abs(m[11]) > kTight)
    return false;
  const double* rows[3] = {m, m + 4, m + 8};
  for (const double* r : rows) {
    if (!(std::abs(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - 1) < kLoose)) return false;
  }
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      const double dot = rows[a][0] * rows[b][0] + rows[a][1] * rows[b][1] + rows[a][2] * rows[b][2];
      if (!(std::abs(dot) <= kLoose)) return false;
    }
  }
  return true;
}

std::vector<Matrix> placementMatrices(const QByteArray& data) {
  std::vector<Matrix> found;
  for (qsizetype o = 0; o + 128 <= data.size();) {
    Matrix matrix{o, {}};
    for (int k = 0; k < 16; ++k) {
      const quint64 bits = qFromLittleEndian<quint64>(data.constData() + o + 8 * k);
      std::memcpy(&matrix.m[k], &bits, sizeof(double));
    }
    if (isPlacement(matrix.m)) {
      found.push_back(matrix);
      o += 128;
    } else {
      ++o;
    }
  }
  return found;
}

// The two patterns of the text scan, tested in one pass each: a regular
// expression with a leading ".*" takes quadratic time on the long texts a
// crafted stream holds.
bool endsWithComponentSuffix(QStringView text) {
  return text.endsWith(QLatin1String(".par"), Qt::CaseInsensitive) ||
         text.endsWith(QLatin1String(".psm"), Qt::CaseInsensitive) ||
         text.endsWith(QLatin1String(".asm"), Qt::CaseInsensitive);
}

// "[\\/].*\.(par|psm|asm)$": a separator somewhere before the suffix's dot.
bool isComponentPath(const QString& text) {
  if (!endsWithComponentSuffix(text)) return false;
  for (qsizetype i = 0; i < text.size() - 4; ++i)
    if (text[i] == QLatin1Char('/') || text[i] == QLatin1Char('\\')) return true;
  return false;
}

// "^(.+\.(par|psm|asm)):(\d+)$": digits after the last colon, a file name
// of at least one character and a suffix before it.
bool isOccurrenceName(const QString& text) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon < 5 || colon + 1 >= text.size()) return false;
  for (qsizetype i = colon + 1; i < text.size(); ++i)
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
  return endsWithComponentSuffix(QStringView(text).left(colon));
}

// The file name of a stored path; empty when it names no plain file in the
// assembly's folder.
QString componentFileName(const QString& stored) {
  const QString name =
      stored.mid(std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\'))) + 1);
  if (name.isEmpty() || name.contains(QLatin1Char(':'))) return {};
  return name;
}

}  // namespace

std::vector<SolidEdgeOccurrence> scanAttachments(const QByteArray& data, const QString& folder) {
  std::vector<SolidEdgeOccurrence> occurrences;
  const std::vector<Matrix> matrices = placementMatrices(data);

  const QDir dir(folder);
  QString currentPath;
  qsizetype previousName = 0;
  qsizetype v = 0;
  while (v + 1 < data.size() && occurrences.size() < kMaxOccurrences) {
    QString text;
    qsizetype at = v;
    while (at + 1 < data.size()) {
      const quint16 unit = qFromLittleEndian<quint16>(data.constData() + at);
      if (unit < 0x20 || unit > 0x24F) break;
      text += QChar(unit);
      at += 2;
    }
    if (text.size() >= 3) {
      if (isComponentPath(text)) currentPath = text;
      if (isOccurrenceName(text)) {
        // The last matrix before the name, if it follows the previous name.
        const auto after =
            std::lower_bound(matrices.begin(), matrices.end(), v,
                             [](const Matrix& m, qsizetype offset) { return m.offset < offset; });
        const Matrix* chosen = nullptr;
        if (after != matrices.begin() && std::prev(after)->offset >= previousName)
          chosen = &*std::prev(after);
        const QString fileName = componentFileName(currentPath);
        if (chosen && !fileName.isEmpty()) {
          const double* m = chosen->m;
          SolidEdgeOccurrence occurrence;
          occurrence.path = dir.filePath(fileName);
          occurrence.storedPath = currentPath;
          occurrence.name = text;
          occurrence.placement = {m[0], m[4],         m[8], 1000 * m[12], m[1],  m[5],
                                  m[9], 1000 * m[13], m[2], m[6],         m[10], 1000 * m[14]};
          occurrences.push_back(std::move(occurrence));
        }
        previousName = v;
      }
    }
    v = text.isEmpty() ? v + 1 : at;
  }
  return occurrences;
}

std::vector<SolidEdgeOccurrence> readSolidEdgeAssembly(const QString& path, QString* error) {
  std::vector<SolidEdgeOccurrence> occurrences;
  QString reason;
  QByteArray bytes;
  if (!readWholeFile(path, bytes, reason)) {
    if (error) *error = reason;
    return occurrences;
  }
  CompoundFile file;
  if (!file.open(bytes, &reason)) {
    if (error) *error = reason;
    return occurrences;
  }
  bytes = QByteArray();
  const int attachments = file.findEntry(QStringLiteral("Attachments"));
  if (attachments < 0) {
    if (error) *error = QStringLiteral("Die Baugruppe enthält keine Verknüpfungsliste");
    return occurrences;
  }
  occurrences = scanAttachments(file.stream(attachments), QFileInfo(path).absolutePath());
  if (occurrences.empty() && error)
    *error = QStringLiteral("Keine Bauteil-Vorkommen in der Baugruppe gefunden");
  return occurrences;
}

}  // namespace tvk::io
