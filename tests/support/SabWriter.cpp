#include "tests/support/SabWriter.h"

#include <cstring>

namespace tvk::test {

SabWriter::SabWriter(Magic magic, std::optional<double> unit) {
  data_ = magic == Magic::Asm8   ? "ASM BinaryFile8"
          : magic == Magic::Asm4 ? "ASM BinaryFile4"
                                 : "ACIS BinaryFile";
  width_ = magic == Magic::Asm8 ? 8 : 4;
  for (int i = 0; i < 4; ++i) little(i == 0 ? 21800 : 0, width_);
  if (unit) {
    string("Tarvik Testdaten").string("ACIS 21.0.1 NT").string("Wed Dec 16 06:00:00 2026");
    number(*unit).number(1e-6).number(1e-10);
  }
}

SabWriter& SabWriter::little(std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) data_.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  return *this;
}

SabWriter& SabWriter::tag(int tag) {
  return little(static_cast<std::uint64_t>(tag), 1);
}

SabWriter& SabWriter::raw(const QByteArray& bytes) {
  data_.append(bytes);
  return *this;
}

SabWriter& SabWriter::byteInt(std::uint8_t value) {
  return tag(2).little(value, 1);
}
SabWriter& SabWriter::shortInt(std::int16_t value) {
  return tag(3).little(static_cast<std::uint16_t>(value), 2);
}
SabWriter& SabWriter::integer(std::int64_t value) {
  return tag(4).little(static_cast<std::uint64_t>(value), width_);
}

SabWriter& SabWriter::single(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return tag(5).little(bits, 4);
}

SabWriter& SabWriter::rawDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return little(bits, 8);
}

SabWriter& SabWriter::number(double value) {
  return tag(6).rawDouble(value);
}

SabWriter& SabWriter::string(const std::string& text, int lengthBytes) {
  tag(lengthBytes == 1 ? 7 : lengthBytes == 2 ? 8 : 9).little(text.size(), lengthBytes);
  data_.append(text.data(), static_cast<qsizetype>(text.size()));
  return *this;
}

SabWriter& SabWriter::longString(const std::string& text) {
  tag(18).little(text.size(), 4);
  data_.append(text.data(), static_cast<qsizetype>(text.size()));
  return *this;
}

SabWriter& SabWriter::boolean(bool value) {
  return tag(value ? 10 : 11);
}
SabWriter& SabWriter::pointer(std::int64_t record) {
  return tag(12).little(static_cast<std::uint64_t>(record), width_);
}

SabWriter& SabWriter::typeName(const std::string& text) {
  tag(13).little(text.size(), 1);
  data_.append(text.data(), static_cast<qsizetype>(text.size()));
  return *this;
}

SabWriter& SabWriter::typeNamePart(const std::string& text) {
  tag(14).little(text.size(), 1);
  data_.append(text.data(), static_cast<qsizetype>(text.size()));
  return *this;
}

SabWriter& SabWriter::subtypeBegin() {
  return tag(15);
}
SabWriter& SabWriter::subtypeEnd() {
  return tag(16);
}
SabWriter& SabWriter::recordEnd() {
  return tag(17);
}

SabWriter& SabWriter::position(double x, double y, double z) {
  tag(19);
  for (double v : {x, y, z}) rawDouble(v);
  return *this;
}

SabWriter& SabWriter::direction(double x, double y, double z) {
  tag(20);
  for (double v : {x, y, z}) rawDouble(v);
  return *this;
}

SabWriter& SabWriter::enumeration(std::int64_t value) {
  return tag(21).little(static_cast<std::uint64_t>(value), width_);
}

SabWriter& SabWriter::pair(double a, double b) {
  tag(22);
  for (double v : {a, b}) rawDouble(v);
  return *this;
}

SabWriter& SabWriter::longInt(std::int64_t value) {
  return tag(23).little(static_cast<std::uint64_t>(value), 8);
}

std::int64_t SabWriter::begin(const std::string& type, std::optional<std::int64_t> number) {
  if (number) integer(*number);
  std::size_t from = 0;
  for (std::size_t hyphen; (hyphen = type.find('-', from)) != std::string::npos; from = hyphen + 1)
    typeNamePart(type.substr(from, hyphen - from));
  typeName(type.substr(from));
  const std::int64_t index = number ? *number : count_;
  ++count_;
  return index;
}

SabWriter& SabWriter::entityHeader() {
  return pointer(-1).integer(-1).pointer(-1);
}

SabWriter& SabWriter::endMarker(const std::string& name) {
  typeName(name);
  ++count_;
  return *this;
}

std::int64_t SabWriter::point(double x, double y, double z) {
  const std::int64_t index = begin("point");
  entityHeader().position(x, y, z).recordEnd();
  return index;
}

std::int64_t SabWriter::vertex(std::int64_t pointRecord) {
  const std::int64_t index = begin("vertex");
  entityHeader().pointer(-1).integer(0).pointer(pointRecord).recordEnd();
  return index;
}

std::int64_t SabWriter::straight(const double root[3], const double dir[3]) {
  const std::int64_t index = begin("straight-curve");
  entityHeader().position(root[0], root[1], root[2]).direction(dir[0], dir[1], dir[2]);
  subtypeBegin().typeName("range").subtypeEnd().recordEnd();
  return index;
}

std::int64_t SabWriter::ellipse(const double centre[3], const double normal[3], const double major[3],
                                double ratio) {
  const std::int64_t index = begin("ellipse-curve");
  entityHeader().position(centre[0], centre[1], centre[2]).direction(normal[0], normal[1], normal[2]);
  direction(major[0], major[1], major[2]).number(ratio).recordEnd();
  return index;
}

std::int64_t SabWriter::intcurve(bool reversed, int degree, const std::vector<double>& knots,
                                 const std::vector<int>& multiplicities, const std::vector<double>& poles,
                                 const std::vector<double>& weights) {
  const std::int64_t index = begin("intcurve-curve");
  entityHeader().boolean(reversed).subtypeBegin().typeName("exactcur").integer(0);
  typeName(weights.empty() ? "nubs" : "nurbs")
      .integer(degree)
      .enumeration(0)
      .integer(static_cast<std::int64_t>(knots.size()));
  for (std::size_t k = 0; k < knots.size(); ++k) number(knots[k]).integer(multiplicities[k]);
  for (std::size_t i = 0; i * 3 + 2 < poles.size(); ++i) {
    number(poles[3 * i]).number(poles[3 * i + 1]).number(poles[3 * i + 2]);
    if (!weights.empty()) number(weights[i]);
  }
  number(0.0).subtypeEnd().recordEnd();
  return index;
}

std::int64_t SabWriter::edge(std::int64_t start, std::int64_t end, std::int64_t curve, bool reversed) {
  const std::int64_t index = begin("edge");
  entityHeader().pointer(start).number(0.0).pointer(end).number(1.0).pointer(-1).pointer(curve).boolean(
      reversed);
  string("unknown").recordEnd();
  return index;
}

QByteArray SabWriter::finish(bool withEndMarker) {
  if (withEndMarker) endMarker();
  return data_;
}

}  // namespace tvk::test
