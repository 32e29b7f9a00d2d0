// One entry of a document's recompute result cache.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "model/BuildState.h"
#include "model/RecordPool.h"

namespace tvk::model {

// What a feature's executor read of the state it was built on: that state,
// and per map the entries it reached. The result stands for any state that
// agrees with it there (and in the counter and hole marks, which are not
// recorded per entry).
struct CacheInputs {
  BuildState before;
  MapReads<int> bodies, planes, axes, sketches, tools;
};

struct CachedResult {
  BuildState state;  // after the feature, or before it when the feature failed
  QString error;
  QString warning;
  // The key of the feature itself (its text and the values it names), and
  // what it read; without inputs the entry is found only by its chained key.
  std::uint64_t own = 0;
  std::shared_ptr<const CacheInputs> inputs;
};

// The cache by chained key, and the newest chained key of each feature's own
// key; their records come from the record pool.
using ResultCache =
    std::unordered_map<std::uint64_t, CachedResult, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                       RecordAllocator<std::pair<const std::uint64_t, CachedResult>>>;
using NewestResults =
    std::unordered_map<std::uint64_t, std::uint64_t, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                       RecordAllocator<std::pair<const std::uint64_t, std::uint64_t>>>;

}  // namespace tvk::model
