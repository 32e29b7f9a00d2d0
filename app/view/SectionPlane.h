// Where the section view cuts: at the first selected face when it is planar,
// else through the middle of the model parallel to the XZ plane.
#pragma once

#include "app/view/Pick.h"
#include "model/SharedMap.h"

#include <gp_Pln.hxx>

#include <optional>

#include <QList>
#include <QString>

namespace tvk::model {
struct Body;
}

namespace tvk::app {

struct SectionPlane {
  gp_Pln plane;
  QString message;  // the toast that tells the user which plane it is
};

// Only the first face among the picks is tried; a curved one falls back to the
// model's middle. The box counts every body, hidden ones too; without bodies
// the plane passes through the origin.
SectionPlane sectionPlaneFor(const QList<Pick>& picks, const model::SharedMap<int, model::Body>& bodies);

}  // namespace tvk::app
