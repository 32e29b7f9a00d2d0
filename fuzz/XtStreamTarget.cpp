// Parasolid transmit streams: the parse, then every surface, curve and vertex
// node built as a face's builder would ask for it.
#include "fuzz/FuzzInput.h"

#include "io/XtGeometry.h"

#include <Standard_Failure.hxx>

#include "io/KernelGuard.h"

#include <set>

namespace {

const std::set<int> kSurfaceCodes = {50, 51, 52, 53, 54, 56, 60, 67, 68, 120, 124};
const std::set<int> kCurveCodes = {30, 31, 32, 38, 130, 133, 134, 137};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QByteArray bytes = tvk::fuzz::bytesOf(data, size);
  tvk::io::XtStream stream;
  try {
    stream = tvk::io::parseXtStream(bytes);
  } catch (const std::exception&) {
    return 0;
  }
  tvk::io::XtBuildContext ctx;
  ctx.stream = &stream;
  for (const auto& [index, node] : stream.nodes) {
    const tvk::io::XtNode* n = &node;
    try {
      tvk::io::guarded([&] {
        if (kSurfaceCodes.count(n->type)) {
          (void)tvk::io::xtSurface(ctx, n);
        } else if (kCurveCodes.count(n->type)) {
          bool forward = true;
          bool approximated = false;
          (void)tvk::io::xtCurve(ctx, n, forward, approximated);
        } else if (n->type == 18) {
          (void)tvk::io::xtPoint(ctx, n);
        }
      });
    } catch (const Standard_Failure&) {
    } catch (const std::exception&) {
    }
  }
  return 0;
}
