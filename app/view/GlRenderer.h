// Which OpenGL renderer draws the 3D view: the view notes its name on the
// application once it has a context, so that the settings can say whether
// the graphics card or a software rasteriser draws.
#pragma once

#include <QString>

namespace tvk::app {

// The application property holding the renderer's name (GL_RENDERER).
inline constexpr char kGlRendererProperty[] = "glRenderer";

// True for the software rasterisers drivers fall back to (Mesa's llvmpipe,
// softpipe and swrast, SwiftShader, Windows' basic render driver and GDI).
bool isSoftwareRenderer(const QString& renderer);

}  // namespace tvk::app
