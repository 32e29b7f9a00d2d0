#include "app/automation/ExampleModels.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include <QJsonObject>

#include <cmath>

#include "model/Document.h"
#include "model/GeomSignature.h"
#include "model/MaterialLibrary.h"
#include "model/Origin.h"
#include "model/ReferenceJson.h"

namespace tvk::app {

namespace {

using model::Document;
using model::Feature;
using model::GeomSignature;
using sketch::Vec2;

Feature* addSketch(Document& doc, int plane, const QString& offset = {}) {
  Feature* f = doc.addSketch(model::datumRef(plane), -1);
  if (!offset.isEmpty()) f->params.insert(QStringLiteral("offset"), offset);
  return f;
}

Feature* add(Document& doc, const char* type, const QJsonObject& params) {
  return doc.addFeature(QString::fromLatin1(type), params, -1);
}

// A measured dimension with an expression and a label offset written into it.
void dimension(sketch::Sketch& s, sketch::ConstraintType type, std::int32_t a, std::int32_t b,
               const char* expression, Vec2 labelOffset) {
  sketch::Constraint* k = s.findConstraint(s.addMeasuredConstraint(type, a, b));
  k->expression = expression;
  k->labelOffset = labelOffset;
}

// The first body of the build state: the lowest body id; null when none.
const model::Body* firstBody(const Document& doc) {
  return doc.finalState.bodies.empty() ? nullptr : &doc.finalState.bodies.begin()->second;
}

// References to the distinct sub-shapes of the first body that pass the test,
// in the order the kernel enumerates them.
QJsonArray pick(const model::Body& body, TopAbs_ShapeEnum kind,
                const std::function<bool(const TopoDS_Shape&, const GeomSignature&)>& wanted) {
  TopTools_IndexedMapOfShape shapes;
  TopExp::MapShapes(body.shape, kind, shapes);
  QJsonArray refs;
  for (int i = 1; i <= shapes.Extent(); ++i) {
    const TopoDS_Shape& shape = shapes(i);
    if (!wanted(shape, model::computeSignature(shape))) continue;
    refs.append(kind == TopAbs_EDGE ? Document::edgeRef(body.id, TopoDS::Edge(shape))
                                    : Document::faceRef(body.id, TopoDS::Face(shape)));
  }
  return refs;
}

bool verticalEdge(const GeomSignature& s) {
  return std::abs(std::abs(s.direction[2]) - 1) < 1e-6;
}

// The density is the library's for the material named: the mass properties
// read it from the body, the cost estimate and the title block's weight from
// the library, and an example must weigh the same in all of them.
void setMaterial(model::Appearance& a, const QString& material) {
  a.material = material;
  if (const model::Material* m = model::findMaterial(material)) a.density = m->density;
}

void setAppearance(Document& doc, const QString& material, double r, double g, double b) {
  for (const auto& [id, body] : doc.finalState.bodies) {
    model::Appearance& a = doc.appearances[id];
    setMaterial(a, material);
    a.r = r;
    a.g = g;
    a.b = b;
  }
}

void bracket(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Lagerbock");
  doc.parameters.push_back({QStringLiteral("Breite"), QStringLiteral("120 mm"), QStringLiteral("mm"),
                            QStringLiteral("Grundplatte")});
  doc.parameters.push_back({QStringLiteral("Tiefe"), QStringLiteral("70 mm"), QStringLiteral("mm"), {}});
  doc.parameters.push_back({QStringLiteral("Dicke"), QStringLiteral("12 mm"), QStringLiteral("mm"),
                            QStringLiteral("Blechstärke")});

  Feature* s1 = addSketch(doc, model::OriginXY);
  {
    sketch::Sketch& s = *s1->sketch;
    const auto l = addRectangle(s, {-60, -35}, {60, 35});
    const std::int32_t q1 = s.addPoint({0, -35}, true);
    const std::int32_t q2 = s.addPoint({0, 35}, true);
    const std::int32_t k = s.addLine(q1, q2, true);
    s.addConstraint(sketch::Symmetric, s.startPoint(l[0]), s.endPoint(l[0]), k);
    s.addConstraint(sketch::Vertical, k);
    s.addConstraint(sketch::Fixed, q1);
    s.addConstraint(sketch::Midpoint, q1, l[0]);
    dimension(s, sketch::Distance, l[0], -1, "Breite", {0, -14});
    dimension(s, sketch::Distance, l[1], -1, "Tiefe", {14, 0});
  }
  add(doc, "extrude", {{"profile", sketchProfileRef(s1->id)}, {"distance", "Dicke"}});

  // The plate's back edge stays at y = −35 whatever its depth: the upright
  // stands on it, its face Dicke in front of it.
  Feature* s2 = addSketch(doc, model::OriginXZ, QStringLiteral("35 mm - Dicke"));
  {
    sketch::Sketch& s = *s2->sketch;
    const std::int32_t p1 = s.addPoint({-40, 0}, true);
    const std::int32_t p2 = s.addPoint({40, 0}, true);
    const std::int32_t p3 = s.addPoint({40, 62}, true);
    const std::int32_t p4 = s.addPoint({-40, 62}, true);
    const std::int32_t p5 = s.addPoint({0, 62}, true);
    const std::int32_t l1 = s.addLine(p1, p2);
    const std::int32_t l2 = s.addLine(p2, p3);
    const std::int32_t l3 = s.addLine(p4, p1);
    const std::int32_t arc = s.addArc(p5, p3, p4);
    s.addConstraint(sketch::Horizontal, l1);
    s.addConstraint(sketch::Vertical, l2);
    s.addConstraint(sketch::Vertical, l3);
    s.addConstraint(sketch::Tangent, l2, arc);
    s.addConstraint(sketch::Tangent, l3, arc);
    const std::int32_t circle = s.addCircle(p5, 16);
    dimension(s, sketch::Diameter, circle, -1, "", {24, 20});
    dimension(s, sketch::Distance, l1, -1, "", {0, -10});
    sketch::Constraint* rise = s.findConstraint(s.addMeasuredConstraint(sketch::VerticalDistance, p1, p5));
    rise->value = std::abs(rise->value);
    rise->labelOffset = {-60, 0};
  }
  add(doc, "extrude", {{"profile", sketchProfileRef(s2->id)}, {"distance", "Dicke"}, {"op", "join"}});

  // The rib stands on the plate against the upright's face and ends 6 mm
  // below the bore (⌀32 from z = 46), so a shaft passes and the wall between
  // them stays whole; it follows the plate's thickness.
  Feature* s3 = addSketch(doc, model::OriginYZ);
  {
    sketch::Sketch& s = *s3->sketch;
    const std::int32_t o = s.addPoint({0, 0});
    const std::int32_t a = s.addPoint({-23, 12}, true);
    const std::int32_t b = s.addPoint({10, 12}, true);
    const std::int32_t c = s.addPoint({-23, 40}, true);
    const std::int32_t foot = s.addLine(a, b);
    s.addLine(b, c);
    const std::int32_t back = s.addLine(c, a);
    s.addConstraint(sketch::Fixed, o);
    s.addConstraint(sketch::Horizontal, foot);
    s.addConstraint(sketch::Vertical, back);
    dimension(s, sketch::HorizontalDistance, a, o, "35 mm - Dicke", {0, -8});
    dimension(s, sketch::VerticalDistance, o, a, "Dicke", {-8, 0});
    dimension(s, sketch::Distance, foot, -1, "", {0, -8});
    dimension(s, sketch::VerticalDistance, o, c, "", {-16, 0});
  }
  add(doc, "extrude",
      {{"profile", sketchProfileRef(s3->id)}, {"extent", "sym"}, {"distance", "10"}, {"op", "join"}});

  Feature* s4 = addSketch(doc, model::OriginXY, QStringLiteral("Dicke"));
  s4->sketch->addPoint({-42, 12});
  s4->sketch->addPoint({42, 12});
  add(doc, "hole",
      {{"points", model::sketchRef(s4->id)},
       {"kind", "cbore"},
       {"thread", "M8"},
       {"fit", "clear"},
       {"extent", "all"},
       {"cboreDiameter", "15 mm"},
       {"cboreDepth", "4 mm"}});
  rebuild();

  if (const model::Body* body = firstBody(doc)) {
    // The four vertical corner edges of the base plate.
    const QJsonArray corners = pick(*body, TopAbs_EDGE, [](const TopoDS_Shape&, const GeomSignature& s) {
      return verticalEdge(s) && std::abs(std::abs(s.point[0]) - 60) < 1e-6 &&
             std::abs(std::abs(s.point[1]) - 35) < 1e-6;
    });
    add(doc, "fillet", {{"edges", corners}, {"radius", "8"}});
  }
  rebuild();
  setAppearance(doc, QStringLiteral("Aluminium"), 0.8, 0.83, 0.88);
}

void flange(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Flansch");
  Feature* s1 = addSketch(doc, model::OriginXZ);
  {
    sketch::Sketch& s = *s1->sketch;
    const Vec2 corners[] = {{20, 0}, {60, 0}, {60, 14}, {32, 14}, {28, 18}, {28, 50}, {20, 50}};
    std::vector<std::int32_t> points;
    for (const Vec2& c : corners) points.push_back(s.addPoint(c, true));
    for (std::size_t i = 0; i < points.size(); ++i) s.addLine(points[i], points[(i + 1) % points.size()]);
  }
  add(doc, "revolve", {{"profile", sketchProfileRef(s1->id)}, {"axis", model::datumRef(model::OriginAxisZ)}});
  Feature* s2 = addSketch(doc, model::OriginXY, QStringLiteral("14"));
  s2->sketch->addPoint({46, 0});
  const Feature* hole =
      add(doc, "hole",
          {{"points", model::sketchRef(s2->id)}, {"extent", "all"}, {"thread", "M8"}, {"fit", "threaded"}});
  add(doc, "pattern_circ", {{"features", QJsonArray{hole->id}}, {"count", "6"}});
  rebuild();
  setAppearance(doc, QStringLiteral("Edelstahl"), 0.78, 0.80, 0.84);
}

void housing(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Gehäuse");
  add(doc, "box", {{"length", "140"}, {"width", "90"}, {"height", "45"}});
  rebuild();
  if (const model::Body* body = firstBody(doc)) {
    const QJsonArray vertical =
        pick(*body, TopAbs_EDGE, [](const TopoDS_Shape&, const GeomSignature& s) { return verticalEdge(s); });
    add(doc, "fillet", {{"edges", vertical}, {"radius", "12"}});
  }
  rebuild();
  if (const model::Body* body = firstBody(doc)) {
    const QJsonArray top = pick(*body, TopAbs_FACE, [](const TopoDS_Shape&, const GeomSignature& s) {
      return s.direction[2] > 0.99 && s.point[2] > 44;
    });
    add(doc, "shell", {{"faces", top}, {"thickness", "2.5"}});
  }
  rebuild();
  setAppearance(doc, QStringLiteral("ABS (Kunststoff)"), 0.12, 0.14, 0.17);
}

// The two long edges of the top face: straight, both ends at z = 2 and |y| = 30.
bool longTopEdge(const TopoDS_Shape& shape) {
  const TopoDS_Edge& edge = TopoDS::Edge(shape);
  if (BRepAdaptor_Curve(edge).GetType() != GeomAbs_Line) return false;
  TopoDS_Vertex v1, v2;
  TopExp::Vertices(edge, v1, v2);
  if (v1.IsNull() || v2.IsNull()) return false;
  const gp_Pnt a = BRep_Tool::Pnt(v1), b = BRep_Tool::Pnt(v2);
  return std::abs(a.Z() - 2) < 1e-9 && std::abs(b.Z() - 2) < 1e-9 && std::abs(a.Y() - b.Y()) < 1e-9 &&
         std::abs(std::abs(a.Y()) - 30) < 1e-9;
}

void sheet(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Blechwinkel");
  Feature* s1 = addSketch(doc, model::OriginXY);
  addRectangle(*s1->sketch, {-60, -30}, {60, 30});
  s1->sketch->addCircle(Vec2{-35, 0}, 4);
  s1->sketch->addCircle(Vec2{35, 0}, 4);
  add(doc, "sheet_base", {{"profile", sketchProfileRef(s1->id)}, {"thickness", "2"}, {"bendRadius", "2"}});
  rebuild();
  if (const model::Body* body = firstBody(doc)) {
    // Each edge once: an edge listed twice would get two coincident flanges.
    const QJsonArray edges = pick(*body, TopAbs_EDGE, [](const TopoDS_Shape& shape, const GeomSignature&) {
      return longTopEdge(shape);
    });
    add(doc, "sheet_flange", {{"edges", edges}, {"length", "25"}, {"angle", "90 deg"}});
    add(doc, "sheet_flat", {});
  }
  rebuild();
  for (const auto& [id, body] : doc.finalState.bodies)
    setMaterial(doc.appearances[id], QStringLiteral("Edelstahl"));
}

void frame(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Gestell");
  Feature* s1 = addSketch(doc, model::OriginXZ);
  addRectangle(*s1->sketch, {0, 0}, {800, 500});
  s1->sketch->addLine(Vec2{0, 250}, Vec2{800, 250});
  add(doc, "frame",
      {{"sketch", model::sketchRef(s1->id)}, {"type", "sq"}, {"size_sq", "40"}, {"joint", "miter"}});
  Feature* s2 = addSketch(doc, model::OriginXY, QStringLiteral("-60"));
  {
    sketch::Sketch& s = *s2->sketch;
    const Vec2 corners[] = {{100, -150}, {100, 150}, {700, 150}, {700, -150}};
    std::vector<std::int32_t> points;
    for (const Vec2& c : corners) points.push_back(s.addPoint(c, true));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) s.addLine(points[i], points[i + 1]);
  }
  add(doc, "pipe", {{"sketch", model::sketchRef(s2->id)}, {"size", "25"}, {"bendFactor", "2"}});
  rebuild();
}

void cabinet(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Korpus");
  add(doc, "cabinet", {{"shelves", "2"}});
  rebuild();
  setAppearance(doc, QStringLiteral("Holz (Buche)"), 0.86, 0.74, 0.56);
}

void enclosure(Document& doc, const std::function<void()>& rebuild) {
  doc.name = QStringLiteral("Elektronikgehäuse");
  add(doc, "enclosure", {});
  rebuild();
  setAppearance(doc, QStringLiteral("ABS (Kunststoff)"), 0.18, 0.2, 0.24);
  for (const auto& [id, body] : doc.finalState.bodies) {
    if (body.name == QStringLiteral("Leiterplatte")) {
      model::Appearance& a = doc.appearances[id];
      a.r = 0.1;
      a.g = 0.55;
      a.b = 0.25;
      a.material = QStringLiteral("Kunststoff");
    } else if (body.name == QStringLiteral("Gehäusedeckel")) {
      doc.hidden[id] = true;
    }
  }
}

}  // namespace

