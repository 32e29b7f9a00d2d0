#include "io/Import.h"

#include "io/BackgroundRelease.h"
#include "io/BoundedRead.h"
#include "io/BrepBases.h"
#include "io/ForeignReaders.h"
#include "io/GermanCauses.h"
#include "io/GltfCheck.h"
#include "io/IgesFormat.h"
#include "io/KernelGuard.h"
#include "io/KernelStream.h"
#include "io/MeshCheck.h"
#include "io/NumberRange.h"
#include "io/ObjCheck.h"
#include "io/ProgressBridge.h"
#include "io/ReferenceDepth.h"
#include "io/StepInstanceNames.h"
#include "io/StepText.h"
#include "io/Xcaf.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Check.hxx>
#include <Message_ProgressIndicator.hxx>
#include <OSD_Parallel.hxx>
#include <Poly_Triangulation.hxx>
#include <RWGltf_CafReader.hxx>
#include <RWObj_CafReader.hxx>
#include <RWStl.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Controller.hxx>
#include <StepData_StepModel.hxx>
#include <StepRepr_RepresentationItem.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <XSControl_WorkSession.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryFile>
#include <QtEndian>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tvk::io {
namespace {

// What every branch of one import shares.
struct Job {
  QString path;
  QByteArray file;  // the path in the local 8-bit encoding, for the kernel's readers
  QString suffix;
  ProgressCallback progress;
  Handle(Message_ProgressIndicator) bridge;
  Handle(TDocStd_Document) document;  // for the readers that fill an XCAF document
  ImportResult& result;
  // For readers that report steps with their texts: on the reader thread it
  // queues them for the caller's thread.
  ProgressCallback steps = {};
  // What the reader leaves behind once its result is taken.
  std::shared_ptr<void> leftover;
  std::function<bool()> stop = {};

