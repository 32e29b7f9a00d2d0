#include "model/ResultReuse.h"

#include <TopoDS_Shape.hxx>
#include <algorithm>
#include <utility>

namespace tvk::model {

namespace {

bool same(const gp_XYZ& a, const gp_XYZ& b) {
  return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z();
}
bool same(const gp_Pnt& a, const gp_Pnt& b) {
  return same(a.XYZ(), b.XYZ());
}
bool same(const gp_Dir& a, const gp_Dir& b) {
  return same(a.XYZ(), b.XYZ());
}
bool same(const gp_Ax3& a, const gp_Ax3& b) {
  return same(a.Location(), b.Location()) && same(a.Direction(), b.Direction()) &&
         same(a.XDirection(), b.XDirection()) && same(a.YDirection(), b.YDirection());
}
bool same(const gp_Ax1& a, const gp_Ax1& b) {
  return same(a.Location(), b.Location()) && same(a.Direction(), b.Direction());
}
// The very same shape: topology, placement and orientation.
bool same(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  return a.IsEqual(b);
}
bool same(const SheetFlange& a, const SheetFlange& b) {
  return same(a.start, b.start) && same(a.direction, b.direction) && same(a.outward, b.outward) &&
         a.edgeLength == b.edgeLength && a.angle == b.angle && a.flatLength == b.flatLength &&
         a.onBase == b.onBase;
}
bool same(const Body& a, const Body& b) {
  return a.id == b.id && a.owner == b.owner && same(a.shape, b.shape) && a.name == b.name &&
         a.isSheet == b.isSheet && a.thickness == b.thickness && a.bendRadius == b.bendRadius &&
         a.kFactor == b.kFactor && same(a.basePlane, b.basePlane) &&
         std::equal(a.flanges.begin(), a.flanges.end(), b.flanges.begin(), b.flanges.end(),
                    [](const SheetFlange& x, const SheetFlange& y) { return same(x, y); }) &&
         a.info == b.info;
}
// The sketch object is left out: states are re-pointed at the live sketches,
// and its content is what counts.
bool same(const SketchEntry& a, const SketchEntry& b) {
  return a.featureId == b.featureId && a.content == b.content && same(a.plane, b.plane);
}
bool same(const ToolRecord& a, const ToolRecord& b) {
  return same(a.shape, b.shape) && a.op == b.op && a.targets == b.targets;
}
bool same(const HoleMark& a, const HoleMark& b) {
  return same(a.point, b.point) && same(a.direction, b.direction) && a.majorDiameter == b.majorDiameter &&
         a.minorDiameter == b.minorDiameter && a.pitch == b.pitch && a.length == b.length &&
         a.internal == b.internal && a.modeled == b.modeled && a.leftHand == b.leftHand &&
         a.label == b.label && a.featureId == b.featureId;
}
bool same(const std::vector<HoleMark>& a, const std::vector<HoleMark>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const HoleMark& x, const HoleMark& y) { return same(x, y); });
}

template <class T>
bool agrees(const SharedMap<int, T>& now, const SharedMap<int, T>& then, const MapReads<int>& reads) {
  if (reads.all) {
    if (now.sharesWith(then)) return true;
    return std::equal(now.begin(), now.end(), then.begin(), then.end(), [](const auto& a, const auto& b) {
      return a.first == b.first && same(a.second, b.second);
    });
  }
  for (const int key : reads.keys) {
    const auto a = now.find(key);
    const auto b = then.find(key);
    if ((a == now.end()) != (b == then.end())) return false;
    if (a != now.end() && !same(a->second, b->second)) return false;
  }
  return true;
}

// Entries are written only where they differ, so that an unchanged one stays
// shared with the states before.
template <class T>
void carry(SharedMap<int, T>& now, const SharedMap<int, T>& after, const MapReads<int>& reads) {
  if (reads.all) {
    now = after;
    return;
  }
  for (const int key : reads.keys) {
    const auto b = after.find(key);
    const auto a = std::as_const(now).find(key);
    if (b == after.end()) {
      if (a != now.end()) now.erase(key);
    } else if (a == now.end() || !same(a->second, b->second)) {
      now.insert_or_assign(key, b->second);
    }
  }
}

void settle(MapReads<int>& reads) {
  if (reads.all) {
    reads.keys.clear();
    return;
  }
  std::sort(reads.keys.begin(), reads.keys.end());
  reads.keys.erase(std::unique(reads.keys.begin(), reads.keys.end()), reads.keys.end());
}

}  // namespace

StateRecording::StateRecording(BuildState& state)
    : state_(&state), inputs_(std::allocate_shared<CacheInputs>(RecordAllocator<CacheInputs>())) {
  state.bodies.record(&inputs_->bodies);
  state.planes.record(&inputs_->planes);
  state.axes.record(&inputs_->axes);
  state.sketches.record(&inputs_->sketches);
  state.tools.record(&inputs_->tools);
}

StateRecording::~StateRecording() {
  stop();
}

void StateRecording::stop() {
  if (!state_) return;
  state_->bodies.record(nullptr);
  state_->planes.record(nullptr);
  state_->axes.record(nullptr);
  state_->sketches.record(nullptr);
  state_->tools.record(nullptr);
  state_ = nullptr;
}

std::shared_ptr<const CacheInputs> StateRecording::finish(BuildState before) {
  stop();
  for (MapReads<int>* reads :
       {&inputs_->bodies, &inputs_->planes, &inputs_->axes, &inputs_->sketches, &inputs_->tools})
    settle(*reads);
  inputs_->before = std::move(before);
  return std::move(inputs_);
}

bool readsAgree(const BuildState& state, const CacheInputs& inputs) {
  const BuildState& then = inputs.before;
  return state.bodyCounter == then.bodyCounter && same(state.threads, then.threads) &&
         agrees(state.bodies, then.bodies, inputs.bodies) &&
         agrees(state.planes, then.planes, inputs.planes) && agrees(state.axes, then.axes, inputs.axes) &&
         agrees(state.sketches, then.sketches, inputs.sketches) &&
         agrees(state.tools, then.tools, inputs.tools);
}

void applyResult(BuildState& state, const CachedResult& result) {
  const CacheInputs& inputs = *result.inputs;
  const BuildState& after = result.state;
  carry(state.bodies, after.bodies, inputs.bodies);
  carry(state.planes, after.planes, inputs.planes);
  carry(state.axes, after.axes, inputs.axes);
  carry(state.sketches, after.sketches, inputs.sketches);
  carry(state.tools, after.tools, inputs.tools);
  if (!same(state.threads, after.threads)) state.threads = after.threads;
  state.bodyCounter = after.bodyCounter;
}

}  // namespace tvk::model
