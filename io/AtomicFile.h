// Writing whole files so that a failure never leaves a truncated file over
// the previous one. Every writer of the program goes through here: those that
// produce their bytes in memory, those that stream them, and other programs
// that write a file of their own (the video encoder).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

namespace tvk::io {

class OwnedTemporary;

// What a path names once its symbolic links are followed: the file to
// replace (or to make), and what is there now.
struct OutputTarget {
  enum class Kind { Missing, File, Folder, Stream, Other };
  QString path;
  Kind kind = Kind::Missing;
  int mode = -1;  // the permission bits of an existing file
};
OutputTarget outputTarget(const QString& path);
// Why a target that is no file (a folder, a device, a pipe, a socket) is not
// replaced, naming it as given; empty for files and new names.
QString notAFileRefusal(const OutputTarget& target, const QString& given);

// What a writer does with a target that is a character device or a named
// pipe: refuse it, or write its bytes into it (a G-code stream to a pipe or
// a terminal). A block device or a socket is always refused.
enum class SpecialTargets { Refused, WrittenInto };

// A file that appears at its path only whole: its bytes go to a temporary
// file beside the path (the same folder, so that the rename is atomic), are
// forced to the disk, and only then is the temporary renamed over the path.
// Destroyed or discarded uncommitted, it removes its temporary and leaves the
// file at the path as it was. A path that is a symbolic link replaces the
// file the link names, which keeps its permission bits; a device or a pipe is
// never replaced. Every failure tells its cause (when error is given) in German
// where the system tells one of its own (disk full, size limit, permission),
// else in the system's words.
class AtomicFile {
 public:
  explicit AtomicFile(const QString& path, SpecialTargets specials = SpecialTargets::Refused);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the empty temporary, with the permissions of the file it will
  // replace (new files: the usual ones for the user).
  bool open(QString* error = nullptr);
  // Where the bytes go until commit; another program may write this file
  // itself (truncating it is fine) instead of write(). Empty for a stream.
  QString temporaryPath() const;
  bool write(const QByteArray& bytes, QString* error = nullptr);
  // Forces what was written, by write() or by another program, to the disk;
  // the file stays under its temporary name. commit() does this on its own.
  bool finish(QString* error = nullptr);
  // Renames the finished temporary over the path. The folder's new entry is
  // forced to the disk too, unless the caller does that itself after several
  // renames (syncFolder false), so that nothing slow stands between them.
  bool commit(QString* error = nullptr, bool syncFolder = true);
  void discard();

 private:
  bool fail(QString* error, int code);

  QString given_;
  SpecialTargets specials_;
  OutputTarget target_;
  std::unique_ptr<OwnedTemporary> temporary_;
  QFile file_;
  qint64 written_ = 0;
  bool finished_ = false;
  bool stream_ = false;
};

// Writes bytes to a temporary file beside path and renames it over path; true
// only when every byte reached the disk and the rename succeeded. On failure
// the existing file is untouched and no temporary is left.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     SpecialTargets specials = SpecialTargets::Refused);

struct FileBytes {
  QString path;
  QByteArray bytes;
};

// Files that belong together (a drawing and its inspection plan): all are
// written to the disk under temporary names first and renamed into place only
// when every one is whole, one right after the other, so that the renames are
// the only moment a mix of old and new files can be seen. On failure none of
// the files is replaced and no temporary is left; error names the file.
bool writeFilesAtomic(const std::vector<FileBytes>& files, QString* error = nullptr);

}  // namespace tvk::io
