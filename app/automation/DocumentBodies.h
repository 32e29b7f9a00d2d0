// The bodies of a document as conversions and macro exports write them.
#pragma once

#include <QList>
#include <vector>

namespace tvk::io {
struct ExportBody;
}
namespace tvk::model {
class Document;
struct NamedShape;
}  // namespace tvk::model

namespace tvk::app {

// The bodies of the last recompute in ascending id, without those the user hid,
// named as the document shows them and all in the default body colour.
QList<io::ExportBody> visibleBodies(const model::Document& document);
// The same bodies (or only the one with that id when it is not 0, hidden or
// not), each in the colour the user gave it: what the window's own exports
// (the export command, macros, variants) write. Each is a copy without the
// triangulation the view left on it, so that a mesh format is meshed anew at
// the export's own quality.
QList<io::ExportBody> visibleBodiesInColour(const model::Document& document, int onlyBody = 0);
// Named shapes as export bodies in the default body colour.
QList<io::ExportBody> exportBodies(const std::vector<model::NamedShape>& shapes);

}  // namespace tvk::app
