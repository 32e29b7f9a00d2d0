#include "io/ShapeBlob.h"

#include "io/KernelStream.h"
#include "io/MeshCheck.h"
#include "io/ZipReader.h"

#include <BinTools.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>

#include <QByteArray>
#include <QtEndian>

namespace tvk::io {
namespace {

// Blobs arrive from part files and the clipboard, so the size the block
// declares is checked before anything is allocated: deflate cannot shrink data
// by more than about 1032:1, and no body of a part comes near a gibibyte.
constexpr quint32 kMaxBlobBytes = 0x40000000;
constexpr quint64 kMaxRatio = 1032;

// qUncompress would trust the declared length and keep doubling its buffer for
// streams that inflate beyond it; this reads the same layout within bounds.
QByteArray uncompressBounded(const QByteArray& block) {
  if (block.size() <= 4) return {};
  const quint32 declared = qFromBigEndian<quint32>(block.constData());
  const quint64 packed = quint64(block.size() - 4);
  if (declared == 0 || declared > kMaxBlobBytes || declared > packed * kMaxRatio) return {};
  QByteArray out = inflateZlib(block.constData() + 4, qint64(packed), declared);
  // Anything but exactly the declared length is damaged or cut short.
  if (out.size() != qsizetype(declared)) return {};
  return out;
}

}  // namespace

QString shapeToBlob(const TopoDS_Shape& shape) {
  std::ostringstream stream(std::ios::out | std::ios::binary);
  BinTools::Write(shape, stream, Standard_True, Standard_False, BinTools_FormatVersion_VERSION_4);
  const std::string bytes = stream.str();
  const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  return QString::fromLatin1(qCompress(raw, 6).toBase64());
}

TopoDS_Shape shapeFromBlob(const QString& text, bool* unpacked) {
  const QByteArray bytes = uncompressBounded(QByteArray::fromBase64(text.toLatin1()));
  if (unpacked) *unpacked = !bytes.isEmpty();
  if (bytes.isEmpty()) return {};
  TopoDS_Shape shape;
  bool meshesValid = true;
  // The check walks the whole shape, which damaged data may have broken, so
  // it runs under the reader's guard, too.
  KernelRead outcome = KernelRead::Done;
  try {
    outcome = readKernelStream(bytes, [&](std::istream& stream) {
      BinTools::Read(shape, stream);
      meshesValid = meshNodesValid(shape);
    });
  } catch (const Standard_Failure&) {
    // The kernel's reader catches a refused allocation itself and fails
    // later for another reason, in English; a count beyond the data is the
    // likely cause either way.
    outcome = KernelRead::OverBudget;
  }
  switch (outcome) {
    case KernelRead::Done:
      break;
    case KernelRead::Stopped:
      throw Standard_Failure("Die B-rep-Daten sind zu tief verschachtelt oder brechen vorzeitig ab");
    case KernelRead::OverBudget:
      throw Standard_Failure("Die B-rep-Daten sind beschädigt: sie nennen mehr Elemente, als sie enthalten");
  }
  if (!meshesValid) throw Standard_Failure("Die Netze der B-rep-Daten nennen fehlende Knoten");
  return shape;
}

}  // namespace tvk::io
