// The note a dying process leaves for the next start: the step that was
// running, as the first line of "absturz.txt". Written from fixed buffers by
// handlers that may run inside a crash, where nothing may be allocated.
#pragma once

namespace tvk::app::diagnostics {

// Remembers where the note goes (local 8-bit path, cut to 1023 bytes) and
// installs the handlers for fatal signals and std::terminate, each passing on
// to the handler it replaced. Faults the kernel turns into exceptions inside
// its guarded blocks leave no note: the program recovers from them.
void armCrashNote(const char* notePath);

// The running step, at most 127 bytes kept; "Start" until the first step.
void setCrashStep(const char* step);
const char* crashStep();

}  // namespace tvk::app::diagnostics