  // Without anybody to hear of it, the kernel runs without an indicator: the
  // steps it would report take a lock each.
  Message_ProgressRange range() const { return bridge.IsNull() ? Message_ProgressRange() : bridge->Start(); }
};

// The one body of a file without names, called after the file.
void addFileBody(Job& job, const TopoDS_Shape& shape) {
  ImportedBody body;
  body.name = QFileInfo(job.path).completeBaseName();
  body.shape = shape;
  job.result.bodies.append(body);
  job.result.ok = true;
}

QString cyclicReferences(const char* format) {
  return QStringLiteral(
             "Die %1-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als %2 Ebenen)")
      .arg(QLatin1String(format))
      .arg(kMaxReferenceDepth);
}

QString numbersOutOfRange(const char* format) {
  return QStringLiteral("Die %1-Datei enthält Zahlen außerhalb des darstellbaren Bereichs")
      .arg(QLatin1String(format));
}

QString malformedNumber(const char* format, qint64 line, const QByteArray& text) {
  return QStringLiteral("Die %1-Datei ist beschädigt: „%2“ in Zeile %3 ist keine Zahl")
      .arg(QLatin1String(format), numberAsWritten(text))
      .arg(line);
}

// Entries the kernel could not read whole keep null handles where their
// parts should be, and the transfer reads through them.
struct BrokenEntries {
  QString item;         // label of the first geometric or topological one
  bool styles = false;  // colours or layers, which the transfer then leaves out
  // A point of more than three coordinates: a number written with a decimal
  // comma ("1,5") reads as two, and the transfer takes the first three.
  QString overfull;
};

BrokenEntries brokenEntries(const Handle(StepData_StepModel) & model) {
  BrokenEntries broken;
  const Standard_Integer count = model->NbEntities();
  const auto label = [&](const Handle(Standard_Transient) & entity, Standard_Integer i) {
    const Handle(TCollection_HAsciiString) text = model->StringLabel(entity);
    return text.IsNull() ? QStringLiteral("#%1").arg(i) : QString::fromLatin1(text->ToCString());
  };
  for (Standard_Integer i = 1; i <= count && broken.item.isEmpty(); ++i) {
    const Handle(Standard_Transient) entity = model->Value(i);
    if (entity.IsNull()) continue;
    // The kernel's parser keeps the first three and leaves a warning.
    if (broken.overfull.isEmpty()) {
      const Handle(Interface_Check)& check = model->Check(i, Standard_True);
      for (Standard_Integer k = 1; !check.IsNull() && k <= check->NbWarnings(); ++k) {
        if (QByteArray(check->CWarning(k, Standard_False)).startsWith("More than 3 coordinates"))
          broken.overfull = label(entity, i);
      }
    }
    if (!model->IsErrorEntity(i)) continue;
    if (QByteArray(entity->DynamicType()->Name()).startsWith("StepVisual_")) {
      broken.styles = true;
    } else if (entity->IsKind(STANDARD_TYPE(StepRepr_RepresentationItem))) {
      broken.item = label(entity, i);
    }
  }
  return broken;
}

void readStep(Job& job) {
  if (const QString wide = wideTextFault(job.path, "STEP"); !wide.isEmpty()) {
    job.result.error = wide;
    return;
  }
  // The checks of the text before the kernel's parser sees it only read the
  // file: each reading on a core of its own where one is free.
  std::array<StepNumberCheck, 2> numbers;
  std::array<StepReferences, 2> references{StepReferences::Sound, StepReferences::Sound};
  OSD_Parallel::For(0, 4, [&](int task) {
    switch (task) {
      case 0:
        references[0] = stepReferences(job.path, StepQuotes::OpenStrings);
        break;
      case 1:
        references[1] = stepReferences(job.path, StepQuotes::Ordinary);
        break;
      case 2:
        numbers[0] = checkStepNumbers(job.path, StepStringEnd::Standard);
        break;
      default:
        numbers[1] = checkStepNumbers(job.path, StepStringEnd::KernelScanner);
    }
  });
  if (!numbers[0].finite || !numbers[1].finite) {
    job.result.error = numbersOutOfRange("STEP");
    return;
  }
  // Judged in the standard's reading: a stray quote would show the inside of
  // strings as numbers in the other one.
  if (numbers[0].malformedLine > 0) {
    job.result.error = malformedNumber("STEP", numbers[0].malformedLine, numbers[0].malformed);
    return;
  }
  switch (worseOf(references[0], references[1])) {
    case StepReferences::Sound:
      break;
    case StepReferences::CyclicOrDeep:
      job.result.error = cyclicReferences("STEP");
      return;
    case StepReferences::Dangling:
      job.result.error =
          QStringLiteral("Die STEP-Datei verweist auf Einträge, die sie nicht enthält; sie ist beschädigt");
      return;
  }
  STEPControl_Controller::Init();
  const auto kept = std::make_shared<STEPCAFControl_Reader>();
  STEPCAFControl_Reader& reader = *kept;
  job.leftover = kept;
  reader.SetColorMode(Standard_True);
  reader.SetNameMode(Standard_True);
  reader.SetLayerMode(Standard_True);
  if (reader.ReadFile(job.file.constData()) != IFSelect_RetDone) {
    job.result.error = QStringLiteral("STEP-Datei konnte nicht gelesen werden");
    return;
  }
  const BrokenEntries broken = brokenEntries(reader.Reader().StepModel());
  if (!broken.item.isEmpty()) {
    job.result.error =
        QStringLiteral("Die STEP-Datei ist beschädigt: der Eintrag %1 ist unvollständig").arg(broken.item);
    return;
  }
  if (!broken.overfull.isEmpty()) {
    job.result.error =
        QStringLiteral("Die STEP-Datei ist beschädigt: der Punkt %1 hat mehr als drei Koordinaten")
            .arg(broken.overfull);
    return;
  }
  if (broken.styles) {
    reader.SetColorMode(Standard_False);
    reader.SetLayerMode(Standard_False);
  }
  if (!reader.Transfer(job.document, job.range())) {
    job.result.error = QStringLiteral("STEP-Daten konnten nicht übertragen werden");
    return;
  }
  dropNumberedInstanceNames(reader, job.document);
  collectXcafBodies(job.document, job.result);
}

void readIges(Job& job) {
  if (const QString wide = wideTextFault(job.path, "IGES"); !wide.isEmpty()) {
    job.result.error = wide;
    return;
  }
  const IgesNumberFault numbers = igesNumberFault(job.path);
  if (numbers.kind == IgesNumberFault::OutOfRange) {
    job.result.error = numbersOutOfRange("IGES");
    return;
  }
  if (numbers.kind == IgesNumberFault::Malformed) {
    job.result.error = malformedNumber("IGES", numbers.line, numbers.text);
    return;
  }
  const IgesFormat* const iges = igesFormat();
  if (!iges) {
    job.result.error = QStringLiteral("IGES-Dateien können nicht gelesen werden: das IGES-Modul fehlt");
    return;
  }
  IgesTransferred transferred;
  switch (iges->read(job.file.constData(), job.document, job.range(), transferred)) {
    case IgesRead::Unreadable:
      job.result.error = QStringLiteral("IGES-Datei konnte nicht gelesen werden");
      return;
    case IgesRead::CyclicReferences:
      job.result.error = cyclicReferences("IGES");
      return;
    case IgesRead::ArcWithoutRadius:
      job.result.error =
          QStringLiteral(
              "Die IGES-Datei ist beschädigt: der Kreisbogen im Verzeichniseintrag %1 hat keinen Radius")
              .arg(transferred.refusedEntry);
      return;
    case IgesRead::Read:
      break;
  }
  // What the transfer makes of a file whose faces all failed is the loose
  // curves around them: no part of what the file describes.
  if (transferred.faces > 0 && transferred.lostFaces == transferred.faces &&
      transferred.lostSolids == transferred.solids) {
    job.result.error =
        transferred.faces == 1
            ? QStringLiteral("Die IGES-Datei ist beschädigt: ihre einzige Fläche ließ sich nicht übertragen")
            : QStringLiteral("Die IGES-Datei ist beschädigt: keine ihrer %1 Flächen ließ sich übertragen")
                  .arg(transferred.faces);
    return;
  }
  collectXcafBodies(job.document, job.result);
  QStringList lost;
  int lostEntries = 0;
  const auto count = [&](int of, int total, const char* one, const char* many) {
    if (of <= 0) return;
    lost.append(
        QStringLiteral("%1 von %2 %3").arg(of).arg(total).arg(QString::fromUtf8(total == 1 ? one : many)));
    lostEntries += of;
  };
  count(transferred.lostFaces, transferred.faces, "Fläche", "Flächen");
  count(transferred.lostSolids, transferred.solids, "Volumenkörper", "Volumenkörpern");
  count(transferred.lostCurves, transferred.curves, "Kurve", "Kurven");
  if (job.result.ok && !lost.isEmpty()) {
    job.result.note = lost.join(QStringLiteral(", ")) +
                      (lostEntries == 1 ? QStringLiteral(" ließ sich nicht übertragen")
                                        : QStringLiteral(" ließen sich nicht übertragen"));
    job.result.details.append(job.result.note);
  }
}

constexpr qint64 kStlHeaderBytes = 84;
constexpr qint64 kStlFacetBytes = 50;

// The kernel reads a file as binary STL unless it begins with "solid" and a
// header of text, and sizes its tables by the facet count in the header. A
// binary file needs 84 + 50 bytes per facet it declares; one that declares
// more than it holds is refused before those tables are made.
bool looksLikeTextStl(const QByteArray& head) {
  return head.trimmed().startsWith("solid") && std::all_of(head.begin(), head.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u >= 0x20 || std::isspace(u);
         });
}

