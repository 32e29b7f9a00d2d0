// Small operations the review tools share: who is writing, where a picked
// element or the whole model is annotated, and the German names of the
// records' keys.
#pragma once

#include "app/view/Pick.h"

#include <gp_Pnt.hxx>

#include <QString>

namespace tvk::model {
class Document;
}

namespace tvk::app {

// The setting "titleBlock/Gezeichnet", else the environment's USER, else
// "Unbekannt"; only emptiness counts.
QString currentUserName();
// The point at which a picked element is annotated, in model coordinates:
// the vertex; the curve at the middle of the edge's parameter range; the
// surface at the middle of the face's UV bounds (it may lie outside the
// trimmed face, in a hole); the volume centre of anything else; the origin
// for no shape.
gp_Pnt anchorOfSelection(const Pick& pick);
// The centre of the bounding box of all bodies of the final build, hidden
// ones included; the origin without bodies.
gp_Pnt anchorOfModel(const model::Document& document);
// "dd.MM.yyyy HH:mm" of now, local time, as review records stamp it.
QString reviewTimeStamp();

}  // namespace tvk::app
