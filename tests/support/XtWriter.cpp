#include "tests/support/XtWriter.h"

#include "io/XtStream.h"

#include <QtEndian>

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvk::test {

namespace {

int realsPer(char kind) {
  switch (kind) {
    case 'f':
      return 1;
    case 'i':
      return 2;
    case 'v':
    case 'h':
      return 3;
    case 'b':
      return 6;
    default:
      return 0;
  }
}

bool isVariable(const XtWriterField& field) {
  return field.count == -1 || field.count == -2;
}

std::int64_t elementsGiven(const XtWriterField& field, const XtData& data) {
  if (const int per = realsPer(field.kind)) return static_cast<std::int64_t>(data.reals.size()) / per;
  return static_cast<std::int64_t>(field.kind == 'c' ? data.text.size() : data.ints.size());
}

}  // namespace

XtData xtReals(std::initializer_list<double> values) {
  return XtData{values, {}, {}};
}
XtData xtReals(std::vector<double> values) {
  return XtData{std::move(values), {}, {}};
}
XtData xtInts(std::initializer_list<std::int64_t> values) {
  return XtData{{}, values, {}};
}
XtData xtInts(std::vector<std::int64_t> values) {
  return XtData{{}, std::move(values), {}};
}
XtData xtText(const std::string& text) {
  return XtData{{}, {}, text};
}

XtWriter::XtWriter(const std::string& schemaName, const QByteArray& textHeader,
                   const std::string& headerText) {
  bytes_ = textHeader;
  bytes_.append("PS", 2).append('\0').append('\0');
  i16(static_cast<int>(headerText.size()));
  bytes_.append(headerText.data(), static_cast<qsizetype>(headerText.size()));
  u32(static_cast<std::uint32_t>(schemaName.size()));
  bytes_.append(schemaName.data(), static_cast<qsizetype>(schemaName.size()));
  int parts = 1;
  for (char c : schemaName) parts += c == '_' ? 1 : 0;
  if (parts >= 4) u16(0);
  u32(0);  // user-field size
}

XtWriter& XtWriter::u8(unsigned v) {
  bytes_.append(static_cast<char>(v & 0xff));
  return *this;
}

XtWriter& XtWriter::u16(unsigned v) {
  char b[2];
  qToBigEndian<quint16>(static_cast<quint16>(v), b);
  bytes_.append(b, 2);
  return *this;
}

XtWriter& XtWriter::i16(int v) {
  return u16(static_cast<unsigned>(v) & 0xffff);
}

XtWriter& XtWriter::u32(std::uint32_t v) {
  char b[4];
  qToBigEndian<quint32>(v, b);
  bytes_.append(b, 4);
  return *this;
}

XtWriter& XtWriter::f64(double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  char b[8];
  qToBigEndian<quint64>(bits, b);
  bytes_.append(b, 8);
  return *this;
}

XtWriter& XtWriter::raw(const QByteArray& bytes) {
  bytes_.append(bytes);
  return *this;
}

XtWriter& XtWriter::index(std::int64_t decoded) {
  const std::int64_t written = decoded + 1;
  if (written >= 0 && written <= 32767) return i16(static_cast<int>(written));
  // written = -s + 32767 * s2 with -s in 1..32767
  std::int64_t s2 = (written - 1) / 32767;
  if ((written - 1) % 32767 < 0) --s2;
  const std::int64_t a = written - 32767 * s2;
  i16(static_cast<int>(-a));
  return i16(static_cast<int>(s2));
}

XtWriter& XtWriter::shortText(const std::string& text) {
  u8(static_cast<unsigned>(text.size()));
  bytes_.append(text.data(), static_cast<qsizetype>(text.size()));
  return *this;
}

XtWriter& XtWriter::fieldDef(const XtWriterField& field) {
  shortText(field.name);
  const bool reference = field.kind == 'p';
  i16(reference ? 1 : 0);
  const std::int64_t c = field.count == 1 ? 0 : field.count == -1 ? 1 : field.count == -2 ? -1 : field.count;
  index(c);
  if (!reference) shortText(std::string(1, field.kind));
  if (field.count == -1) u8(0);  // the byte that follows a variable count of 1
  return *this;
}

XtWriter::TypeEntry& XtWriter::typeOf(int code) {
  auto it = types_.find(code);
  if (it != types_.end()) return it->second;
  TypeEntry entry;
  entry.schemaBytes.append(static_cast<char>(255));
  const auto& base = io::xtBaseSchema();
  if (const auto found = base.find(code); found != base.end()) {
    for (const io::XtFieldDef& def : found->second.fields)
      entry.fields.push_back({def.name, def.kind, def.count});
  }
  return types_.emplace(code, std::move(entry)).first->second;
}

void XtWriter::editType(int code, const std::string& ops, const std::vector<XtWriterField>& inserted,
                        int announced) {
  std::vector<XtWriterField> base;
  if (const auto found = io::xtBaseSchema().find(code); found != io::xtBaseSchema().end()) {
    for (const io::XtFieldDef& def : found->second.fields) base.push_back({def.name, def.kind, def.count});
  }
  TypeEntry entry;
  std::size_t cursor = 0;
  std::size_t next = 0;
  XtWriter defs;  // only its field definitions are taken
  defs.bytes_.clear();
  for (char op : ops) {
    defs.u8(static_cast<unsigned char>(op));
    if (op == 'C' && cursor < base.size()) entry.fields.push_back(base[cursor]);
    if (op == 'C' || op == 'D') ++cursor;
    if ((op == 'I' || op == 'A') && next < inserted.size()) {
      entry.fields.push_back(inserted[next]);
      defs.fieldDef(inserted[next++]);
    }
  }
  entry.schemaBytes.append(
      static_cast<char>(announced >= 0 ? announced : static_cast<int>(entry.fields.size())));
  entry.schemaBytes.append(defs.bytes_);
  types_[code] = std::move(entry);
}

void XtWriter::describeType(int code, const std::vector<XtWriterField>& fields) {
  XtWriter defs;
  defs.bytes_.clear();
  defs.u8(static_cast<unsigned>(fields.size()));
  defs.shortText("TYPE" + std::to_string(code));
  defs.shortText("");
  for (const XtWriterField& field : fields) defs.fieldDef(field);
  types_[code] = TypeEntry{defs.bytes_, fields};
}

void XtWriter::describeBaseTypes() {
  for (const auto& [code, type] : io::xtBaseSchema()) {
    std::vector<XtWriterField> fields;
    for (const io::XtFieldDef& def : type.fields) fields.push_back({def.name, def.kind, def.count});
    describeType(code, fields);
  }
}

XtWriter& XtWriter::node(int code, int index, const std::map<std::string, XtData>& values,
                         std::int64_t variableCount) {
  const TypeEntry& type = typeOf(code);
  u16(static_cast<unsigned>(code));
  if (!introduced_[code]) {
    bytes_.append(type.schemaBytes);
    introduced_[code] = true;
  }
  std::int64_t n = 0;
  if (!type.fields.empty() && isVariable(type.fields.back())) {
    n = variableCount;
    if (n < 0) {
      const XtWriterField& last = type.fields.back();
      const auto it = values.find(last.name);
      n = it == values.end() ? 0 : elementsGiven(last, it->second);
    }
    u32(static_cast<std::uint32_t>(n));
  }
  this->index(index);
  static const XtData none;
  for (const XtWriterField& field : type.fields) {
    const auto it = values.find(field.name);
    const XtData& data = it == values.end() ? none : it->second;
    // A variable field writes no more elements than it was given: a count
    // beyond the data is what hostile streams are made of.
    const std::int64_t count = isVariable(field) ? std::min(n, elementsGiven(field, data)) : field.count;
    for (std::int64_t e = 0; e < count; ++e) {
      const auto at = static_cast<std::size_t>(e);
      if (const int per = realsPer(field.kind)) {
        for (int k = 0; k < per; ++k) {
          const std::size_t r = at * static_cast<std::size_t>(per) + static_cast<std::size_t>(k);
          f64(r < data.reals.size() ? data.reals[r] : 0.0);
        }
        continue;
      }
      const std::int64_t v = at < data.ints.size() ? data.ints[at] : 0;
      switch (field.kind) {
        case 'd':
        case 't':
          u32(static_cast<std::uint32_t>(v));
          break;
        case 'n':
          i16(static_cast<int>(v));
          break;
        case 'w':
          u16(static_cast<unsigned>(v));
          break;
        case 'l':
        case 'u':
          u8(static_cast<unsigned>(v));
          break;
        case 'p':
          this->index(v);
          break;
        case 'c':
          u8(static_cast<unsigned char>(at < data.text.size() ? data.text[at] : '+'));
          break;
        default:
          break;  // a kind the reader must refuse: no bytes
      }
    }
  }
  return *this;
}

XtWriter& XtWriter::bCurve(int index, int degree, int vertexDim, bool rational,
                           const std::vector<double>& vertices, const std::vector<double>& knots,
                           const std::vector<std::int64_t>& mults, char sense) {
  const int nurbs = freshIndex();
  const int verticesNode = freshIndex();
  const int multNode = freshIndex();
  const int knotsNode = freshIndex();
  const std::int64_t n = vertexDim > 0 ? static_cast<std::int64_t>(vertices.size()) / vertexDim : 0;
  node(134, index, {{"nurbs", xtInts({nurbs})}, {"sense", xtText(std::string(1, sense))}});
  node(136, nurbs,
       {{"degree", xtInts({degree})},
        {"n_vertices", xtInts({n})},
        {"vertex_dim", xtInts({vertexDim})},
        {"n_knots", xtInts({static_cast<std::int64_t>(knots.size())})},
        {"rational", xtInts({rational ? 1 : 0})},
        {"bspline_vertices", xtInts({verticesNode})},
        {"knot_mult", xtInts({multNode})},
        {"knots", xtInts({knotsNode})}});
  node(45, verticesNode, {{"vertices", xtReals(vertices)}});
  node(127, multNode, {{"mult", xtInts(mults)}});
  node(128, knotsNode, {{"knots", xtReals(knots)}});
  return *this;
}

XtWriter& XtWriter::bSurface(int index, int uDegree, int vDegree, int nu, int nv, bool rational,
                             const std::vector<double>& vertices, const std::vector<double>& uKnots,
                             const std::vector<std::int64_t>& uMults, const std::vector<double>& vKnots,
                             const std::vector<std::int64_t>& vMults, char sense, int vertexDim) {
  const int nurbs = freshIndex();
  const int verticesNode = freshIndex();
  const int uMultNode = freshIndex();
  const int vMultNode = freshIndex();
  const int uKnotsNode = freshIndex();
  const int vKnotsNode = freshIndex();
  node(124, index, {{"nurbs", xtInts({nurbs})}, {"sense", xtText(std::string(1, sense))}});
  node(126, nurbs,
       {{"u_degree", xtInts({uDegree})},
        {"v_degree", xtInts({vDegree})},
        {"n_u_vertices", xtInts({nu})},
        {"n_v_vertices", xtInts({nv})},
        {"n_u_knots", xtInts({static_cast<std::int64_t>(uKnots.size())})},
        {"n_v_knots", xtInts({static_cast<std::int64_t>(vKnots.size())})},
        {"rational", xtInts({rational ? 1 : 0})},
        {"vertex_dim", xtInts({vertexDim  ? vertexDim
                               : rational ? 4
                                          : 3})},
        {"bspline_vertices", xtInts({verticesNode})},
        {"u_knot_mult", xtInts({uMultNode})},
        {"v_knot_mult", xtInts({vMultNode})},
        {"u_knots", xtInts({uKnotsNode})},
        {"v_knots", xtInts({vKnotsNode})}});
  node(45, verticesNode, {{"vertices", xtReals(vertices)}});
  node(127, uMultNode, {{"mult", xtInts(uMults)}});
  node(127, vMultNode, {{"mult", xtInts(vMults)}});
  node(128, uKnotsNode, {{"knots", xtReals(uKnots)}});
  node(128, vKnotsNode, {{"knots", xtReals(vKnots)}});
  return *this;
}

QByteArray XtWriter::finish() const {
  QByteArray out = bytes_;
  out.append('\0').append('\1').append('\0').append('\0');
  return out;
}

QByteArray xtBloatedStream(int records) {
  XtWriter w("SCH_1300000_13006_13006");
  std::vector<XtWriterField> fields;
  for (int k = 0; k < 9; ++k) fields.push_back({"leer" + std::to_string(k), 'd', -2});
  fields.push_back({"bytes", 'u', 9});
  w.describeType(200, fields);
  const XtData nine = xtInts({1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (int i = 1; i <= records; ++i) w.node(200, i, {{"bytes", nine}});
  return w.finish();
}

QByteArray xtTextTransmitFile() {
  return QByteArrayLiteral(
      "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789**************************\n"
      "**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789**************************\n"
      "**PART1;\nMC=unknown;\nAPPL=Tarvik-Pruefdatei;\n"
      "**PART2;\nSCH=SCH_1300000_13006;\nUSFLD_SIZE=0;\n"
      "**PART3;\n**END_OF_HEADER*****************************************************************\n"
      "T51 : TRANSMIT FILE created by modeller version 130000017 SCH_1300000_13006_13006\n"
      "12 1 2 0 1 0 0 0 0 1e3 1e-8 0 0 0 1 0 1 3 0 0 0 0 0 0\n1 0\n");
}

std::vector<XtSample> writeXtGeometrySamples(XtWriter& w) {
  auto text = [](char c) { return xtText(std::string(1, c)); };
  const XtData up = xtReals({0, 0, 1});
  const XtData east = xtReals({1, 0, 0});
  w.node(50, 1, {{"pvec", xtReals({0, 0, 0})}, {"normal", up}, {"x_axis", east}});
  // The reference axis parallel to the main axis: the kernel picks its own.
  w.node(51, 2, {{"pvec", xtReals({3, 0, 0})}, {"axis", up}, {"radius", xtReals({1})}, {"x_axis", up}});
  w.node(52, 3,
         {{"pvec", xtReals({6, 0, 0})},
          {"axis", up},
          {"radius", xtReals({1})},
          {"sin_half_angle", xtReals({std::sin(0.35)})},
          {"cos_half_angle", xtReals({std::cos(0.35)})},
          {"x_axis", east}});
  w.node(53, 4, {{"centre", xtReals({9, 0, 0})}, {"radius", xtReals({1})}, {"axis", up}, {"x_axis", east}});
  w.node(54, 5,
         {{"centre", xtReals({12, 0, 0})},
          {"axis", up},
          {"major_radius", xtReals({-0.3})},
          {"minor_radius", xtReals({0.8})},
          {"x_axis", east}});
  // An offset over a plane whose sense is turned: the offset lies below it.
  w.node(60, 6, {{"surface", xtInts({7})}, {"offset", xtReals({0.5})}});
  w.node(50, 7, {{"pvec", xtReals({15, 0, 0})}, {"normal", up}, {"x_axis", east}, {"sense", text('-')}});
  std::vector<double> patch;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double weight = i == 1 && j == 1 ? 2 : 1;
      const double z = i == 1 && j == 1 ? 1.5 : 0;
      patch.insert(patch.end(), {(17 + i) * weight, (j - 1) * weight, z * weight, weight});
    }
  }
  w.bSurface(8, 2, 2, 3, 3, true, patch, {0, 1}, {3, 3}, {0, 1}, {3, 3});
  w.node(67, 9, {{"section", xtInts({23})}, {"sweep", up}});
  w.node(68, 10, {{"profile", xtInts({24})}, {"base", xtReals({24, 0, 0})}, {"axis", up}});
  w.node(50, 12, {{"pvec", xtReals({0, 0, 0})}, {"normal", xtReals({0, 1, 0})}, {"x_axis", east}});
  w.node(56, 11, {{"spine", xtInts({25})}, {"surface", xtInts({1, 12})}, {"range", xtReals({0.8, 0.8})}});

  w.node(32, 21,
         {{"centre", xtReals({0, -4, 0})},
          {"normal", up},
          {"x_axis", east},
          {"major_radius", xtReals({0.5})},
          {"minor_radius", xtReals({1})}});
  // A quarter circle of radius 1 about (3, -4, 0) as a rational quadratic.
  const double h = std::sqrt(0.5);
  w.bCurve(22, 2, 4, true, {4, -4, 0, 1, 4 * h, -3 * h, 0, h, 3, -3, 0, 1}, {0, 1}, {3, 3});
  w.node(31, 23,
         {{"centre", xtReals({21, 0, 0})}, {"normal", up}, {"x_axis", east}, {"radius", xtReals({1})}});
  w.bCurve(24, 1, 3, false, {25, 0, 0, 24.5, 0, 1.5}, {0, 1}, {2, 2});
  w.bCurve(25, 1, 3, false, {27, 1, 1, 29, 1, 1}, {0, 1}, {2, 2});
  w.node(30, 27, {{"pvec", xtReals({6, -4, 0})}, {"direction", east}});
  w.node(133, 26,
         {{"basis_curve", xtInts({27})},
          {"parm_1", xtReals({2})},
          {"parm_2", xtReals({1})},
          {"sense", text('+')}});
  w.node(38, 28, {{"chart", xtInts({40})}, {"start", xtInts({41})}, {"end", xtInts({42})}});
  w.node(40, 40, {{"hvec", xtReals({9, -4, 0, 10, -3.5, 0.5, 11, -4, 0})}});
  w.node(41, 41, {{"type", text('T')}, {"hvec", xtReals({8.8, -4, -0.2})}});
  w.node(41, 42, {{"type", text('L')}, {"hvec", xtReals({11, -4, 0})}});
  w.bCurve(30, 2, 2, false, {0.1, 0.1, 0.5, 0.9, 0.9, 0.1}, {0, 1}, {3, 3});
  w.node(137, 29, {{"surface", xtInts({8})}, {"b_curve", xtInts({30})}});
  w.node(29, 32, {{"pvec", xtReals({15, -4, 0})}});
  w.node(18, 31, {{"point", xtInts({32})}});
  return {{1, "PLANE", true},         {2, "CYLINDER", true},        {3, "CONE", true},
          {4, "SPHERE", true},        {5, "TORUS", true},           {6, "OFFSET_SURF", true},
          {8, "B_SURFACE", true},     {9, "SWEPT_SURF", true},      {10, "SPUN_SURF", true},
          {11, "BLENDED_EDGE", true}, {21, "ELLIPSE", false},       {22, "B_CURVE", false},
          {23, "CIRCLE", false},      {26, "TRIMMED_CURVE", false}, {28, "INTERSECTION", false},
          {29, "SP_CURVE", false}};
}

int XtBodyWriter::vertex(double x, double y, double z) {
  const int point = w_.freshIndex();
  const int index = w_.freshIndex();
  w_.node(29, point, {{"pvec", xtReals({x, y, z})}});
  w_.node(18, index, {{"point", xtInts({point})}});
  return index;
}

int XtBodyWriter::edge(int curve, int from, int to) {
  const int index = w_.freshIndex();
  edges_[index] = Edge{index, curve, from, to, {}};
  return index;
}

int XtBodyWriter::face(int surface, char sense, const std::vector<std::vector<std::pair<int, bool>>>& loops) {
  Face face{w_.freshIndex(), surface, sense, {}, shellKinds_.size() - 1, XtChain::Face};
  for (const auto& loop : loops) {
    const int loopIndex = w_.freshIndex();
    std::vector<int>& ring = loops_[loopIndex];
    for (const auto& [edgeIndex, forward] : loop) {
      Edge& edge = edges_.at(edgeIndex);
      const int half = w_.freshIndex();
      halves_[half] = Half{half, edgeIndex, loopIndex, forward ? edge.to : edge.from, forward, 0, 0};
      edge.halves.push_back(half);
      ring.push_back(half);
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
      halves_.at(ring[i]).next = ring[(i + 1) % ring.size()];
      halves_.at(ring[i]).previous = ring[(i + ring.size() - 1) % ring.size()];
    }
    loopFace_[loopIndex] = face.index;
    face.loops.push_back(loopIndex);
  }
  faces_.push_back(face);
  return face.index;
}

void XtBodyWriter::newShell(char regionKind) {
  if (faces_.empty() || faces_.back().shell != shellKinds_.size() - 1) {
    shellKinds_.back() = regionKind;  // the current shell has no face yet
  } else {
    shellKinds_.push_back(regionKind);
  }
}

void XtBodyWriter::listIn(int face, XtChain chain) {
  for (Face& f : faces_)
    if (f.index == face) f.chain = chain;
}

void XtBodyWriter::halfCurve(int edge, int face, int curve) {
  for (int half : edges_.at(edge).halves) {
    Half& h = halves_.at(half);
    if (loopFace_.count(h.loop) && loopFace_.at(h.loop) == face) h.curve = curve;
  }
}

int XtBodyWriter::finish(int bodyType) {
  // The other halfedge of an edge that only one face uses, in no loop.
  for (auto& [index, edge] : edges_) {
    if (edge.halves.size() != 1) continue;
    const Half& used = halves_.at(edge.halves.front());
    const int twin = w_.freshIndex();
    halves_[twin] = Half{twin, index, 0, used.forward ? edge.from : edge.to, !used.forward, 0, 0};
    edge.halves.push_back(twin);
  }
  const int body = w_.freshIndex();
  const int voidRegion = w_.freshIndex();
  std::vector<int> regions, shells;
  for (std::size_t s = 0; s < shellKinds_.size(); ++s) {
    regions.push_back(w_.freshIndex());
    shells.push_back(w_.freshIndex());
  }
  auto ref = [](int index) { return xtInts({index}); };
  w_.node(12, body,
          {{"body_type", ref(bodyType)},
           {"region", ref(voidRegion)},
           {"shell", ref(shells.front())},
           {"sense", xtText("+")}});
  w_.node(19, voidRegion, {{"body", ref(body)}, {"next", ref(regions.front())}, {"type", xtText("V")}});
  for (std::size_t s = 0; s < shells.size(); ++s) {
    w_.node(19, regions[s],
            {{"body", ref(body)},
             {"previous", ref(s ? regions[s - 1] : voidRegion)},
             {"next", ref(s + 1 < regions.size() ? regions[s + 1] : 0)},
             {"shell", ref(shells[s])},
             {"type", xtText(std::string(1, shellKinds_[s]))}});
  }
  // The faces of each shell along each of its two chains.
  auto inChain = [](const Face& face, bool front) {
    return face.chain == XtChain::Both || (face.chain == XtChain::Front) == front;
  };
  std::map<std::pair<std::size_t, bool>, std::vector<int>> chains;
  for (const Face& face : faces_) {
    for (bool front : {false, true})
      if (inChain(face, front)) chains[{face.shell, front}].push_back(face.index);
  }
  auto neighbour = [&](std::size_t shell, bool front, int face, int step) {
    const std::vector<int>& chain = chains[{shell, front}];
    const auto at = std::find(chain.begin(), chain.end(), face);
    if (at == chain.end()) return 0;
    const auto position = at - chain.begin() + step;
    return position < 0 || position >= static_cast<std::ptrdiff_t>(chain.size()) ? 0 : chain[position];
  };
  for (std::size_t s = 0; s < shells.size(); ++s) {
    auto firstOf = [&](bool front) {
      const std::vector<int>& chain = chains[{s, front}];
      return chain.empty() ? 0 : chain.front();
    };
    w_.node(13, shells[s],
            {{"body", ref(body)},
             {"face", ref(firstOf(false))},
             {"front_face", ref(firstOf(true))},
             {"region", ref(regions[s])}});
  }
  for (const Face& face : faces_) {
    w_.node(14, face.index,
            {{"loop", ref(face.loops.empty() ? 0 : face.loops.front())},
             {"shell", ref(shells[face.shell])},
             {"surface", ref(face.surface)},
             {"sense", xtText(std::string(1, face.sense))},
             {"next", ref(neighbour(face.shell, false, face.index, 1))},
             {"previous", ref(neighbour(face.shell, false, face.index, -1))},
             {"next_front", ref(neighbour(face.shell, true, face.index, 1))},
             {"previous_front", ref(neighbour(face.shell, true, face.index, -1))},
             {"tolerance", xtReals({1e-7})}});
    for (std::size_t l = 0; l < face.loops.size(); ++l) {
      const int loop = face.loops[l];
      const std::vector<int>& ring = loops_.at(loop);
      w_.node(15, loop,
              {{"halfedge", ref(ring.empty() ? 0 : ring.front())},
               {"face", ref(face.index)},
               {"next", ref(l + 1 < face.loops.size() ? face.loops[l + 1] : 0)}});
    }
  }
  for (const auto& [index, edge] : edges_) {
    // The edge's own halfedge is one that runs along its curve.
    int own = edge.halves.empty() ? 0 : edge.halves.front();
    for (int half : edge.halves)
      if (halves_.at(half).forward) own = half;
    w_.node(16, index, {{"halfedge", ref(own)}, {"curve", ref(edge.curve)}, {"tolerance", xtReals({1e-7})}});
    for (int half : edge.halves) {
      const Half& h = halves_.at(half);
      int other = 0;
      for (int candidate : edge.halves)
        if (candidate != half) other = candidate;
      w_.node(17, half,
              {{"loop", ref(h.loop)},
               {"forward", ref(h.next)},
               {"backward", ref(h.previous)},
               {"vertex", ref(h.vertex)},
               {"other", ref(other)},
               {"edge", ref(index)},
               {"curve", ref(h.curve)},
               {"sense", xtText(h.forward ? "+" : "-")}});
    }
  }
  return body;
}

namespace {

// A cubic B-curve (one Bezier span) through four points given by x, y, z.
void writeCubic(XtWriter& w, int index, const std::vector<double>& points) {
  w.bCurve(index, 3, 3, false, points, {0, 1}, {4, 4});
}

}  // namespace

int writeXtBox(XtWriter& w, double x0, double y0, double z0, double x1, double y1, double z1,
               const XtBoxFaults& faults, double topBump) {
  XtBodyWriter body(w);
  addXtBoxFaces(body, w, x0, y0, z0, x1, y1, z1, faults, topBump);
  return body.finish();
}

std::vector<int> addXtBoxFaces(XtBodyWriter& body, XtWriter& w, double x0, double y0, double z0, double x1,
                               double y1, double z1, const XtBoxFaults& faults, double topBump) {
  auto corner = [&](int i) { return gp_Pnt((i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0); };
  int vertices[8];
  for (int i = 0; i < 8; ++i) {
    const double shift = i == 0 ? faults.cornerShift : 0;
    vertices[i] = body.vertex(corner(i).X(), corner(i).Y(), corner(i).Z() - shift);
  }
  // The bottom plane's parameters: u along x, v along -y (its normal is -z).
  auto bottomUv = [&](int i) { return std::pair(corner(i).X() - x0, y0 - corner(i).Y()); };
  std::map<std::pair<int, int>, int> edges;
  auto edgeBetween = [&](int a, int b) -> std::pair<int, bool> {
    if (const auto it = edges.find({b, a}); it != edges.end() && !faults.ownEdges) return {it->second, false};
    const int curve = w.freshIndex();
    const gp_Pnt p = corner(a);
    const gp_Vec d(p, corner(b));
    const bool onTop = (a & 4) && (b & 4);
    const bool onBottom = !(a & 4) && !(b & 4);
    int edge = 0;
    if (onBottom && faults.bottomOnSpCurves) {
      edge = body.edge(0, vertices[a], vertices[b]);
    } else if (onTop && topBump != 0) {
      std::vector<double> points;
      for (int k = 0; k < 4; ++k) {
        const gp_Pnt q = p.Translated(d * (k / 3.0));
        points.insert(points.end(), {q.X(), q.Y(), q.Z()});
      }
      writeCubic(w, curve, points);
      edge = body.edge(curve, vertices[a], vertices[b]);
    } else {
      w.node(30, curve,
             {{"pvec", xtReals({p.X(), p.Y(), p.Z()})}, {"direction", xtReals({d.X(), d.Y(), d.Z()})}});
      edge = body.edge(curve, vertices[a], vertices[b]);
    }
    edges[{a, b}] = edge;
    return {edge, true};
  };
  // Corners of each side counter-clockwise about its outward normal.
  const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::vector<int> faces;
  for (int f = 0; f < 6; ++f) {
    const int surface = w.freshIndex();
    const gp_Pnt origin = corner(sides[f][0]);
    if (f == 1 && topBump != 0) {
      // u along x, v along y: the patch's normal points up, out of the box.
      std::vector<double> poles;
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
          poles.insert(poles.end(),
                       {x0 + (x1 - x0) * i / 3, y0 + (y1 - y0) * j / 3, z1 + (inner ? topBump : 0)});
        }
      }
      w.bSurface(surface, 3, 3, 4, 4, false, poles, {0, 1}, {4, 4}, {0, 1}, {4, 4});
    } else {
      std::map<std::string, XtData> plane{{"pvec", xtReals({origin.X(), origin.Y(), origin.Z()})},
                                          {"normal", xtReals({normals[f][0], normals[f][1], normals[f][2]})}};
      if (f == 0) plane["x_axis"] = xtReals({1, 0, 0});
      w.node(f < faults.peSurfFaces ? 120 : 50, surface, plane);
    }
    std::vector<std::pair<int, bool>> loop;
    for (int k = 0; k < 4; ++k) loop.push_back(edgeBetween(sides[f][k], sides[f][(k + 1) % 4]));
    const int face = body.face(surface, '+', {loop});
    faces.push_back(face);
    if (f == 0 && faults.bottomOnSpCurves) {
      for (int k = 0; k < 4; ++k) {
        const int a = sides[f][k];
        const int b = sides[f][(k + 1) % 4];
        const auto [ua, va] = bottomUv(a);
        const auto [ub, vb] = bottomUv(b);
        const int line = w.freshIndex();
        w.bCurve(line, 1, 2, false, {ua, va, ub, vb}, {0, 1}, {2, 2});
        const int spCurve = w.freshIndex();
        w.node(137, spCurve, {{"surface", xtInts({surface})}, {"b_curve", xtInts({line})}});
        body.halfCurve(loop[static_cast<std::size_t>(k)].first, face, spCurve);
      }
    }
  }
  return faces;
}