std::optional<QString> binaryStlTooShort(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;  // the reader words that itself
  const QByteArray head = file.read(kStlHeaderBytes);
  if (looksLikeTextStl(head)) return std::nullopt;
  const qint64 size = file.size();
  if (head.size() < kStlHeaderBytes)
    return QStringLiteral("Die STL-Datei ist zu kurz für eine binäre STL-Datei");
  const qint64 declared = qFromLittleEndian<quint32>(head.constData() + 80);
  if (kStlHeaderBytes + kStlFacetBytes * declared <= size) return std::nullopt;
  return QStringLiteral("Die STL-Datei ist beschädigt: sie kündigt %1 Dreiecke an, hat aber nur Platz für %2")
      .arg(declared)
      .arg((size - kStlHeaderBytes) / kStlFacetBytes);
}

bool isTextStl(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && looksLikeTextStl(file.read(kStlHeaderBytes));
}

// The kernel's line reader leaves the last line of a text file without its
// terminator when the file does not end in a line break, and its OBJ and
// text-STL parsers then read past the line's buffer. Such a file is read
// from a copy that ends in one; a glTF file whose strips and fans were turned
// into triangle lists, from a copy too. The copy lies beside the original
// when the folder allows, so that an OBJ or glTF file still finds its
// material and buffer files by their relative names; otherwise in the
// temporary folder.
class ReaderCopy {
 public:
  // False when a copy was needed and could not be made.
  bool prepare(Job& job) {
    QFile original(job.path);
    if (!original.open(QIODevice::ReadOnly)) return true;  // the reader words that itself
    const qint64 size = original.size();
    if (size == 0) return true;
    if (!original.seek(size - 1)) return false;
    if (original.read(1) == "\n") return true;
    original.seek(0);
    if (!openCopy(job)) return false;
    QByteArray chunk;
    while (!(chunk = original.read(qint64(1) << 20)).isEmpty()) {
      if (copy_->write(chunk) != chunk.size()) return false;
    }
    if (copy_->write("\n", 1) != 1 || !copy_->flush()) return false;
    job.file = QFile::encodeName(copy_->fileName());
    return true;
  }

