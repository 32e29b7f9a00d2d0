#include <QJsonDocument>
#include <atomic>
#include <bit>
#include <gp_Ax3.hxx>

#include "model/Document.h"
#include "model/StableHash.h"
#include "sketch/Sketch.h"
#include "sketch/SketchJson.h"

namespace tvk::model {

namespace {

std::atomic<std::uint64_t> computations{0};

std::uint64_t regionKey(const tvk::sketch::Sketch& sketch, const gp_Ax3& plane) {
  const std::uint64_t c = sketchContentHash(sketch);
  const gp_Pnt& o = plane.Location();
  const gp_Dir& n = plane.Direction();
  const gp_Dir& x = plane.XDirection();
  const double mix =
      o.X() * 1.3 + o.Y() * 7.1 + o.Z() * 13.7 + n.X() * 3 + n.Y() * 5 + n.Z() * 11 + x.X() * 17 + x.Y() * 19;
  // Both zeros give the same key.
  const std::uint64_t t = (mix == 0 ? 0 : std::bit_cast<std::uint64_t>(mix)) + 0x9e3779b9u;
  return c ^ ((c << 6) + t);
}

}  // namespace

const std::vector<tvk::sketch::ProfileRegion>& Document::sketchRegions(Feature& feature,
                                                                       const gp_Ax3& plane) const {
  if (!feature.sketch) {
    feature.regions.clear();
    return feature.regions;
  }
  const std::uint64_t key = regionKey(*feature.sketch, plane);
  if (key == feature.regionKey && !feature.regions.empty()) return feature.regions;
  ++computations;
  feature.regions = tvk::sketch::profileRegions(*feature.sketch, plane);
  feature.regionKey = key;
  return feature.regions;
}

std::uint64_t Document::sketchRegionComputations() {
  return computations.load();
}

}  // namespace tvk::model
