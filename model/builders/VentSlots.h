// Rows of ventilation slots, shared by the vent feature and the enclosure.
#pragma once

namespace tvk::model {

// Throws FeatureError when a row would hold more slots than are worth
// building one Boolean for.
void checkSlotCount(int count);

}  // namespace tvk::model
