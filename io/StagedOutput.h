// Writing files through a scratch folder beside the target, for writers that
// open files by name themselves.
#pragma once

#include "io/AtomicFile.h"

#include <QString>

#include <memory>

namespace tvk::io {

class OwnedTemporary;

// The kernel's writers put companion files (OBJ materials, glTF buffers) next
// to the main file and refer to them by name; writing all of them under their
// final names into a scratch folder and moving them over only after success
// keeps those references and never leaves a half-written file at the target.
// The target is what AtomicFile replaces: a link is followed, the permission
// bits of the file there are kept, and a device or pipe is refused.
class StagedOutput {
 public:
  explicit StagedOutput(const QString& target);
  ~StagedOutput();

  // False when the target is refused or no scratch folder could be made.
  bool ok() const { return scratch_ != nullptr; }
  // Why not, in German; empty where only the system's error code tells.
  QString refusal() const { return refusal_; }
  int error() const { return error_; }
  // Where the writer is to put the main file.
  QString stagedPath() const { return staged_; }
  // Moves every staged file into the target's folder, the main file last, each
  // replacing any file of that name. False when the main file is missing or a
  // move fails.
  bool commit();

 private:
  OutputTarget target_;
  std::unique_ptr<OwnedTemporary> scratch_;
  QString staged_;
  QString refusal_;
  int error_ = 0;
};

}  // namespace tvk::io
