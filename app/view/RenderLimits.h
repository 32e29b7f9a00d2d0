// The largest picture the 3D view renders offscreen: far above the sizes the
// program offers; beyond them the kernel's dump would allocate gigabytes, or
// fail on the way.
#pragma once

#include <QtGlobal>

namespace tvk::app {

inline constexpr int kMaxRenderSide = 16384;
inline constexpr qint64 kMaxRenderPixels = qint64(8192) * 8192;

}  // namespace tvk::app
