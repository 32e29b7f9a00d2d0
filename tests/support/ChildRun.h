// Runs the current test once more in a process of its own, for cases that
// need the application object made differently (another scale factor, a real
// X display) or a process held to fewer processors.
#pragma once

#include <QStringList>

namespace tvk::test {

// True inside the process that rerunCurrentTest started.
bool inChildRun();

// Reruns the current test with the extra NAME=value entries and expects it to
// pass there; the child's output is shown when it does not. With processors
// above 0 the child may use only that many of this process's processors
// (where the system lets a process be held to some).
void rerunCurrentTest(const QStringList& env, int processors = 0);

}  // namespace tvk::test