  // The reader takes these bytes in place of the file's.
  bool replace(Job& job, const QByteArray& bytes) {
    QFile* copy = create(job);
    return copy && copy->write(bytes) == bytes.size() && copy->flush();
  }

  // An empty copy for the caller to fill, which the reader then takes.
  QFile* create(Job& job) {
    if (!openCopy(job)) return nullptr;
    job.file = QFile::encodeName(copy_->fileName());
    return copy_.get();
  }

  // The kernel names a body without a name of its own after the file it read.
  void restoreNames(ImportResult& result, const QString& path) const {
    if (!copy_) return;
    const QString copied = QFileInfo(copy_->fileName()).fileName();
    const QString original = QFileInfo(path).fileName();
    for (ImportedBody& body : result.bodies) {
      if (body.name == copied) body.name = original;
      QStringList outer = body.assemblyPath.split(QLatin1Char('/'));
      std::replace(outer.begin(), outer.end(), copied, original);
      body.assemblyPath = outer.join(QLatin1Char('/'));
    }
  }

 private:
  bool openCopy(const Job& job) {
    const QFileInfo info(job.path);
    copy_ = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") +
                                             info.completeBaseName() + QStringLiteral(".XXXXXX.") +
                                             info.suffix());
    if (copy_->open()) return true;
    copy_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tarvik-XXXXXX.") +
                                             info.suffix());
    return copy_->open();
  }

  std::unique_ptr<QTemporaryFile> copy_;
};

// The kernel tells text from binary STL by its own rule (the first 134 bytes
// all below 0x7F make text, whatever they hold) and its text parser reads
// past its line buffers on files cut short or not text at all. So the
// kernel is handed binary STL only: a text file is parsed here and written
// to a binary copy, and a binary file the kernel would take for text gets a
// copy whose header says binary.
constexpr qint64 kStlKernelProbe = 134;
constexpr qint64 kMaxStlLine = 4096;

void putFloat(char* at, double value) {
  qToLittleEndian<float>(float(value), at);
}

struct TextStl {
  qint64 facets = 0;
  QString error;  // a refusal; empty when the copy holds the facets
};

