// What the fuzz targets share: the bytes as a file of a given name in a
// scratch folder, for the readers that take a path.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tvk::fuzz {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

// Writes the bytes to a file of that name in the process's scratch folder and
// returns its path; the file is replaced by the next call.
QString asFile(const QByteArray& bytes, const QString& name);

// Sets up what every target needs once: the kernel's signal guard, an
// application object, quiet streams.
void initOnce();

}  // namespace tvk::fuzz
