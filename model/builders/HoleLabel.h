// The callout of a thread in holes, on shafts and in drawings.
#pragma once

#include <QString>

namespace tvk::model {

struct ThreadSize;

// The thread's name with a decimal comma, "-LH" for a left-hand thread, then
// " – durchgehend" for a through thread or " – <length> tief".
QString holeLabel(const ThreadSize& row, double length, bool through, bool leftHand);

}  // namespace tvk::model
