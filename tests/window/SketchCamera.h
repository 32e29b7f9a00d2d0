// The fixed camera of the sketch tests: looking down onto XY at a known scale,
// so that pixel radii and pixel probes are exact.
#pragma once

#include "app/view/Viewer.h"

#include <AIS_AnimationCamera.hxx>

#include <QJsonArray>
#include <QJsonObject>

namespace tvk::test {

// One pixel is mmPerPixel; the origin lies on a whole pixel near the view's
// centre, so that lines along the axes cover whole pixel rows.
inline void sketchTopView(app::Viewer& viewer, double mmPerPixel) {
  viewer.ViewAnimation()->Stop();
  const double cx = mmPerPixel / 2 * (viewer.width() % 2);
  const double cy = mmPerPixel / 2 * (viewer.height() % 2);
  viewer.cameraFromJson(QJsonObject{{"eye", QJsonArray{cx, cy, 500}},
                                    {"center", QJsonArray{cx, cy, 0}},
                                    {"up", QJsonArray{0, 1, 0}},
                                    {"scale", mmPerPixel * viewer.height()},
                                    {"perspective", false}},
                        false);
}

}  // namespace tvk::test
