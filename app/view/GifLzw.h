// The variable-width LZW coder of GIF image data.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace tvk::app {

// Codes the palette indices of one frame with the minimum code size 8: the
// data sub-blocks of at most 255 bytes, then the block terminator.
QByteArray gifLzwCode(const std::uint8_t* indices, std::size_t count);

}  // namespace tvk::app
