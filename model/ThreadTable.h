// The metric ISO thread table offered by hole and thread features and the
// bolt calculator, with the drill and seat sizes that belong to each thread.
#pragma once

#include <QString>

#include <vector>

namespace tvk::model {

// One metric thread; lengths in mm.
struct ThreadSize {
  const char* name;  // designation with a decimal point ("M10x1.25"), the lookup key
  double diameter;
  double pitch;
  double tapDrill;
  double clearanceHole;
  double counterboreDiameter;
  double counterboreDepth;
  double countersinkDiameter;
};

// The ISO metric profile by the pitch P: an external thread's minor diameter
// is d − 1.2269·P, its flank depth 0.6134·P; an internal thread's minor
// diameter is D − 1.0825·P.
inline constexpr double kExternalMinorByPitch = 1.2269;
inline constexpr double kExternalDepthByPitch = 0.6134;
inline constexpr double kInternalMinorByPitch = 1.0825;

// Coarse threads M1.6 to M36, then the fine threads.
const std::vector<ThreadSize>& threadTable();

// The first row whose name equals `name` exactly (case-sensitive), or null.
const ThreadSize* findThread(const QString& name);

// The designation as shown to the user, with a decimal comma ("M10x1,25").
QString threadLabel(const ThreadSize& row);

}  // namespace tvk::model