// Writes the text file's facets to `out` as binary STL. A facet cut short by
// the file's end is left out, as the kernel does; one with more than three
// corners is split into a fan.
TextStl textStlToBinary(const QString& path, QIODevice& out) {
  TextStl result;
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = readFailureCause(path, errno);
    return result;
  }
  QByteArray header(80, char(0xFF));
  std::memcpy(header.data(), "Tarvik: STL aus Text", 20);
  if (out.write(header) != 80 || out.write(QByteArray(4, '\0')) != 4) {
    result.error = QStringLiteral("STL-Datei konnte nicht gelesen werden");
    return result;
  }
  const auto broken = [&](qint64 line, const char* what) {
    result.error =
        QStringLiteral("Die STL-Datei ist beschädigt: %1 in Zeile %2").arg(QString::fromUtf8(what)).arg(line);
    return result;
  };
  std::vector<std::array<double, 3>> corners;
  std::array<double, 3> normal{};
  bool inFacet = false;
  qint64 lineNo = 0;
  while (!file.atEnd()) {
    const QByteArray raw = file.readLine(kMaxStlLine);
    ++lineNo;
    if (!raw.endsWith('\n') && !file.atEnd()) return broken(lineNo, "Zeile zu lang");
    // A last line without its line break may be cut anywhere: it ends the
    // facet it belongs to unread, like the lines it would have led to.
    if (!raw.endsWith('\n') && !raw.trimmed().startsWith("endsolid") &&
        !raw.trimmed().startsWith("endfacet") && !raw.trimmed().startsWith("endloop") &&
        !raw.trimmed().isEmpty())
      break;
    const QList<QByteArray> words = raw.simplified().split(' ');
    const QByteArray keyword = words.first().toLower();
    const auto numbers = [&](qsizetype from, std::array<double, 3>& xyz) {
      if (words.size() < from + 3) return false;
      for (int k = 0; k < 3; ++k) {
        bool ok = false;
        xyz[std::size_t(k)] = words[from + k].toDouble(&ok);
        if (!ok) return false;
      }
      return true;
    };
    if (keyword.isEmpty() || keyword == "solid" || keyword == "endsolid" || keyword == "outer" ||
        keyword == "endloop")
      continue;
    if (keyword == "facet") {
      if (inFacet) return broken(lineNo, "Dreieck ohne Abschluss");
      inFacet = true;
      corners.clear();
      normal = {};
      if (words.size() > 1 && !numbers(2, normal)) return broken(lineNo, "ungültige Normale");
    } else if (keyword == "vertex") {
      std::array<double, 3> xyz{};
      if (!inFacet || !numbers(1, xyz)) return broken(lineNo, "ungültiger Eckpunkt");
      for (const double v : xyz) {
        if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
          result.error = numbersOutOfRange("STL");
          return result;
        }
      }
      if (corners.size() >= 64) return broken(lineNo, "zu viele Eckpunkte in einem Dreieck");
      corners.push_back(xyz);
    } else if (keyword == "endfacet") {
      if (!inFacet || corners.size() < 3) return broken(lineNo, "Dreieck mit weniger als drei Eckpunkten");
      inFacet = false;
      for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        char facet[50] = {};
        for (int i = 0; i < 3; ++i) putFloat(facet + 4 * i, normal[std::size_t(i)]);
        const std::array<std::size_t, 3> picked{0, k, k + 1};
        for (int v = 0; v < 3; ++v) {
          for (int i = 0; i < 3; ++i)
            putFloat(facet + 12 + 12 * v + 4 * i, corners[picked[std::size_t(v)]][std::size_t(i)]);
        }
        if (out.write(facet, 50) != 50) {
          result.error = QStringLiteral("STL-Datei konnte nicht gelesen werden");
          return result;
        }
        if (++result.facets > std::numeric_limits<qint32>::max()) return broken(lineNo, "zu viele Dreiecke");
      }
    } else {
      return broken(lineNo, "unerwarteter Inhalt");
    }
  }
  char count[4];
  qToLittleEndian<quint32>(quint32(result.facets), count);
  if (!out.seek(80) || out.write(count, 4) != 4)
    result.error = QStringLiteral("STL-Datei konnte nicht gelesen werden");
  return result;
}

// Whether the kernel would take this binary file for text.
bool kernelTakesForText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(kStlKernelProbe);
  return head.size() < kStlKernelProbe ||
         std::all_of(head.begin(), head.end(), [](char c) { return uchar(c) <= uchar('~'); });
}

// A copy of a binary file whose first header byte marks it as binary.
bool copyMarkedBinary(const QString& path, QFile& out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray chunk = file.read(qint64(1) << 20);
  if (chunk.isEmpty()) return false;
  chunk[0] = char(0xFF);
  do {
    if (out.write(chunk) != chunk.size()) return false;
  } while (!(chunk = file.read(qint64(1) << 20)).isEmpty());
  return out.flush();
}

void readStl(Job& job) {
  if (const std::optional<QString> refused = binaryStlTooShort(job.path)) {
    job.result.error = *refused;
    return;
  }
  const QString noTriangles = QStringLiteral("STL-Datei enthält keine Dreiecke");
  const QString unreadable = QStringLiteral("STL-Datei konnte nicht gelesen werden");
  ReaderCopy copy;
  if (isTextStl(job.path)) {
    QFile* out = copy.create(job);
    if (!out) {
      job.result.error = unreadable;
      return;
    }
    const TextStl text = textStlToBinary(job.path, *out);
    if (!text.error.isEmpty() || text.facets == 0 || !out->flush()) {
      job.result.error = !text.error.isEmpty() ? text.error : text.facets == 0 ? noTriangles : unreadable;
      return;
    }
  } else if (kernelTakesForText(job.path)) {
    // Too short for one facet, or a header and facet all below 0x7F.
    QFile* out = QFileInfo(job.path).size() < kStlKernelProbe ? nullptr : copy.create(job);
    if (!out || !copyMarkedBinary(job.path, *out)) {
      job.result.error = out ? unreadable : noTriangles;
      return;
    }
  }
  const Handle(Poly_Triangulation) mesh = RWStl::ReadFile(job.file.constData(), M_PI / 2.0, job.range());
  if (mesh.IsNull() || mesh->NbTriangles() == 0) {
    job.result.error = noTriangles;
    return;
  }
  TopoDS_Face face;
  BRep_Builder().MakeFace(face, mesh);
  addFileBody(job, face);
  copy.restoreNames(job.result, job.path);
}

