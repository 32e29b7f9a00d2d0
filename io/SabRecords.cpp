#include "io/SabRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvk::io {

namespace {

constexpr std::int64_t kMinimumSize = 32;
constexpr std::int64_t kMagicSize = 15;
constexpr int kHeaderValues = 6;
constexpr int kUnitValue = 3;

[[noreturn]] void endsEarly() {
  throw SabError("SAB-Daten enden vorzeitig");
}

// The bytes of a field of the given size at the position, after checking that
// it lies within the data; the position moves past it.
const unsigned char* take(SabStream& stream, std::int64_t bytes) {
  if (bytes > stream.data.size() - stream.position) endsEarly();
  const auto* field = reinterpret_cast<const unsigned char*>(stream.data.data()) + stream.position;
  stream.position += bytes;
  return field;
}

std::uint64_t littleEndian(const unsigned char* bytes, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::int64_t signedField(SabStream& stream, int width) {
  const std::uint64_t raw = littleEndian(take(stream, width), width);
  if (width == 8) return static_cast<std::int64_t>(raw);
  const std::uint64_t sign = std::uint64_t{1} << (width * 8 - 1);
  return static_cast<std::int64_t>((raw ^ sign) - sign);
}

double doubleField(SabStream& stream) {
  const std::uint64_t raw = littleEndian(take(stream, 8), 8);
  double value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

float floatField(SabStream& stream) {
  const auto raw = static_cast<std::uint32_t>(littleEndian(take(stream, 4), 4));
  float value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

bool atEnd(const SabStream& stream) {
  return stream.position >= stream.data.size();
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// What one decoded value takes beyond its fixed-size record: a text longer
// than the string's own buffer lives on the heap.
std::int64_t heapBytes(const std::string& text) {
  return text.size() > std::string().capacity() ? static_cast<std::int64_t>(text.size()) + 1 : 0;
}

// Counts what the decoded records take and ends the parse once they outgrow
// the bound: a blob of one-byte tags would otherwise take 70 times its size.
class RecordMemory {
 public:
  explicit RecordMemory(std::int64_t blobSize)
      : limit_(kSabRecordMemoryFactor * blobSize + kSabRecordAllowance) {}

  void add(std::int64_t bytes) {
    used_ += bytes;
    if (used_ > limit_) throw SabError("SAB-Daten zu umfangreich");
  }

  // Makes room for one more element, counting the list by the capacity it
  // takes rather than by its elements.
  template <typename T>
  void makeRoom(std::vector<T>& list) {
    if (list.size() < list.capacity()) return;
    const std::size_t grown = std::max<std::size_t>(16, 2 * list.capacity());
    add(static_cast<std::int64_t>((grown - list.capacity()) * sizeof(T)));
    list.reserve(grown);
  }

 private:
  std::int64_t limit_;
  std::int64_t used_ = 0;
};

}  // namespace

const SabValue& SabFieldCursor::next() {
  if (index < 0 || static_cast<std::size_t>(index) >= record->values.size())
    throw SabError("Datensatz " + record->type + " zu kurz");
  return record->values[static_cast<std::size_t>(index++)];
}

SabContext::SabContext(const SabStream& stream) : scale(stream.scale) {
  recordsByIndex.reserve(stream.records.size());
  for (const SabRecord& record : stream.records)
    if (record.index >= 0) recordsByIndex[record.index] = &record;
}

const SabRecord* SabContext::resolve(const SabValue& value) const {
  if (value.integer < 0) return nullptr;
  const auto found = recordsByIndex.find(value.integer);
  return found == recordsByIndex.end() ? nullptr : found->second;
}

std::string readSabString(SabStream& stream, int lengthBytes) {
  const auto length = static_cast<std::int64_t>(littleEndian(take(stream, lengthBytes), lengthBytes));
  const auto* bytes = take(stream, length);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

SabValue readSabTag(SabStream& stream) {
  using Kind = SabValue::Kind;
  if (atEnd(stream)) endsEarly();
  const int tag = *take(stream, 1);
  SabValue value;
  switch (tag) {
    case 2:
      value.integer = *take(stream, 1);
      break;
    case 3:
      value.integer = signedField(stream, 2);
      break;
    case 4:
    case 23:
      value.integer = signedField(stream, tag == 23 ? 8 : stream.intWidth);
      break;
    case 5:
      value.kind = Kind::Double;
      value.d[0] = floatField(stream);
      break;
    case 6:
      value.kind = Kind::Double;
      value.d[0] = doubleField(stream);
      break;
    case 7:
    case 8:
    case 9:
    case 18:
      value.kind = Kind::String;
      value.text = readSabString(stream, tag == 7 ? 1 : tag == 8 ? 2 : 4);
      break;
    case 10:
      value.kind = Kind::True;
      break;
    case 11:
      value.kind = Kind::False;
      break;
    case 12:
      value.kind = Kind::Pointer;
      value.integer = signedField(stream, stream.intWidth);
      break;
    case 13:
    case 14:
      value.kind = tag == 13 ? Kind::TypeName : Kind::TypeNamePart;
      value.text = readSabString(stream, 1);
      break;
    case 15:
      value.kind = Kind::SubtypeBegin;
      break;
    case 16:
      value.kind = Kind::SubtypeEnd;
      break;
    case 17:
      value.kind = Kind::RecordEnd;
      break;
    case 19:
    case 20:
      value.kind = tag == 19 ? Kind::Position : Kind::Direction;
      for (double& coordinate : value.d) coordinate = doubleField(stream);
      break;
    case 21:
      value.kind = Kind::Enum;
      value.integer = signedField(stream, stream.intWidth);
      break;
    case 22:
      value.kind = Kind::Pair;
      value.d[0] = doubleField(stream);
      value.d[1] = doubleField(stream);
      break;
    default:
      throw SabError("Unbekanntes SAB-Tag " + std::to_string(tag));
  }
  return value;
}

void parseSab(SabStream& stream) {
  using Kind = SabValue::Kind;
  const std::int64_t size = stream.data.size();
  if (size < kMinimumSize) throw SabError("Zu kurz für SAB");
  const char* magic = stream.data.data();
  if (std::memcmp(magic, "ASM BinaryFile8", kMagicSize) == 0)
    stream.intWidth = 8;
  else if (std::memcmp(magic, "ASM BinaryFile4", kMagicSize) == 0 ||
           std::memcmp(magic, "ACIS BinaryFile", kMagicSize) == 0)
    stream.intWidth = 4;
  else
    throw SabError("Kein ACIS/ShapeManager-Binärformat");
  stream.position = kMagicSize + 4 * stream.intWidth;
  if (stream.position > size) endsEarly();

  for (int i = 0; i < kHeaderValues; ++i) {
    const SabValue value = readSabTag(stream);
    // An infinite unit would make every body infinite: it counts as missing too.
    if (i == kUnitValue)
      stream.scale =
          value.kind == Kind::Double && value.d[0] > 0.0 && std::isfinite(value.d[0]) ? value.d[0] : 1.0;
  }

  RecordMemory memory(size);
  // Reused, so that every record's list is allocated once at its size.
  std::vector<SabValue> values;
  std::int64_t count = 0;
  while (!atEnd(stream)) {
    SabRecord record;
    SabValue value = readSabTag(stream);
    if (value.kind != Kind::TypeName && value.kind != Kind::TypeNamePart) {
      record.index = value.integer;
      value = readSabTag(stream);
    } else {
      record.index = count;
    }
    record.type = std::move(value.text);
    while (value.kind != Kind::TypeName) {
      value = readSabTag(stream);
      record.type += '-';
      record.type += value.text;
      memory.add(static_cast<std::int64_t>(value.text.size()) + 1);
    }
    memory.add(heapBytes(record.type));
    memory.makeRoom(stream.records);

    if (startsWith(record.type, "End-of-")) {
      const bool last = record.type == "End-of-ASM-data" || record.type == "End-of-ACIS-data";
      stream.records.push_back(std::move(record));
      if (last) break;
      ++count;
      continue;
    }

    values.clear();
    while (!atEnd(stream)) {
      value = readSabTag(stream);
      if (value.kind == Kind::RecordEnd) break;
      memory.add(static_cast<std::int64_t>(sizeof(SabValue)) + heapBytes(value.text));
      memory.makeRoom(values);
      values.push_back(std::move(value));
    }
    record.values.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    stream.records.push_back(std::move(record));
    ++count;
  }
}

void addSkipMessage(QStringList& list, const QString& text) {
  if (!list.contains(text, Qt::CaseSensitive)) list.append(text);
}

}  // namespace tvk::io