std::vector<double> xtSheetPoles() {
  std::vector<double> poles;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const double x = 0.01 * i;
      const double y = 0.008 * j + 0.002 * i;  // a sheared grid
      poles.insert(poles.end(), {x, y, 0.003 * std::sin(1.3 * i + 0.7 * j)});
    }
  }
  return poles;
}

int writeXtBSplineSheet(XtWriter& w, const std::vector<double>& poles) {
  XtBodyWriter body(w);
  auto pole = [&](int i, int j) {
    const std::size_t at = static_cast<std::size_t>(3 * (4 * i + j));
    return gp_Pnt(poles[at], poles[at + 1], poles[at + 2]);
  };
  const int corners[4] = {body.vertex(pole(0, 0).X(), pole(0, 0).Y(), pole(0, 0).Z()),
                          body.vertex(pole(3, 0).X(), pole(3, 0).Y(), pole(3, 0).Z()),
                          body.vertex(pole(3, 3).X(), pole(3, 3).Y(), pole(3, 3).Z()),
                          body.vertex(pole(0, 3).X(), pole(0, 3).Y(), pole(0, 3).Z())};
  // The border: v = 0 and v = 1 run along u, u = 0 and u = 1 along v.
  auto border = [&](bool alongU, int fixed, int from, int to) {
    std::vector<double> points;
    for (int k = 0; k < 4; ++k) {
      const gp_Pnt p = alongU ? pole(k, fixed) : pole(fixed, k);
      points.insert(points.end(), {p.X(), p.Y(), p.Z()});
    }
    const int curve = w.freshIndex();
    writeCubic(w, curve, points);
    return body.edge(curve, corners[from], corners[to]);
  };
  const int bottom = border(true, 0, 0, 1);
  const int right = border(false, 3, 1, 2);
  const int top = border(true, 3, 3, 2);
  const int left = border(false, 0, 0, 3);
  const int surface = w.freshIndex();
  w.bSurface(surface, 3, 3, 4, 4, false, poles, {0, 1}, {4, 4}, {0, 1}, {4, 4});
  body.face(surface, '+', {{{bottom, true}, {right, true}, {top, false}, {left, false}}});
  return body.finish(3);
}

