// ACIS/ShapeManager binary blobs: the records, then every edge and vertex
// record built as the face builder would meet them.
#include "fuzz/FuzzInput.h"

// Before the guard, whose macro rethrows it.
#include <Standard_Failure.hxx>

#include "io/KernelGuard.h"
#include "io/SabCurves.h"

namespace {

template <typename F>
void tolerant(F&& build) {
  try {
    tvk::io::guarded(std::forward<F>(build));
  } catch (const Standard_Failure&) {
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QByteArray bytes = tvk::fuzz::bytesOf(data, size);
  tvk::io::SabStream stream;
  stream.data = QByteArrayView(bytes);
  try {
    tvk::io::parseSab(stream);
  } catch (const std::exception&) {
    return 0;
  }
  tvk::io::SabContext context(stream);
  for (const tvk::io::SabRecord& record : stream.records) {
    if (record.type == "edge") tolerant([&] { (void)tvk::io::sabCurve(context, record); });
    if (record.type == "vertex") tolerant([&] { (void)tvk::io::sabVertices(context, record); });
  }
  return 0;
}
