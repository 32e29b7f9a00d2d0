// The status bar's short text for what is selected in the 3D view.
#pragma once

#include "app/view/Pick.h"

#include <QList>
#include <QString>

namespace tvk::model {
class Document;
}

namespace tvk::app {

// Empty for no picks; a face, edge or vertex with its body's name; a body or
// an origin plane by name; anything else as one element; several as a count.
QString selectionSummary(const QList<Pick>& picks, const model::Document& document);

}  // namespace tvk::app
