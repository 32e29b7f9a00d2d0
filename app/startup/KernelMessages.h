// Windowless runs speak German on both streams: their own result lines on
// standard output, their errors on standard error, nothing else. The geometry
// kernel reports progress, statistics and caught exceptions in English, some
// through its messenger and some straight to the C++ streams, and Qt prints
// notices such as the one about a missing runtime folder.
#pragma once

namespace tvk::app {

// Silences all of those for the rest of the process. The program's own lines
// go through the C streams and stay.
void quietWindowlessRun();

// A run with the window prints nothing of the kernel either: its messenger's
// warnings and failures go into the run's log, the rest nowhere.
void routeKernelMessagesToLog();

// Nor of Qt's own notices (a missing runtime folder, a damaged PNG, a painter
// used wrongly): English remarks for developers, they reach the run's log
// through the crash log's handler when it is on, and the terminal only under
// QT_FORCE_STDERR_LOGGING. The program's own lines through Qt's logging begin
// with "Tarvik" and stay. Installed before the application object exists.
void routeQtMessagesOffTerminal();

}  // namespace tvk::app
