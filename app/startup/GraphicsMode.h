// Before the application object exists: which windowing platform Qt uses and
// whether OpenGL is drawn by the graphics driver or by Mesa's software renderer.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tvk::app {

// On a Wayland desktop with an X server at hand, run through X11.
void preferX11OnWayland();

// Conversions and icon runs need no display: without one they run offscreen.
void useHeadlessPlatform(int argc, char** argv);

// What the graphics-mode decision found.
struct GraphicsDecision {
  bool made = false;        // false when the arguments skip the decision
  bool wasPending = false;  // a start before this one ended without drawing
  QVariant previousMark;    // "glStartPending" as this start found it
  QString softwareReason;   // empty: the graphics driver renders
};

// Mesa keeps compiled shaders in a cache folder and maps the cache's index
// file into memory: on a full disk the first write to that mapping ends the
// process with SIGBUS, before any window shows. Where the folder the cache
// would use cannot be written or has no room, the cache is switched off for
// this run. A choice the environment already makes is left as it is.
void keepShaderCacheOffFullDisk();

// Reads TARVIK_GL or the setting "gl", falls back to software rendering after a
// start that drew no frame or on a virtual machine, sets the Mesa variables and
// marks this start as pending until the 3D view draws.
GraphicsDecision decideGraphicsMode(int argc, char** argv);

// A run without a window draws no frame and is no graphics crash either: the
// pending mark goes back to what the previous start left.
void settleStartPending(const GraphicsDecision& decision);

// A window run that ends by itself before its view drew (a refused file, a
// failed export or screenshot) did not crash: while the mark is still this
// process's own, it is settled as after a run without a window.
void settleStartPendingAtEnd();
// Ends the process at once with the status, as a run that ends by itself
// does (no window closes, nothing of it is written back), the mark settled.
[[noreturn]] void endRunNow(int status);

// The identification texts of the files, each trimmed and followed by a blank.
QString readMachineIdentification(const QStringList& files);
// The first known virtual-machine name found in the text, as spelled in the
// table; empty when none is found.
QString virtualMachineName(const QString& identification);

}  // namespace tvk::app
