// The environment of the programs Tarvik starts and exchanges numbers with.
#pragma once

#include <QProcessEnvironment>

namespace tvk::io {

// The user's environment for a program that is handed files or whose figures
// are read back (the mesher, the solver, the video tools): it writes and reads
// numbers in the C locale's notation whatever the user's locale is, and keeps
// the user's language for everything else.
QProcessEnvironment programEnvironment();

}  // namespace tvk::io
