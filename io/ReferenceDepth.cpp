#include "io/ReferenceDepth.h"

#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>

#include <algorithm>
#include <vector>

namespace tvk::io {
namespace {

std::vector<int> sharedNumbers(const Interface_Graph& graph, int entity) {
  std::vector<int> numbers;
  for (Interface_EntityIterator it = graph.Shareds(graph.Entity(entity)); it.More(); it.Next()) {
    const int number = graph.EntityNumber(it.Value());
    if (number > 0) numbers.push_back(number);
  }
  return numbers;
}

}  // namespace

bool referencesBounded(const Interface_Graph& graph) {
  const int count = graph.Size();
  constexpr int kUnseen = 0;
  constexpr int kOnPath = -1;
  // Per entity: unseen, on the current path, or the length of the longest
  // chain starting there.
  std::vector<int> height(std::size_t(count) + 1, kUnseen);
  struct Frame {
    int entity;
    std::vector<int> shareds;
    std::size_t next = 0;
    int longest = 0;
  };
  std::vector<Frame> path;
  for (int root = 1; root <= count; ++root) {
    if (height[root] != kUnseen) continue;
    height[root] = kOnPath;
    path.push_back({root, sharedNumbers(graph, root)});
    while (!path.empty()) {
      Frame& top = path.back();
      if (top.next < top.shareds.size()) {
        const int child = top.shareds[top.next++];
        if (height[child] == kOnPath) return false;
        if (height[child] != kUnseen) {
          top.longest = std::max(top.longest, height[child]);
          continue;
        }
        if (int(path.size()) >= kMaxReferenceDepth) return false;
        height[child] = kOnPath;
        path.push_back({child, sharedNumbers(graph, child)});
        continue;
      }
      const int done = top.longest + 1;
      height[top.entity] = done;
      path.pop_back();
      if (done > kMaxReferenceDepth) return false;
      if (!path.empty()) path.back().longest = std::max(path.back().longest, done);
    }
  }
  return true;
}

}  // namespace tvk::io