int writeXtCylinder(XtWriter& w, double cx, double cy, double z0, double radius, double height) {
  XtBodyWriter body(w);
  const XtData up = xtReals({0, 0, 1});
  const XtData east = xtReals({1, 0, 0});
  const int side = w.freshIndex();
  w.node(51, side,
         {{"pvec", xtReals({cx, cy, z0})}, {"axis", up}, {"radius", xtReals({radius})}, {"x_axis", east}});
  int rings[2];
  int caps[2];
  for (int k = 0; k < 2; ++k) {
    const double z = z0 + k * height;
    const int circle = w.freshIndex();
    w.node(
        31, circle,
        {{"centre", xtReals({cx, cy, z})}, {"normal", up}, {"x_axis", east}, {"radius", xtReals({radius})}});
    rings[k] = body.edge(circle, 0, 0);
    caps[k] = w.freshIndex();
    w.node(50, caps[k], {{"pvec", xtReals({cx, cy, z})}, {"normal", xtReals({0, 0, k ? 1.0 : -1.0})}});
  }
  // Seen from outside each cap runs counter-clockwise; the side face runs
  // along the bottom ring and back along the top ring.
  body.face(caps[0], '+', {{{rings[0], false}}});
  body.face(caps[1], '+', {{{rings[1], true}}});
  body.face(side, '+', {{{rings[0], true}}, {{rings[1], false}}});
  return body.finish();
}

