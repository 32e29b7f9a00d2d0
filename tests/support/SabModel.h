// Whole SAB solid models for fixtures: records collected with their values
// and pointers by record number (a record's number is its place in the
// file), written out under any magic by SabWriter.
#pragma once

#include "tests/support/SabWriter.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tvk::test {

using SabXyz = std::array<double, 3>;

struct SabCoedge {
  std::int64_t edge;
  bool reversed = false;
};

class SabModel {
 public:
  struct Value {
    enum class Kind {
      Pointer,
      Integer,
      Number,
      True,
      False,
      Position,
      Direction,
      Name,
      String,
      SubtypeBegin,
      SubtypeEnd
    };
    Kind kind;
    std::int64_t integer = 0;
    SabXyz xyz{};
    std::string text;
  };

  struct Record {
    std::string type;
    std::vector<Value> values;

    Record& pointer(std::int64_t record);
    Record& integer(std::int64_t value);
    Record& number(double value);
    Record& boolean(bool value);
    Record& position(const SabXyz& p);
    Record& direction(const SabXyz& d);
    Record& name(const std::string& text);
    Record& string(const std::string& text);
    Record& subtypeBegin();
    Record& subtypeEnd();
  };

  // A new record at the end, with the three values of the common entity
  // header unless header is false; returns its number.
  std::int64_t add(const std::string& type, bool header = true);
  Record& operator[](std::int64_t record) { return records_[static_cast<std::size_t>(record)]; }

  // Geometry and topology records; pointers are record numbers, -1 for none.
  std::int64_t point(const SabXyz& p);
  std::int64_t vertex(const SabXyz& p);  // with its point
  std::int64_t straight(const SabXyz& root, const SabXyz& direction);
  std::int64_t ellipse(const SabXyz& centre, const SabXyz& normal, const SabXyz& major, double ratio);
  std::int64_t edge(std::int64_t start, std::int64_t end, std::int64_t curve, bool reversed = false);
  // A straight edge between two vertex records of the model.
  std::int64_t lineEdge(std::int64_t start, std::int64_t end);
  // The same as an intcurve: a degree-1 "nubs" between the two vertices.
  std::int64_t splineLineEdge(std::int64_t start, std::int64_t end);
  std::int64_t plane(const SabXyz& root, const SabXyz& normal, const SabXyz& u);
  std::int64_t cone(const SabXyz& origin, const SabXyz& axis, const SabXyz& major, double ratio, double sine,
                    double cosine);
  std::int64_t sphere(const SabXyz& centre, double radius, const SabXyz& reference, const SabXyz& pole);
  std::int64_t torus(const SabXyz& centre, const SabXyz& axis, double major, double minor,
                     const SabXyz& reference);
  // A surface the reader does not read: its faces are filled from their edges.
  std::int64_t splineSurface();
  std::int64_t transform(const SabXyz& x, const SabXyz& y, const SabXyz& z, const SabXyz& translation,
                         double scale);
  // A face with its loops (the first the outer one) of coedges, linked in order.
  std::int64_t face(std::int64_t surface, bool reversed, const std::vector<std::vector<SabCoedge>>& loops);
  // Links the records into the chain at their position 3 and returns the first.
  std::int64_t chain(const std::vector<std::int64_t>& records);
  std::int64_t shell(const std::vector<std::int64_t>& faces);
  std::int64_t lump(const std::vector<std::int64_t>& shells);
  std::int64_t body(const std::vector<std::int64_t>& lumps, std::int64_t transform = -1);

  QByteArray write(SabWriter::Magic magic = SabWriter::Magic::Asm8, double unit = 1.0) const;

  std::int64_t size() const { return static_cast<std::int64_t>(records_.size()); }

 private:
  std::vector<Record> records_;
};

}  // namespace tvk::test
