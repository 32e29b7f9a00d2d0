// Which items of the sketch overlay a paint draws: a drag keeps a picture of
// what it leaves in place and paints only the rest.
#pragma once

#include <cstddef>
#include <vector>

namespace tvk::app {

// Entities by their index in the sketch's entity list, dimensions by their
// label index and glyphs by their index in the screen layout.
struct PaintItems {
  std::vector<bool> entities;
  std::vector<bool> dimensions;
  std::vector<bool> glyphs;

  // Every item when there is no choice.
  static bool drawn(const PaintItems* only, const std::vector<bool> PaintItems::*kind, size_t index) {
    return !only || (index < (only->*kind).size() && (only->*kind)[index]);
  }
};

}  // namespace tvk::app
