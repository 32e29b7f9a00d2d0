#include "app/view/GifLzw.h"

#include <array>
#include <vector>

namespace tvk::app {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMaxCode = 4095;
constexpr int kMaxWidth = 12;

// Codes packed least significant bit first into sub-blocks of 255 bytes.
class BitPacker {
 public:
  explicit BitPacker(QByteArray& out) : out_(out) {}

  void put(int code, int width) {
    bits_ |= std::uint32_t(code) << pending_;
    pending_ += width;
    while (pending_ >= 8) {
      pushByte(std::uint8_t(bits_ & 0xFF));
      bits_ >>= 8;
      pending_ -= 8;
    }
  }

  // Pads the last byte with zero bits and closes the data with the terminator.
  void finish() {
    if (pending_ > 0) pushByte(std::uint8_t(bits_ & 0xFF));
    bits_ = 0;
    pending_ = 0;
    if (fill_ > 0) emitBlock();
    out_.append('\0');
  }

 private:
  void pushByte(std::uint8_t byte) {
    block_[fill_++] = byte;
    if (fill_ == 255) emitBlock();
  }
  void emitBlock() {
    out_.append(char(fill_));
    out_.append(reinterpret_cast<const char*>(block_.data()), fill_);
    fill_ = 0;
  }

  QByteArray& out_;
  std::uint32_t bits_ = 0;
  int pending_ = 0;
  std::array<std::uint8_t, 255> block_{};
  int fill_ = 0;
};

// The string table: (prefix code, next index) → code, by open addressing.
// At most 3838 entries live at once, so 8192 slots stay less than half full
// and emptying the table is cheap.
class LzwTable {
 public:
  LzwTable() : keys_(kSlots, -1), codes_(kSlots, 0) {}

  void clear() { std::fill(keys_.begin(), keys_.end(), -1); }

  // The code of the pair, or −1 with `slot` at the place to insert it.
  int find(int prefix, int index, int& slot) const {
    const int key = (prefix << 8) | index;
    slot = int((std::uint32_t(key) * 2654435761u) >> (32 - kSlotBits));
    while (keys_[slot] >= 0) {
      if (keys_[slot] == key) return codes_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    return -1;
  }
  void insert(int slot, int prefix, int index, int code) {
    keys_[slot] = (prefix << 8) | index;
    codes_[slot] = std::uint16_t(code);
  }

 private:
  static constexpr int kSlotBits = 13;
  static constexpr int kSlots = 1 << kSlotBits;
  std::vector<int> keys_;
  std::vector<std::uint16_t> codes_;
};

}  // namespace

QByteArray gifLzwCode(const std::uint8_t* indices, std::size_t count) {
  QByteArray out;
  out.reserve(qsizetype(count / 2 + 64));
  BitPacker packer(out);
  LzwTable table;
  int width = 9;
  int nextCode = kFirstFreeCode;
  packer.put(kClearCode, width);
  if (count > 0) {
    int prefix = indices[0];
    for (std::size_t i = 1; i < count; ++i) {
      const int p = indices[i];
      int slot = 0;
      const int code = table.find(prefix, p, slot);
      if (code >= 0) {
        prefix = code;
        continue;
      }
      packer.put(prefix, width);
      if (nextCode > kMaxCode) {
        packer.put(kClearCode, width);
        table.clear();
        nextCode = kFirstFreeCode;
        width = 9;
      } else {
        table.insert(slot, prefix, p, nextCode);
        if (nextCode >= (1 << width) && width < kMaxWidth) ++width;
        ++nextCode;
      }
      prefix = p;
    }
    packer.put(prefix, width);
  }
  packer.put(kEndCode, width);
  packer.finish();
  return out;
}

}  // namespace tvk::app
