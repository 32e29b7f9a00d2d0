// Ending the program while threads of its own are still inside a library.
#pragma once

#include <atomic>

namespace tvk::io {

// A thread still inside a library (the geometry kernel, a solver, the BLAS)
// when the program ends would run on while the libraries' exit handlers and
// statics are torn down, and fault. Registers an exit handler that, while
// `running` is above 0, ends the process with its status before those run:
// exit handlers run in reverse order of registration, so it must be called
// after the libraries are loaded, before the first such thread starts.
// Call it once per counter; the counter must live to the program's end.
void endBeforeTheLibrariesWhileRunning(const std::atomic<int>& running);

// Ends the process by the signal as if no handler had taken it (a core dump
// where that is the signal's default). Async-signal-safe, for handlers that
// have done their part.
void endBySignalDefault(int number);

}  // namespace tvk::io