bool hasTriangles(const TopoDS_Shape& shape) {
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (!mesh.IsNull() && mesh->NbTriangles() > 0) return true;
  }
  return false;
}

void readMeshScene(Job& job) {
  bool read = false;
  ReaderCopy text;
  QString note;
  if (job.suffix == QLatin1String("obj")) {
    const QString refusal = objRefusal(job.path);
    if (!refusal.isEmpty()) {
      job.result.error = refusal;
      return;
    }
    if (!text.prepare(job)) {
      job.result.error = QStringLiteral("OBJ-Datei konnte nicht gelesen werden");
      return;
    }
    RWObj_CafReader reader;
    reader.SetDocument(job.document);
    reader.SetFileLengthUnit(0.001);
    reader.SetSystemLengthUnit(0.001);
    read = reader.Perform(job.file.constData(), job.range());
  } else {
    const QString refusal = gltfRefusal(job.path);
    if (!refusal.isEmpty()) {
      job.result.error = refusal;
      return;
    }
    const GltfTriangles triangles = gltfTriangleLists(job.path);
    if (!triangles.error.isEmpty()) {
      job.result.error = triangles.error;
      return;
    }
    if (!triangles.rewritten.isEmpty() && !text.replace(job, triangles.rewritten)) {
      job.result.error = QStringLiteral("glTF-Datei konnte nicht gelesen werden");
      return;
    }
    note = triangles.note;
    RWGltf_CafReader reader;
    reader.SetDocument(job.document);
    reader.SetSystemLengthUnit(0.001);
    reader.SetSystemCoordinateSystem(RWMesh_CoordinateSystem_Zup);
    read = reader.Perform(job.file.constData(), job.range());
  }
  if (!read) {
    job.result.error = job.result.format + QStringLiteral("-Datei konnte nicht gelesen werden");
    return;
  }
  collectXcafBodies(job.document, job.result);
  text.restoreNames(job.result, job.path);
  // The kernel keeps a mesh whose data it does not take as a body without
  // triangles, which no export writes: such bodies are left out and named,
  // so that the bodies reported are the bodies written.
  QStringList empty;
  job.result.bodies.removeIf([&](const ImportedBody& body) {
    if (hasTriangles(body.shape)) return false;
    empty.append(QStringLiteral("„%1“").arg(body.name));
    return true;
  });
  if (!empty.isEmpty()) {
    const QString skipped =
        QStringLiteral("Netze ohne lesbare Dreiecke übersprungen: ") + empty.join(QStringLiteral(", "));
    note = note.isEmpty() ? skipped : note + QStringLiteral("; ") + skipped;
    if (job.result.bodies.isEmpty()) {
      job.result.ok = false;
      job.result.error =
          job.result.format + QStringLiteral("-Datei enthält keine lesbaren Dreiecke (") + skipped + ')';
    }
  }
  if (job.result.ok) job.result.note = note;
}

// B-rep text is read whole before the kernel parses it.
constexpr qint64 kMaxBrepBytes = qint64(2) << 30;

void readBrep(Job& job) {
  const QString unreadable = QStringLiteral("BREP-Datei konnte nicht gelesen werden");
  QFile file(job.path);
  QByteArray bytes;
  if (!file.open(QIODevice::ReadOnly) || readBounded(file, kMaxBrepBytes, bytes) != BoundedRead::Ok) {
    job.result.error = unreadable;
    return;
  }
  // The reader stops at the end of the bytes; a last line without its line
  // feed would otherwise look cut short.
  if (!bytes.isEmpty() && !std::isspace(static_cast<unsigned char>(bytes.back()))) bytes.append('\n');
  TopoDS_Shape shape;
  bool meshesValid = true;
  bool rangesBounded = true;
  bool basesReadable = true;
  const KernelRead outcome = readKernelStream(bytes, [&](std::istream& stream) {
    basesReadable = brepBasesReadable(stream);
    if (!basesReadable) return;
    stream.clear();
    stream.seekg(0);
    BRepTools::Read(shape, stream, BRep_Builder());
    meshesValid = meshNodesValid(shape);
    rangesBounded = edgeRangesBounded(shape);
  });
  if (!basesReadable) {
    job.result.error = QStringLiteral(
        "Die BREP-Datei ist beschädigt: eine Kurve oder Fläche baut auf Geometrie auf, die sich nicht lesen "
        "lässt");
    return;
  }
  if (outcome == KernelRead::OverBudget) {
    job.result.error =
        QStringLiteral("Die BREP-Datei verlangt mehr Speicher, als ihre Größe zulässt; sie ist beschädigt");
    return;
  }
  if (outcome != KernelRead::Done || shape.IsNull() || !meshesValid) {
    job.result.error = unreadable;
    return;
  }
  if (!rangesBounded) {
    job.result.error =
        QStringLiteral("Die BREP-Datei ist beschädigt: eine Kante reicht über mehr als ±%1 ihrer Kurve")
            .arg(QLocale::c().toString(kMaxEdgeParameter, 'f', 0));
    return;
  }
  addFileBody(job, shape);
}

