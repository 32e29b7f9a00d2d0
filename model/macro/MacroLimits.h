// Bounds of one macro run. Macro files come from outside, so a typo or a
// hostile file must end with a message instead of running for hours or
// exhausting memory; the bounds lie far above what real macros need.
#pragma once

#include <QString>

namespace tvk::model::macrolimits {

inline constexpr int kMaxLines = 100000;
// Recorded lines carry a feature's whole parameters, imported shapes included.
inline constexpr int kMaxLineLength = 16 * 1024 * 1024;
inline constexpr long long kMaxTextLength = 64LL * 1024 * 1024;
// The refusal of a longer text, whether it is read from a file or run.
inline QString tooLargeText() {
  return QStringLiteral("Makro zu groß (mehr als %1 MB)").arg(kMaxTextLength >> 20);
}
inline constexpr int kMaxLoopPasses = 10000;        // of one loop
inline constexpr long long kMaxRunPasses = 100000;  // of all loops of a run
inline constexpr int kMaxLoopDepth = 32;
// Every loop pass prepares its body again; this bounds the work of big
// bodies that the pass count alone would let run for hours.
inline constexpr long long kMaxCharacters = 256LL * 1024 * 1024;
// Each new feature or parameter makes every later recompute longer.
inline constexpr int kMaxNewFeatures = 1000;
inline constexpr int kMaxNewParameters = 1000;

}  // namespace tvk::model::macrolimits
