// The Parasolid neutral binary stream: header, schema entries, node records.
#include "io/XtStream.h"

#include "io/ForeignReaders.h"

#include <QtEndian>

#include <cstring>

namespace tvk::io {

namespace {

const char* const kEndOfData = "Datenstrom endet vorzeitig";
const char* const kBadLength = "Ungültige Feldlänge";
constexpr std::uint32_t kMaxVariableCount = 0x4000000;
constexpr std::size_t kMaxChain = 10000000;
const char kBinaryMarker[4] = {'P', 'S', 0, 0};

// One line per node type of schema 13006: code, name, then name:spec per field.
const char* const kBaseSchemaLines[] = {
    "10 ASSEMBLY highest_node_id:d attributes_features:p attribute_chains:p list:p surface:p curve:p point:p "
    "key:p res_size:f res_linear:f ref_instance:p next:p previous:p state:u owner:p type:u sub_instance:p",
    "11 INSTANCE node_id:d attributes_features:p type:u part:p transform:p assembly:p next_in_part:p "
    "prev_in_part:p next_of_part:p prev_of_part:p",
    "12 BODY highest_node_id:d attributes_features:p attribute_chains:p surface:p curve:p point:p key:p "
    "res_size:f res_linear:f ref_instance:p next:p previous:p state:u owner:p body_type:u nom_geom_state:u "
    "shell:p boundary_surface:p boundary_curve:p boundary_point:p region:p edge:p vertex:p",
    "13 SHELL node_id:d attributes_features:p body:p next:p face:p edge:p vertex:p region:p front_face:p",
    "14 FACE node_id:d attributes_features:p tolerance:f next:p previous:p loop:p shell:p surface:p sense:c "
    "next_on_surface:p previous_on_surface:p next_front:p previous_front:p front_shell:p",
    "15 LOOP node_id:d attributes_features:p halfedge:p face:p next:p",
    "16 EDGE node_id:d attributes_features:p tolerance:f halfedge:p previous:p next:p curve:p "
    "next_on_curve:p previous_on_curve:p owner:p",
    "17 HALFEDGE attributes_features:p loop:p forward:p backward:p vertex:p other:p edge:p curve:p "
    "next_at_vx:p sense:c",
    "18 VERTEX node_id:d attributes_features:p halfedge:p previous:p next:p point:p tolerance:f owner:p",
    "19 REGION node_id:d attributes_features:p body:p next:p previous:p shell:p type:c",
    "29 POINT node_id:d attributes_features:p owner:p next:p previous:p pvec:v",
    "30 LINE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c pvec:v "
    "direction:v",
    "31 CIRCLE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c centre:v "
    "normal:v x_axis:v radius:f",
    "32 ELLIPSE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c centre:v "
    "normal:v x_axis:v major_radius:f minor_radius:f",
    "38 INTERSECTION node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "surface:p2 chart:p start:p end:p",
    "40 CHART base_parameter:f base_scale:f chart_count:d chordal_error:f angular_error:f parameter_error:f2 "
    "hvec:hv",
    "41 LIMIT type:c hvec:hv",
    "45 BSPLINE_VERTICES vertices:fv",
    "50 PLANE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c pvec:v "
    "normal:v x_axis:v",
    "51 CYLINDER node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c pvec:v "
    "axis:v radius:f x_axis:v",
    "52 CONE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c pvec:v "
    "axis:v radius:f sin_half_angle:f cos_half_angle:f x_axis:v",
    "53 SPHERE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c centre:v "
    "radius:f axis:v x_axis:v",
    "54 TORUS node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c centre:v "
    "axis:v major_radius:f minor_radius:f x_axis:v",
    "56 BLENDED_EDGE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "blend_type:c surface:p2 spine:p range:f2 thumb_weight:f2 boundary:p2 start:p end:p",
    "59 BLEND_BOUND node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "boundary:n blend:p",
    "60 OFFSET_SURF node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "check:c true_offset:l surface:p offset:f scale:f",
    "67 SWEPT_SURF node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "section:p sweep:v scale:f",
    "68 SPUN_SURF node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "profile:p base:v axis:v start:v end:v start_param:f end_param:f x_axis:v scale:f",
    "70 LIST node_id:d owner:p next:p previous:p list_type:u list_length:d block_length:d size_of_entry:d "
    "list_block:p",
    "74 POINTER_LIS_BLOCK n_entries:d next_block:p entries:pv",
    "79 ATT_DEF_ID string:cv",
    "80 ATTRIB_DEF next:p identifier:p type_id:d actions:u8 field_names:p legal_owners:l14 fields:uv",
    "81 ATTRIBUTE node_id:d definition:p owner:p next:p previous:p next_of_type:p previous_of_type:p "
    "fields:pv",
    "82 INT_VALUES values:dv",
    "83 REAL_VALUES values:fv",
    "84 CHAR_VALUES values:cv",
    "85 POINT_VALUES values:vv",
    "86 VECTOR_VALUES values:vv",
    "87 AXIS_VALUES values:vv",
    "88 TAG_VALUES values:tv",
    "89 DIRECTION_VALUES values:vv",
    "90 FEATURE node_id:d attributes_features:p owner:p next:p previous:p type:u first_member:p",
    "91 MEMBER_OF_FEATURE dummy_node_id:d owning_feature:p owner:p next:p previous:p next_member:p "
    "previous_member:p",
    "98 UNICODE_VALUES values:wv",
    "99 FIELD_NAMES names:pv",
    "100 TRANSFORM node_id:d owner:p next:p previous:p rotation_matrix:f9 translation_vector:v scale:f "
    "flag:d perspective_vector:v",
    "101 WORLD assembly:p attribute:p body:p transform:p surface:p curve:p point:p alive:l attrib_def:p "
    "highest_id:d current_id:d",
    "102 KEY string:cv",
    "120 PE_SURF node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c type:c "
    "data:p tf:p internal_geom:pv",
    "121 INT_PE_DATA geom_type:d real_array:p int_array:p",
    "122 EXT_PE_DATA key:p real_array:p int_array:p",
    "124 B_SURFACE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "nurbs:p data:p",
    "125 SURFACE_DATA original_uint:i original_vint:i extended_uint:i extended_vint:i self_int:u "
    "original_u_start:c original_u_end:c original_v_start:c original_v_end:c extended_u_start:c "
    "extended_u_end:c extended_v_start:c extended_v_end:c analytic_form_type:c swept_form_type:c "
    "spun_form_type:c blend_form_type:c analytic_form:p swept_form:p spun_form:p blend_form:p",
    "126 NURBS_SURF u_periodic:l v_periodic:l u_degree:n v_degree:n n_u_vertices:d n_v_vertices:d "
    "u_knot_type:u v_knot_type:u n_u_knots:d n_v_knots:d rational:l u_closed:l v_closed:l surface_form:u "
    "vertex_dim:n bspline_vertices:p u_knot_mult:p v_knot_mult:p u_knots:p v_knots:p",
    "127 KNOT_MULT mult:nv",
    "128 KNOT_SET knots:fv",
    "130 PE_CURVE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c type:c "
    "data:p tf:p internal_geom:pv",
    "133 TRIMMED_CURVE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "basis_curve:p point_1:v point_2:v parm_1:f parm_2:f",
    "134 B_CURVE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c nurbs:p "
    "data:p",
    "135 CURVE_DATA self_int:u analytic_form:p",
    "136 NURBS_CURVE degree:n n_vertices:d vertex_dim:n n_knots:d knot_type:u periodic:l closed:l rational:l "
    "curve_form:u bspline_vertices:p knot_mult:p knots:p",
    "137 SP_CURVE node_id:d attributes_features:p owner:p next:p previous:p geometric_owner:p sense:c "
    "surface:p b_curve:p original:p tolerance_to_original:f",
    "141 GEOMETRIC_OWNER owner:p next:p previous:p shared_geometry:p",
    "163 HELIX_SU_FORM axis_pt:v axis_dir:v hand:c turns:i pitch:f gap:f tol:f",
    "184 HELIX_CU_FORM axis_pt:v axis_dir:v point:v hand:c turns:i pitch:f tol:f",
    nullptr};

const std::pair<int, const char*> kNodeTypeNames[] = {{10, "ASSEMBLY"},
                                                      {11, "INSTANCE"},
                                                      {12, "BODY"},
                                                      {13, "SHELL"},
                                                      {14, "FACE"},
                                                      {15, "LOOP"},
                                                      {16, "EDGE"},
                                                      {17, "HALFEDGE"},
                                                      {18, "VERTEX"},
                                                      {19, "REGION"},
                                                      {29, "POINT"},
                                                      {30, "LINE"},
                                                      {31, "CIRCLE"},
                                                      {32, "ELLIPSE"},
                                                      {38, "INTERSECTION"},
                                                      {40, "CHART"},
                                                      {41, "LIMIT"},
                                                      {45, "BSPLINE_VERTICES"},
                                                      {50, "PLANE"},
                                                      {51, "CYLINDER"},
                                                      {52, "CONE"},
                                                      {53, "SPHERE"},
                                                      {54, "TORUS"},
                                                      {56, "BLENDED_EDGE"},
                                                      {59, "BLEND_BOUND"},
                                                      {60, "OFFSET_SURF"},
                                                      {67, "SWEPT_SURF"},
                                                      {68, "SPUN_SURF"},
                                                      {70, "LIST"},
                                                      {74, "POINTER_LIS_BLOCK"},
                                                      {79, "ATT_DEF_ID"},
                                                      {80, "ATTRIB_DEF"},
                                                      {81, "ATTRIBUTE"},
                                                      {82, "INT_VALUES"},
                                                      {83, "REAL_VALUES"},
                                                      {84, "CHAR_VALUES"},
                                                      {85, "POINT_VALUES"},
                                                      {86, "VECTOR_VALUES"},
                                                      {87, "AXIS_VALUES"},
                                                      {88, "TAG_VALUES"},
                                                      {89, "DIRECTION_VALUES"},
                                                      {90, "FEATURE"},
                                                      {91, "MEMBER_OF_FEATURE"},
                                                      {98, "UNICODE_VALUES"},
                                                      {99, "FIELD_NAMES"},
                                                      {100, "TRANSFORM"},
                                                      {101, "WORLD"},
                                                      {102, "KEY"},
                                                      {120, "PE_SURF"},
                                                      {121, "INT_PE_DATA"},
                                                      {122, "EXT_PE_DATA"},
                                                      {124, "B_SURFACE"},
                                                      {125, "SURFACE_DATA"},
                                                      {126, "NURBS_SURF"},
                                                      {127, "KNOT_MULT"},
                                                      {128, "KNOT_SET"},
                                                      {130, "PE_CURVE"},
                                                      {133, "TRIMMED_CURVE"},
                                                      {134, "B_CURVE"},
                                                      {135, "CURVE_DATA"},
                                                      {136, "NURBS_CURVE"},
                                                      {137, "SP_CURVE"},
                                                      {141, "GEOMETRIC_OWNER"},
                                                      {163, "HELIX_SU_FORM"},
                                                      {176, "PART_XMT_BLOCK"},
                                                      {184, "HELIX_CU_FORM"},
                                                      {185, "POLYLINE_DATA"},
                                                      {189, "PSM_MESH"},
                                                      {190, "INTEGER_TOOTH"},
                                                      {191, "INTEGER_COMB"},
                                                      {192, "VECTOR_TOOTH"},
                                                      {193, "VECTOR_COMB"},
                                                      {200, "POLYLINE"},
                                                      {201, "MESH"},
                                                      {204, "INTERSECTION_DATA"},
                                                      {205, "OFFSET_VALUES"},
                                                      {206, "MESH_OFFSET_DATA"},
                                                      {207, "SCHEMA_CHAR_VALUES"},
                                                      {208, "NEW_NODE_MAP"},
                                                      {209, "MOD_NODE_MAP"},
                                                      {210, "NEW_FIELD_MAP"},
                                                      {211, "SCHEMA_DATA"},
                                                      {212, "OLD_NODE_MAP"},
                                                      {213, "OLD_FIELD_MAP"},
                                                      {220, "REAL_TOOTH"},
                                                      {221, "REAL_COMB"},
                                                      {222, "LATTICE"},
                                                      {223, "LATTICE_DATA_IRREGULAR"},
                                                      {224, "GRAPH_COMPACT"},
                                                      {229, "TRANSFORM_PRECISION"}};

std::vector<std::string> splitAt(const std::string& text, char separator, bool keepEmpty) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      if (keepEmpty || !part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (keepEmpty || !part.empty()) parts.push_back(part);
  return parts;
}

// Bytes of one decoded element by kind; 0 for a kind the reader does not know.
int elementBytes(char kind) {
  switch (kind) {
    case 'f':
      return 8;
    case 'i':
      return 16;
    case 'v':
    case 'h':
      return 24;
    case 'b':
      return 48;
    case 'd':
    case 't':
      return 4;
    case 'n':
    case 'w':
      return 2;
    case 'l':
    case 'u':
    case 'c':
      return 1;
    case 'p':
      return 2;  // at least; four when the index needs two shorts
    default:
      return 0;
  }
}

int realsPerElement(char kind) {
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

void readValue(XtReader& reader, char kind, std::int64_t count, XtValue& value) {
  if (elementBytes(kind) == 0) throw XtError(std::string("Unbekannte Feldart ") + kind);
  if (kind == 'c' && count < 0) throw XtError(kBadLength);
  if (count <= 0) return;
  // The bytes must be there before anything is reserved for them.
  reader.need(count * elementBytes(kind));
  if (const int per = realsPerElement(kind)) {
    value.reals.resize(static_cast<std::size_t>(count * per));
    for (double& real : value.reals) real = reader.readF64();
    return;
  }
  if (kind == 'c') {
    value.text = reader.readText(count);
    return;
  }
  value.ints.resize(static_cast<std::size_t>(count));
  for (std::int64_t& v : value.ints) {
    switch (kind) {
      case 'd':
      case 't':
        v = reader.readI32();
        break;
      case 'n':
        v = reader.readI16();
        break;
      case 'w':
        v = reader.readU16();
        break;
      case 'l':
      case 'u':
        v = reader.readU8();
        break;
      default:
        v = reader.readIndex();
        break;
    }
  }
}

// Bytes the decoded node holds, with what the allocator adds per block.
std::int64_t nodeFootprint(const XtNode& node) {
  constexpr std::int64_t kBlock = 32;
  std::int64_t bytes = sizeof(XtNode) + 64 + static_cast<std::int64_t>(node.values.size() * sizeof(XtValue));
  for (const XtValue& value : node.values) {
    if (!value.reals.empty())
      bytes += kBlock + static_cast<std::int64_t>(value.reals.size() * sizeof(double));
    if (!value.ints.empty())
      bytes += kBlock + static_cast<std::int64_t>(value.ints.size() * sizeof(std::int64_t));
    if (value.text.size() > 15) bytes += kBlock + static_cast<std::int64_t>(value.text.size());
  }
  return bytes;
}

// Schema entry at the first record of a code (field count, then the base type
// unchanged, an edit list of it, or a full description).
std::unique_ptr<XtNodeType> readSchemaEntry(XtReader& reader, int code) {
  const unsigned k = reader.readU8();
  const auto& base = xtBaseSchema();
  const auto found = base.find(code);
  auto type = std::make_unique<XtNodeType>();
  if (k == 255) {
    if (found == base.end()) throw XtError("Knotentyp " + std::to_string(code) + " fehlt im Basisschema");
    *type = found->second;
    return type;
  }
  const int next = reader.peekU8();
  const bool isOperation =
      next == 'C' || next == 'D' || next == 'I' || next == 'A' || next == 'Z' || next == 0;
  if (found != base.end() && isOperation) {
    const std::vector<XtFieldDef>& baseFields = found->second.fields;
    std::size_t cursor = 0;
    for (;;) {
      const unsigned op = reader.readU8();
      if (op == 'Z') break;
      if (op == 'C') {
        if (cursor >= baseFields.size()) throw XtError("Schema-Bearbeitung kopiert über das Ende hinaus");
        type->fields.push_back(baseFields[cursor++]);
      } else if (op == 'D') {
        ++cursor;
      } else if (op == 'I' || op == 'A') {
        type->fields.push_back(readXtFieldDef(reader));
      } else {
        throw XtError("Unbekannte Schema-Operation");
      }
      // More fields than a count byte can announce cannot come out right.
      if (type->fields.size() > 255) throw XtError("Schema-Bearbeitung ergibt falsche Feldzahl");
    }
    if (type->fields.size() != k) throw XtError("Schema-Bearbeitung ergibt falsche Feldzahl");
  } else {
    reader.readShortText();  // type name
    reader.readShortText();  // description
    for (unsigned i = 0; i < k; ++i) type->fields.push_back(readXtFieldDef(reader));
  }
  type->finish();
  return type;
}

}  // namespace

void XtReader::need(std::int64_t n) const {
  if (n < 0 || pos < 0 || n > data.size() - pos) throw XtError(kEndOfData);
}

unsigned XtReader::readU8() {
  need(1);
  return static_cast<unsigned char>(data.at(static_cast<qsizetype>(pos++)));
}

int XtReader::peekU8() const {
  need(1);
  return static_cast<unsigned char>(data.at(static_cast<qsizetype>(pos)));
}

int XtReader::readI16() {
  return static_cast<std::int16_t>(readU16());
}

unsigned XtReader::readU16() {
  need(2);
  const unsigned v = qFromBigEndian<quint16>(data.constData() + pos);
  pos += 2;
  return v;
}

std::int32_t XtReader::readI32() {
  return static_cast<std::int32_t>(readU32());
}

std::uint32_t XtReader::readU32() {
  need(4);
  const std::uint32_t v = qFromBigEndian<quint32>(data.constData() + pos);
  pos += 4;
  return v;
}

double XtReader::readF64() {
  need(8);
  const quint64 bits = qFromBigEndian<quint64>(data.constData() + pos);
  pos += 8;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string XtReader::readText(std::int64_t n) {
  if (n < 0) throw XtError(kBadLength);
  need(n);
  std::string text(data.constData() + pos, static_cast<std::size_t>(n));
  pos += n;
  return text;
}

std::int64_t XtReader::readIndex() {
  const int s = readI16();
  std::int64_t written = s;
  if (s < 0) written = -static_cast<std::int64_t>(s) + 32767 * static_cast<std::int64_t>(readI16());
  return written - 1;
}

void XtNodeType::finish() {
  fieldIndex.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) fieldIndex[fields[i].name] = static_cast<int>(i);
  variable = !fields.empty() && fields.back().count == -1;
}

const XtValue* XtNode::field(const char* name) const {
  if (!nodeType || !name) return nullptr;
  const auto it = nodeType->fieldIndex.find(name);
  if (it == nodeType->fieldIndex.end() || it->second < 0 || it->second >= static_cast<int>(values.size()))
    return nullptr;
  return &values[static_cast<std::size_t>(it->second)];
}

const XtNode* XtStream::follow(const XtNode* node, const char* name, int i) const {
  if (!node || i < 0) return nullptr;
  const XtValue* value = node->field(name);
  if (!value || static_cast<std::size_t>(i) >= value->ints.size()) return nullptr;
  const auto reference = static_cast<std::int32_t>(value->ints[static_cast<std::size_t>(i)]);
  if (reference == 0) return nullptr;
  const auto it = nodes.find(reference);
  return it == nodes.end() ? nullptr : &it->second;
}

void XtBuildContext::addNote(const QString& text) {
  if (!notes.contains(text)) notes.append(text);
}

bool isParasolid(const QByteArray& data) {
  const QByteArray head = data.left(1024);
  if (head.contains("**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) return true;
  if (head.contains("TRANSMIT FILE")) return true;
  return data.size() >= 4 && std::memcmp(data.constData(), kBinaryMarker, 4) == 0;
}

XtFieldDef readXtFieldDef(XtReader& reader) {
  XtFieldDef def;
  def.name = reader.readShortText();
  const int pointerClass = reader.readI16();
  const std::int64_t c = reader.readIndex();
  std::string typeText;
  if (pointerClass == 0) typeText = reader.readShortText();
  def.kind = pointerClass != 0 ? 'p' : typeText.empty() ? 'd' : typeText.back();
  if (c == 0) {
    def.count = 1;
  } else if (c == 1) {
    def.count = -1;
    reader.readU8();
  } else {
    def.count = static_cast<int>(c);  // the index encoding stays within 32 bits
  }
  return def;
}

XtStream parseXtStream(const QByteArray& data) {
  const qsizetype marker = data.indexOf(QByteArray(kBinaryMarker, 4));
  if (marker < 0) throw XtError("Kein Parasolid-Neutralbinärformat (PS-Kennung fehlt)");
  XtStream stream;
  XtReader reader{data, marker + 4};
  const int headerLength = reader.readI16();
  if (headerLength < 0) throw XtError(kBadLength);
  reader.readText(headerLength);
  const std::int32_t nameLength = reader.readI32();
  if (nameLength < 0) throw XtError(kBadLength);
  stream.schemaName = reader.readText(nameLength);
  const std::vector<std::string> parts = splitAt(stream.schemaName, '_', true);
  if (parts.size() >= 4) {
    reader.readText(2);
  } else if (parts.size() == 3 && parts[2] != "13006") {
    throw XtError("Parasolid-Schema " + stream.schemaName +
                  " ohne eingebettete Beschreibung wird nicht unterstützt");
  }
  reader.need(6);
  if (reader.readU32() != 0) throw XtError("Parasolid-Benutzerfelder werden nicht unterstützt");

  const std::int64_t memoryBound = kXtNodeMemoryFactor * data.size() + kXtNodeMemoryAllowance;
  std::int64_t memory = 0;
  for (;;) {
    const int code = static_cast<int>(reader.readU16());
    if (code == 1) {
      reader.readText(2);
      return stream;
    }
    auto typeIt = stream.types.find(code);
    if (typeIt == stream.types.end())
      typeIt = stream.types.emplace(code, readSchemaEntry(reader, code)).first;
    const XtNodeType& type = *typeIt->second;
    std::int64_t n = 0;
    if (type.variable) {
      const std::uint32_t count = reader.readU32();
      if (count > kMaxVariableCount) throw XtError(kBadLength);
      n = count;
    }
    XtNode node;
    node.type = code;
    node.index = static_cast<int>(reader.readIndex());
    node.nodeType = &type;
    node.values.resize(type.fields.size());
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
      const XtFieldDef& def = type.fields[i];
      readValue(reader, def.kind, def.count == -1 ? n : def.count, node.values[i]);
    }
    // Records that decode into far more than their bytes (many empty fields)
    // count even when a repeated index drops them: the work was done.
    memory += nodeFootprint(node);
    if (memory > memoryBound)
      throw XtError("Parasolid-Datenstrom beschädigt: Knotentabelle zu groß für die Datenmenge");
    stream.nodes.try_emplace(node.index, std::move(node));
    reader.need(2);
  }
}

std::vector<const XtNode*> xtChain(const XtBuildContext& context, const XtNode* start, const char* name) {
  std::vector<const XtNode*> chain;
  std::unordered_set<int> seen;
  for (const XtNode* node = start; node; node = context.stream->follow(node, name)) {
    if (!seen.insert(node->index).second || chain.size() >= kMaxChain) break;
    chain.push_back(node);
  }
  return chain;
}

const std::map<int, const char*>& xtNodeTypeNames() {
  static const std::map<int, const char*> names(std::begin(kNodeTypeNames), std::end(kNodeTypeNames));
  return names;
}

const std::unordered_map<int, XtNodeType>& xtBaseSchema() {
  static const std::unordered_map<int, XtNodeType> schema = [] {
    std::unordered_map<int, XtNodeType> types;
    for (const char* const* line = kBaseSchemaLines; *line; ++line) {
      const std::vector<std::string> parts = splitAt(*line, ' ', false);
      if (parts.size() < 2) continue;
      XtNodeType type;
      for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::size_t colon = parts[i].find(':');
        XtFieldDef def;
        def.name = parts[i].substr(0, colon);
        const std::string spec = colon == std::string::npos ? std::string() : parts[i].substr(colon + 1);
        def.kind = spec.empty() ? 'd' : spec[0];
        const std::string count = spec.empty() ? std::string() : spec.substr(1);
        if (count.empty()) {
          def.count = 1;
        } else if (count == "v") {
          def.count = -1;
        } else if (count.find_first_not_of("0123456789") == std::string::npos) {
          def.count = std::stoi(count);
        } else {
          def.count = 0;
        }
        type.fields.push_back(def);
      }
      type.finish();
      types[std::stoi(parts[0])] = std::move(type);
    }
    return types;
  }();
  return schema;
}

}  // namespace tvk::io