std::vector<std::pair<QString, QByteArray>> xtFixtureSet() {
  auto samples = [](XtWriter w) {
    writeXtGeometrySamples(w);
    return w.finish();
  };
  XtWriter edited("SCH_1300000_13006_13006");
  edited.editType(50, "CCCCCCCCCCAZ", {{"tag", 'd', 1}});  // PLANE with one more field
  edited.editType(51, "CCCCCCCCCCDZ");                     // CYLINDER without x_axis
  XtWriter described("SCH_1300000_13006_13006");
  described.describeBaseTypes();
  XtWriter box;
  writeXtBox(box, 0, 0, 0, 0.02, 0.03, 0.04);
  XtWriter cylinder;
  writeXtCylinder(cylinder, 0, 0, 0, 0.01, 0.025);
  XtWriter bsplineTop;
  writeXtBox(bsplineTop, 0, 0, 0, 0.02, 0.03, 0.04, {}, 0.008);
  XtWriter sheet;
  writeXtBSplineSheet(sheet, xtSheetPoles());
  XtWriter twoBodies;
  writeXtBox(twoBodies, 0, 0, 0, 0.02, 0.03, 0.04);
  writeXtBox(twoBodies, 0.05, 0, 0, 0.06, 0.01, 0.01);
  // Hostile streams: a surface that is its own basis, and a node count
  // beyond the format's bound.
  XtWriter selfReference;
  selfReference.node(60, 1, {{"surface", xtInts({1})}, {"offset", xtReals({0.001})}});
  XtWriter deepOffsets;
  for (int i = 1; i <= 1000; ++i)
    deepOffsets.node(60, i, {{"surface", xtInts({i + 1})}, {"offset", xtReals({0.001})}});
  deepOffsets.node(50, 1001, {{"normal", xtReals({0, 0, 1})}});
  XtWriter tooMany;
  tooMany.node(45, 1, {{"vertices", xtReals({0, 0, 0})}}, 0x4000001);
  return {
      {QStringLiteral("kasten.x_b"), box.finish()},
      {QStringLiteral("zylinder.x_b"), cylinder.finish()},
      {QStringLiteral("zwei-koerper.x_b"), twoBodies.finish()},
      {QStringLiteral("kasten-bspline-deckel.x_b"), bsplineTop.finish()},
      {QStringLiteral("bspline-flaeche.x_b"), sheet.finish()},
      {QStringLiteral("selbstbezug.x_b"), selfReference.finish()},
      {QStringLiteral("zu-viele-elemente.x_b"), tooMany.finish()},
      {QStringLiteral("tiefe-versatzkette.x_b"), deepOffsets.finish()},
      {QStringLiteral("geometrie.x_b"), samples(XtWriter())},
      {QStringLiteral("textkopf.x_b"),
       samples(XtWriter("SCH_1300000_13006", "**PART1;\nMC=x86_64;\nAPPL=Tarvik;\n**END_OF_HEADER\n"))},
      {QStringLiteral("bearbeitet.x_b"), samples(edited)},
      {QStringLiteral("selbstbeschrieben.x_b"), samples(described)},
      {QStringLiteral("textform.x_t"), xtTextTransmitFile()},
  };
}

}  // namespace tvk::test
