// Temporary files and scratch folders that never outlive their process for
// long: a run ended by a termination signal removes its own, and a later run
// removes those of a run that was killed outright.
#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace tvk::io {

// A temporary file or scratch folder of this process. Its name tells that it
// is one of ours (a hidden prefix and a random part, then as much of the name
// it stands for as fits wherever that name fits), and the process holds a lock
// on it while it lives, which the system lets go when the process ends in any
// way. A later process thus tells what a killed one left from what a running
// one still uses, and removes only the former. SIGTERM, SIGINT and SIGHUP
// remove every temporary of the process before it ends.
class OwnedTemporary {
 public:
  enum class Kind { File, Folder };

  // Made in folder, once the leftovers of ended processes there are gone.
  // Null when it cannot be made, with the system's error code in *error.
  static std::unique_ptr<OwnedTemporary> create(Kind kind, const QString& folder, const QString& name,
                                                int* error = nullptr);
  // Removes it, unless it was released.
  ~OwnedTemporary();
  OwnedTemporary(const OwnedTemporary&) = delete;
  OwnedTemporary& operator=(const OwnedTemporary&) = delete;

  QString path() const { return path_; }
  // The handle that holds the lock; a file's is open for reading and writing.
  int handle() const { return handle_; }
  // It was renamed over its target: nothing is left to remove.
  void release();

 private:
  OwnedTemporary(Kind kind, QString path, int handle, int slot);

  Kind kind_;
  QString path_;
  int handle_;
  int slot_;  // in the list the termination signals clear; -1: not in it
};

// Removes the temporaries and scratch folders in folder whose process has
// ended. A process looks at each folder once; create() calls this.
void removeLeftoverTemporaries(const QString& folder);

// A closed terminal, Ctrl-C or a plain `kill` between two renames would leave
// a mix of old and new files; while one of these lives, the termination
// signals wait, and then take their usual course. A SIGKILL or a power cut
// cannot be held off: against those the window stays as short as the renames.
class TerminationHeld {
 public:
  TerminationHeld();
  ~TerminationHeld();
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace tvk::io
