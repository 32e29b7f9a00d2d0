// The colour every body has until it is given another: a light steel grey.
#pragma once

namespace tvk::io {

// sRGB components.
inline constexpr double kDefaultBodyRed = 0.72;
inline constexpr double kDefaultBodyGreen = 0.76;
inline constexpr double kDefaultBodyBlue = 0.82;

}  // namespace tvk::io
