// CalculiX's result files as the FE studies read them back: the first byte
// picks the study type, the rest is the ".frd" text and, after a line
// "@@dat", the ".dat" text of a modal study. The mesh has as many nodes as
// the second byte says.
#include "fuzz/FuzzInput.h"

#include "sim/CalculixResults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  if (size < 2) return 0;
  const QByteArray rest = tvk::fuzz::bytesOf(data + 2, size - 2);
  const qsizetype split = rest.indexOf("\n@@dat\n");
  const QString frd = tvk::fuzz::asFile(split < 0 ? rest : rest.left(split), QStringLiteral("job.frd"));
  const QString dat =
      tvk::fuzz::asFile(split < 0 ? QByteArray() : rest.mid(split + 7), QStringLiteral("job.dat"));
  tvk::sim::Result result;
  result.type = data[0] % 4;
  result.mesh.nodes.resize(data[1]);
  (void)tvk::sim::readCalculixResults(frd, dat, result);
  return 0;
}
