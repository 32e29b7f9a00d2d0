#include "tests/support/SabModel.h"

namespace tvk::test {

namespace {

using Kind = SabModel::Value::Kind;

SabModel::Value value(Kind kind) {
  SabModel::Value v;
  v.kind = kind;
  return v;
}

}  // namespace

SabModel::Record& SabModel::Record::pointer(std::int64_t record) {
  Value v = value(Kind::Pointer);
  v.integer = record;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::integer(std::int64_t number) {
  Value v = value(Kind::Integer);
  v.integer = number;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::number(double number) {
  Value v = value(Kind::Number);
  v.xyz[0] = number;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::boolean(bool flag) {
  values.push_back(value(flag ? Kind::True : Kind::False));
  return *this;
}

SabModel::Record& SabModel::Record::position(const SabXyz& p) {
  Value v = value(Kind::Position);
  v.xyz = p;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::direction(const SabXyz& d) {
  Value v = value(Kind::Direction);
  v.xyz = d;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::name(const std::string& text) {
  Value v = value(Kind::Name);
  v.text = text;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::string(const std::string& text) {
  Value v = value(Kind::String);
  v.text = text;
  values.push_back(v);
  return *this;
}

SabModel::Record& SabModel::Record::subtypeBegin() {
  values.push_back(value(Kind::SubtypeBegin));
  return *this;
}

SabModel::Record& SabModel::Record::subtypeEnd() {
  values.push_back(value(Kind::SubtypeEnd));
  return *this;
}

std::int64_t SabModel::add(const std::string& type, bool header) {
  records_.push_back(Record{type, {}});
  if (header) records_.back().pointer(-1).integer(-1).pointer(-1);
  return size() - 1;
}

std::int64_t SabModel::point(const SabXyz& p) {
  const std::int64_t r = add("point");
  (*this)[r].position(p);
  return r;
}

std::int64_t SabModel::vertex(const SabXyz& p) {
  const std::int64_t pointRecord = point(p);
  const std::int64_t r = add("vertex");
  (*this)[r].pointer(-1).integer(0).pointer(pointRecord);
  return r;
}

std::int64_t SabModel::straight(const SabXyz& root, const SabXyz& direction) {
  const std::int64_t r = add("straight-curve");
  (*this)[r].position(root).direction(direction).subtypeBegin().name("range").subtypeEnd();
  return r;
}

std::int64_t SabModel::ellipse(const SabXyz& centre, const SabXyz& normal, const SabXyz& major,
                               double ratio) {
  const std::int64_t r = add("ellipse-curve");
  (*this)[r].position(centre).direction(normal).direction(major).number(ratio);
  return r;
}

std::int64_t SabModel::edge(std::int64_t start, std::int64_t end, std::int64_t curve, bool reversed) {
  const std::int64_t r = add("edge");
  (*this)[r].pointer(start).number(0).pointer(end).number(1).pointer(-1).pointer(curve).boolean(reversed);
  (*this)[r].string("unknown");
  return r;
}

namespace {

SabXyz pointOf(SabModel& model, std::int64_t vertex) {
  const std::int64_t pointRecord = model[vertex].values.at(5).integer;
  return model[pointRecord].values.at(3).xyz;
}

}  // namespace

std::int64_t SabModel::lineEdge(std::int64_t start, std::int64_t end) {
  const SabXyz a = pointOf(*this, start), b = pointOf(*this, end);
  return edge(start, end, straight(a, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}));
}

std::int64_t SabModel::splineLineEdge(std::int64_t start, std::int64_t end) {
  const SabXyz a = pointOf(*this, start), b = pointOf(*this, end);
  const std::int64_t r = add("intcurve-curve");
  Record& c = (*this)[r];
  c.boolean(false).subtypeBegin().name("exactcur").integer(0);
  c.name("nubs").integer(1).integer(0).integer(2).number(0).integer(1).number(1).integer(1);
  for (double x : a) c.number(x);
  for (double x : b) c.number(x);
  c.number(0).subtypeEnd();
  return edge(start, end, r);
}

std::int64_t SabModel::plane(const SabXyz& root, const SabXyz& normal, const SabXyz& u) {
  const std::int64_t r = add("plane-surface");
  (*this)[r].position(root).direction(normal).direction(u).boolean(false);
  return r;
}

std::int64_t SabModel::cone(const SabXyz& origin, const SabXyz& axis, const SabXyz& major, double ratio,
                            double sine, double cosine) {
  const std::int64_t r = add("cone-surface");
  (*this)[r].position(origin).direction(axis).direction(major).number(ratio).integer(0).integer(0);
  (*this)[r].number(sine).number(cosine).number(1.0);
  return r;
}

std::int64_t SabModel::sphere(const SabXyz& centre, double radius, const SabXyz& reference,
                              const SabXyz& pole) {
  const std::int64_t r = add("sphere-surface");
  (*this)[r].position(centre).number(radius).direction(reference).direction(pole);
  return r;
}

std::int64_t SabModel::torus(const SabXyz& centre, const SabXyz& axis, double major, double minor,
                             const SabXyz& reference) {
  const std::int64_t r = add("torus-surface");
  (*this)[r].position(centre).direction(axis).number(major).number(minor).direction(reference);
  return r;
}

std::int64_t SabModel::splineSurface() {
  const std::int64_t r = add("spline-surface");
  (*this)[r].boolean(false).subtypeBegin().name("exactsur").integer(0).subtypeEnd();
  return r;
}

std::int64_t SabModel::transform(const SabXyz& x, const SabXyz& y, const SabXyz& z, const SabXyz& translation,
                                 double scale) {
  const std::int64_t r = add("transform", false);
  (*this)[r]
      .pointer(-1)
      .integer(-1)
      .direction(x)
      .direction(y)
      .direction(z)
      .position(translation)
      .number(scale);
  (*this)[r].boolean(false).boolean(false).boolean(false);
  return r;
}

std::int64_t SabModel::face(std::int64_t surface, bool reversed,
                            const std::vector<std::vector<SabCoedge>>& loops) {
  const std::int64_t f = add("face");
  std::vector<std::int64_t> loopRecords;
  for (const auto& coedges : loops) {
    const std::int64_t loop = add("loop");
    std::vector<std::int64_t> coedgeRecords;
    for (const SabCoedge& coedge : coedges) {
      const std::int64_t c = add("coedge");
      (*this)[c]
          .pointer(-1)
          .pointer(-1)
          .pointer(-1)
          .pointer(coedge.edge)
          .boolean(coedge.reversed)
          .pointer(loop);
      coedgeRecords.push_back(c);
    }
    (*this)[loop].pointer(-1).pointer(coedgeRecords.empty() ? -1 : chain(coedgeRecords)).pointer(f);
    loopRecords.push_back(loop);
  }
  (*this)[f].pointer(-1).pointer(loopRecords.empty() ? -1 : chain(loopRecords)).pointer(-1).pointer(-1);
  (*this)[f].pointer(surface).boolean(reversed).boolean(false);
  return f;
}

std::int64_t SabModel::chain(const std::vector<std::int64_t>& records) {
  for (std::size_t i = 0; i < records.size(); ++i)
    (*this)[records[i]].values.at(3).integer = i + 1 < records.size() ? records[i + 1] : -1;
  return records.front();
}

std::int64_t SabModel::shell(const std::vector<std::int64_t>& faces) {
  const std::int64_t s = add("shell");
  (*this)[s].pointer(-1).pointer(-1).pointer(faces.empty() ? -1 : chain(faces)).pointer(-1).pointer(-1);
  return s;
}

std::int64_t SabModel::lump(const std::vector<std::int64_t>& shells) {
  const std::int64_t l = add("lump");
  (*this)[l].pointer(-1).pointer(shells.empty() ? -1 : chain(shells)).pointer(-1);
  return l;
}

std::int64_t SabModel::body(const std::vector<std::int64_t>& lumps, std::int64_t transform) {
  const std::int64_t b = add("body");
  (*this)[b].pointer(lumps.empty() ? -1 : chain(lumps)).pointer(-1).pointer(transform);
  return b;
}

QByteArray SabModel::write(SabWriter::Magic magic, double unit) const {
  SabWriter w(magic, unit);
  for (const Record& record : records_) {
    w.begin(record.type);
    for (const Value& v : record.values) {
      switch (v.kind) {
        case Kind::Pointer:
          w.pointer(v.integer);
          break;
        case Kind::Integer:
          w.integer(v.integer);
          break;
        case Kind::Number:
          w.number(v.xyz[0]);
          break;
        case Kind::True:
        case Kind::False:
          w.boolean(v.kind == Kind::True);
          break;
        case Kind::Position:
          w.position(v.xyz[0], v.xyz[1], v.xyz[2]);
          break;
        case Kind::Direction:
          w.direction(v.xyz[0], v.xyz[1], v.xyz[2]);
          break;
        case Kind::Name:
          w.typeName(v.text);
          break;
        case Kind::String:
          w.string(v.text);
          break;
        case Kind::SubtypeBegin:
          w.subtypeBegin();
          break;
        case Kind::SubtypeEnd:
          w.subtypeEnd();
          break;
      }
    }
    w.recordEnd();
  }
  return w.finish();
}

}  // namespace tvk::test