// The whole file is handed to the reader; no part file comes near this.
constexpr qint64 kMaxParasolidBytes = qint64(1) << 30;

void readParasolidFile(Job& job) {
  QFile file(job.path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    job.result.error = readFailureCause(job.path, errno);
    return;
  }
  QByteArray bytes;
  switch (readBounded(file, kMaxParasolidBytes, bytes)) {
    case BoundedRead::Ok:
      break;
    case BoundedRead::TooLarge:
      job.result.error = QStringLiteral("Die Parasolid-Datei ist zu groß (über 1 GB)");
      return;
    case BoundedRead::Failed:
      job.result.error = readFailureCause(job.path, errno);
      return;
  }
  QString message;
  const QList<ImportedBody> bodies = readParasolid(bytes, &message);
  const QString baseName = QFileInfo(job.path).completeBaseName();
  for (ImportedBody body : bodies) {
    if (body.name.isEmpty()) body.name = baseName;
    job.result.bodies.append(body);
  }
  job.result.ok = !bodies.isEmpty();
  if (job.result.ok) {
    job.result.note = message;
  } else {
    job.result.error = message.isEmpty() ? QStringLiteral("Keine Körper gefunden") : message;
  }
}

void readSolidEdgeFile(Job& job) {
  job.result = readSolidEdge(job.path, job.steps ? job.steps : job.progress);
}

void readFusionFile(Job& job) {
  const QString format = job.result.format;
  job.result = readFusion(job.path, job.steps ? job.steps : job.progress, job.stop);
  if (job.result.format.isEmpty()) job.result.format = format;
}

struct Branch {
  const char* suffixes[4];  // unused places stay null
  const char* label;        // null where the reader names the format itself
  bool mesh;
  bool xcaf;    // reads through an XCAF document
  bool kernel;  // a kernel reader that opens the file itself
  void (*read)(Job&);
};

const Branch kBranches[] = {
    {{"step", "stp"}, "STEP", false, true, true, readStep},
    {{"iges", "igs"}, "IGES", false, true, true, readIges},
    {{"stl"}, "STL", true, false, true, readStl},
    {{"obj"}, "OBJ", true, true, true, readMeshScene},
    {{"gltf", "glb"}, "glTF", true, true, true, readMeshScene},
    {{"brep", "brp"}, "BREP", false, false, false, readBrep},
    {{"x_b", "xmt_bin", "x_t", "xmt_txt"}, "Parasolid", false, false, true, readParasolidFile},
    {{"par", "psm", "asm"}, nullptr, false, false, true, readSolidEdgeFile},
    {{"f3d", "f3z"}, "Autodesk Fusion", false, false, true, readFusionFile},
};

const Branch* branchFor(const QString& suffix) {
  for (const Branch& branch : kBranches) {
    for (const char* name : branch.suffixes) {
      if (name && suffix == QLatin1String(name)) return &branch;
    }
  }
  return nullptr;
}

// The kernel's readers run on the reader thread, with its large stack and
// under a memory budget by the file's size; progress reaches the caller on its
// own thread.
void readOnKernelThread(const Branch& branch, Job& job) {
  std::atomic<int> percent{-1};
  int shown = -1;
  std::mutex stepsMutex;
  std::vector<std::pair<int, QString>> steps;
  if (job.progress) {
    job.bridge = newProgressBridge([&](int value, const QString&) { percent = value; }, job.stop);
    job.steps = [&](int value, const QString& text) {
      const std::lock_guard lock(stepsMutex);
      steps.emplace_back(value, text);
    };
  }
  const auto report = [&] {
    std::vector<std::pair<int, QString>> pending;
    {
      const std::lock_guard lock(stepsMutex);
      pending.swap(steps);
    }
    for (const auto& [value, text] : pending) job.progress(value, text);
    const int value = percent;
    if (value < 0 || value == shown) return;
    shown = value;
    job.progress(value, QString());
  };
  const KernelRead outcome = runKernelReader(
      QFileInfo(job.path).size(), [&] { branch.read(job); }, report);
  job.steps = {};
  if (job.progress) report();
  if (outcome == KernelRead::Done) return;
  job.result.ok = false;
  job.result.bodies.clear();
  job.result.error =
      outcome == KernelRead::OverBudget
          ? QStringLiteral("Die %1-Datei verlangt mehr Speicher, als ihre Größe zulässt; sie ist beschädigt")
                .arg(job.result.format)
          : job.result.format + QStringLiteral("-Datei konnte nicht gelesen werden");
}

}  // namespace

