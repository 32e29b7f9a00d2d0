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
// Every file moved out is a target as AtomicFile takes one: a link is
// followed, the permission bits of the file there are kept, and a device,
// pipe, socket or folder is refused, which leaves all of them as they were.
class StagedOutput {
 public:
  // What the writer calls the main file: the target's own name, which the
  // companions derive theirs from and the main file refers to them by, or a
  // short one for a writer that makes only temporaries of its own beside it
  // (a name at the system's limit leaves no room for theirs).
  enum class Naming { AsTarget, Short };

  explicit StagedOutput(const QString& target, Naming naming = Naming::AsTarget);
  ~StagedOutput();

  // False when the target is refused or no scratch folder could be made.
  bool ok() const { return scratch_ != nullptr; }
  // Why the target or a companion was refused, or a move failed, in German;
  // empty where only the system's error code tells.
  QString refusal() const { return refusal_; }
  int error() const { return error_; }
  // Where the writer is to put the main file.
  QString stagedPath() const { return staged_; }
  // Moves every staged file to its target, the main file last, each
  // replacing what is there. The companions go beside the main file's target
  // (the file a link names), under the names the writer gave them. Nothing is
  // moved unless every target takes its file. False when the main file is
  // missing, a target is refused or a move fails.
  bool commit();

 private:
  QString given_;
  OutputTarget target_;
  std::unique_ptr<OwnedTemporary> scratch_;
  QString staged_;
  QString refusal_;
  int error_ = 0;
};

}  // namespace tvk::io
