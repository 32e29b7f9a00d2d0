// Writing whole files so that a failure never leaves a truncated file over
// the previous one. Every writer of the program that produces its bytes in
// memory goes through here.
#pragma once

#include <QByteArray>
#include <QString>

namespace tvk::io {

// Writes bytes to a temporary file beside path and renames it over path; true
// only when every byte was written and the rename succeeded. On failure the
// existing file is untouched and error (when given) says why: in German where
// the system tells a cause of its own (disk full, size limit, permission),
// else in the system's words.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace tvk::io
