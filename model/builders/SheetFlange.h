// The normal by which flanges find the faces on either side of a plate edge.
#pragma once

class TopoDS_Face;
class gp_Dir;

namespace tvk::model {

// The normal of a planar face pointing out of the material. Throws
// FeatureError for a face that is not planar.
gp_Dir outwardNormal(const TopoDS_Face& face);

}  // namespace tvk::model