const QStringList& exampleKeys() {
  static const QStringList keys = {QStringLiteral("bracket"),  QStringLiteral("flange"),
                                   QStringLiteral("housing"),  QStringLiteral("sheet"),
                                   QStringLiteral("frame"),    QStringLiteral("cabinet"),
                                   QStringLiteral("enclosure")};
  return keys;
}

std::array<std::int32_t, 4> addRectangle(sketch::Sketch& s, Vec2 c1, Vec2 c2) {
  const std::int32_t p1 = s.addPoint(c1, true);
  const std::int32_t p2 = s.addPoint({c2.x, c1.y}, true);
  const std::int32_t p3 = s.addPoint(c2, true);
  const std::int32_t p4 = s.addPoint({c1.x, c2.y}, true);
  const std::array<std::int32_t, 4> lines{s.addLine(p1, p2), s.addLine(p2, p3), s.addLine(p3, p4),
                                          s.addLine(p4, p1)};
  s.addConstraint(sketch::Horizontal, lines[0]);
  s.addConstraint(sketch::Horizontal, lines[2]);
  s.addConstraint(sketch::Vertical, lines[1]);
  s.addConstraint(sketch::Vertical, lines[3]);
  return lines;
}

QJsonArray sketchProfileRef(int sketchFeatureId) {
  return {model::sketchRef(sketchFeatureId)};
}

bool fillExample(Document& doc, const QString& key, const std::function<void()>& rebuild) {
  using Builder = void (*)(Document&, const std::function<void()>&);
  static const std::pair<const char*, Builder> models[] = {
      {"bracket", bracket}, {"flange", flange},   {"housing", housing},     {"sheet", sheet},
      {"frame", frame},     {"cabinet", cabinet}, {"enclosure", enclosure},
  };
  const QString chosen = key.isEmpty() ? QStringLiteral("bracket") : key;
  for (const auto& [name, build] : models)
    if (chosen == QLatin1String(name)) {
      build(doc, rebuild);
      return true;
    }
  return false;
}

}  // namespace tvk::app
