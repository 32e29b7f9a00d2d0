// Why writing a file failed, worded for the user: a full disk, the file-size
// limit or missing permission each have their own German text, instead of the
// system's English one (or none, where the failure surfaced late).
#pragma once

#include <QString>

namespace tvk::io {

// The cause of a failed write of about `bytes` bytes to path, from the system
// error code taken right after the failure (0 when there is none); where the
// code says nothing specific, the target's folder and the limits are looked at.
// Empty when nothing tells a cause (a writer that refused its data).
QString writeFailureCause(int error, const QString& path, qint64 bytes);

// "der Datenträger ist voll" when the file system holding folder has next to
// no room or no free file entries left, else empty: the cause of a failure
// that comes without an error number (a child process that could not write).
QString fullDiskCause(const QString& folder);

// Whether the system error code says that data did not reach the disk (full,
// over the size limit, an I/O error). Some of the kernel's writers report
// success after such an error; the code left behind still tells.
bool lostWriteError(int error);

// Makes a write past the process's file-size limit fail like any other write
// error; by default the system ends the process for it. Called once at start.
void reportOversizeWritesAsErrors();

}  // namespace tvk::io
