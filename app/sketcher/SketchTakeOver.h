// Taking the edges of given picks into the edited sketch, without the scene's
// selection.
#pragma once

#include "app/view/Pick.h"

#include <QList>

namespace tvk::app {

class SketchEditor;

// One undo step with a fixed sketch curve for every straight or circular edge
// of the picks' shapes; with none, no step and a warning. Returns how many
// edges were taken over.
int takeOverPicks(SketchEditor& editor, const QList<Pick>& picks);

}  // namespace tvk::app
