// Writes ACIS/ShapeManager binary data (SAB) from the format's tag table, for
// fixtures: single tagged values, records with and without a leading number,
// and the entity records edges and vertices are read from.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvk::test {

class SabWriter {
 public:
  enum class Magic { Asm8, Asm4, Acis };

  // Writes the magic and the four header integers; with a unit, also the six
  // header values, the unit as the fourth (a tag-6 double). Without one the
  // caller writes the header values itself.
  explicit SabWriter(Magic magic = Magic::Asm8, std::optional<double> unit = 1.0);

  // Single tagged values, by tag number.
  SabWriter& raw(const QByteArray& bytes);
  SabWriter& byteInt(std::uint8_t value);                           // 2
  SabWriter& shortInt(std::int16_t value);                          // 3
  SabWriter& integer(std::int64_t value);                           // 4, the magic's width
  SabWriter& single(float value);                                   // 5
  SabWriter& number(double value);                                  // 6
  SabWriter& string(const std::string& text, int lengthBytes = 1);  // 7, 8, 9 (lengths 1, 2, 4)
  SabWriter& longString(const std::string& text);                   // 18
  SabWriter& boolean(bool value);                                   // 10 true, 11 false
  SabWriter& pointer(std::int64_t record);                          // 12
  SabWriter& typeName(const std::string& text);                     // 13
  SabWriter& typeNamePart(const std::string& text);                 // 14
  SabWriter& subtypeBegin();                                        // 15
  SabWriter& subtypeEnd();                                          // 16
  SabWriter& recordEnd();                                           // 17
  SabWriter& position(double x, double y, double z);                // 19
  SabWriter& direction(double x, double y, double z);               // 20
  SabWriter& enumeration(std::int64_t value);                       // 21
  SabWriter& pair(double a, double b);                              // 22
  SabWriter& longInt(std::int64_t value);                           // 23

  // Starts a record: its type name, cut at the hyphens into tag-14 parts and a
  // final tag-13 name, after a leading number when given. Returns the number a
  // pointer names it by (the given number, else the running count).
  std::int64_t begin(const std::string& type, std::optional<std::int64_t> number = std::nullopt);
  // The three values of the common entity header that precede every entity's fields.
  SabWriter& entityHeader();
  // An end marker, one tag-13 name: "End-of-ASM-data" and "End-of-ACIS-data"
  // end the data, others are skipped records.
  SabWriter& endMarker(const std::string& name = "End-of-ASM-data");

  // Entity records; each returns its record number.
  std::int64_t point(double x, double y, double z);
  std::int64_t vertex(std::int64_t point);
  std::int64_t straight(const double root[3], const double direction[3]);
  std::int64_t ellipse(const double centre[3], const double normal[3], const double major[3], double ratio);
  // An intersection curve with its B-spline approximation: knots with their
  // multiplicities as the format stores them (end knots with the degree's
  // multiplicity), poles x, y, z and with weights a "nurbs", else a "nubs" block.
  std::int64_t intcurve(bool reversed, int degree, const std::vector<double>& knots,
                        const std::vector<int>& multiplicities, const std::vector<double>& poles,
                        const std::vector<double>& weights = {});
  // An edge between two vertex records (-1 for none) on a curve record.
  std::int64_t edge(std::int64_t start, std::int64_t end, std::int64_t curve, bool reversed = false);

  // The blob, by default closed by "End-of-ASM-data".
  QByteArray finish(bool endMarker = true);

  int intWidth() const { return width_; }

 private:
  SabWriter& tag(int tag);
  SabWriter& little(std::uint64_t value, int bytes);
  SabWriter& rawDouble(double value);

  QByteArray data_;
  int width_ = 8;
  std::int64_t count_ = 0;
};

}  // namespace tvk::test