QString importFilter() {
  return QStringLiteral(
      "Alle unterstützten Dateien (*.tvpart *.tvasm *.step *.stp *.iges *.igs *.stl *.obj *.gltf *.glb "
      "*.brep *.brp *.x_b *.x_t *.par *.psm *.asm *.f3d *.f3z);;Tarvik (*.tvpart *.tvasm);;"
      "STEP (*.step *.stp);;IGES (*.iges *.igs);;STL (*.stl);;OBJ (*.obj);;glTF (*.gltf *.glb);;"
      "BREP (*.brep *.brp);;Parasolid (*.x_b *.x_t);;Solid Edge (*.par *.psm *.asm);;"
      "Autodesk Fusion (*.f3d *.f3z);;Alle Dateien (*)");
}

bool isImportable(const QString& path) {
  static const QSet<QString> suffixes = [] {
    QSet<QString> all;
    for (const Branch& branch : kBranches) {
      for (const char* name : branch.suffixes) {
        if (name) all.insert(QString::fromLatin1(name));
      }
    }
    return all;
  }();
  return suffixes.contains(QFileInfo(path).suffix().toLower());
}

ImportResult importShapes(const QString& path, const ProgressCallback& progress,
                          const std::function<bool()>& stop) {
  ImportResult result;
  Job job{path,
          QFile::encodeName(path),
          QFileInfo(path).suffix().toLower(),
          progress,
          progress ? newProgressBridge(progress, stop) : Handle(Message_ProgressIndicator)(),
          {},
          result};
  job.stop = stop;
  const Branch* branch = branchFor(job.suffix);
  if (!branch) {
    result.error = QStringLiteral("Unbekanntes Dateiformat .") + job.suffix;
    return result;
  }
  // The label and mesh flag are known before reading, so that a failed read
  // still tells the user what was tried.
  if (branch->label) result.format = QString::fromLatin1(branch->label);
  if (branch->read == readSolidEdgeFile) result.format = solidEdgeFormat(path);
  result.mesh = branch->mesh;
  // Said before any reader runs: the readers take a file they cannot open, or
  // an empty one, for a damaged file of their format.
  const QFileInfo file(path);
  if (!file.exists() || file.isDir() || !file.isReadable()) {
    const QString cause = readFailureCause(path);
    result.error = cause.left(1).toUpper() + cause.mid(1);
    return result;
  }
  // A pipe or a device would hold the reader up for good, or feed it without end.
  if (const QString special = notRegularFileCause(path); !special.isEmpty()) {
    result.error = special;
    return result;
  }
  if (file.isFile() && file.size() == 0) {
    result.error = QStringLiteral("Die Datei ist leer (0 Byte)");
    return result;
  }
  // The document is made and closed outside the signal guard, which would
  // jump over its closing.
  std::optional<XcafScope> scope;
  if (branch->xcaf) {
    scope.emplace();
    job.document = scope->document();
  }
  try {
    if (branch->kernel) {
      readOnKernelThread(*branch, job);
    } else {
      guarded([&] { branch->read(job); });
    }
  } catch (const Standard_Failure& failure) {
    result.ok = false;
    result.error = QStringLiteral("Fehler beim Lesen: %1").arg(failureText(failure));
  } catch (const std::exception& failure) {
    result.ok = false;
    result.error = QStringLiteral("Fehler beim Lesen: %1").arg(QString::fromLocal8Bit(failure.what()));
  } catch (...) {
    result.ok = false;
    result.error = QStringLiteral("Fehler beim Lesen: Unbekannter Fehler");
  }
  // A reader stopped part way may hand back what it had read so far.
  if (stop && stop()) {
    result.ok = false;
    result.bodies.clear();
    result.error = kImportStopped;
  }
  BackgroundRelease::drop(std::move(job.leftover));
  return result;
}

}  // namespace tvk::io
