// Painting the sketch, its dimensions, glyphs and the tool preview on the overlay.
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchDragPicture.h"
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchMeasureText.h"
#include "app/sketcher/SketchOverlay.h"
#include "app/sketcher/SketchPaintItems.h"
#include "app/sketcher/SketchScreen.h"
#include "app/sketcher/SketchTools.h"
#include "app/theme/FixedColours.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "sketch/ProfileRegions.h"
#include "sketch/SketchEdges.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>

namespace tvk::app {

// The regions a paint showed and the plane outlines of the filled ones,
// discretised once for as long as the regions stay the same.
struct SketchRegionOutlines {
  std::vector<sketch::ProfileRegion> regions;
  std::vector<std::vector<sketch::Vec2>> outlines;
};

namespace {

using sketch::Vec2;

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kArcSegments = 72;
constexpr int kDimensionFontPx = 12;
constexpr int kMeasureFontPx = 11;
constexpr double kArrowLength = 8;
constexpr double kArrowHalfWidth = 3;
constexpr double kCullMargin = 2;  // pen and antialiasing around a part's geometry

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
  return QPen(colour, width, style, Qt::SquareCap, Qt::BevelJoin);
}

QPen roundPen(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen dashedPen(const QColor& colour, double width, std::initializer_list<double> pattern) {
  QPen p = pen(colour, width);
  p.setDashPattern(QVector<qreal>(pattern));
  return p;
}

bool isDimensionKind(int type) {
  return sketch::isDimensional(type);
}

const QString& glyphIcon(int type) {
  static const QString names[] = {
      QString(),
      QStringLiteral("c_pointoncurve"),
      QStringLiteral("c_horizontal"),
      QStringLiteral("c_vertical"),
      QStringLiteral("c_parallel"),
      QStringLiteral("c_perpendicular"),
      QStringLiteral("c_collinear"),
      QStringLiteral("c_tangent"),
      QStringLiteral("c_equal"),
      QStringLiteral("c_midpoint"),
      QStringLiteral("c_symmetric"),
      QStringLiteral("c_concentric"),
      QStringLiteral("c_fix"),
  };
  static const QString none;
  return type >= 0 && type <= sketch::Fixed ? names[type] : none;
}

// Theme icons rendered once per paint for each name and colour: glyphs repeat a handful of them.
class IconCache {
 public:
  const QPixmap& get(const QString& name, int size, const QColor& colour) {
    const QString key = name + QLatin1Char('|') + QString::number(size) + colour.name(QColor::HexArgb);
    auto found = pixmaps_.find(key);
    if (found == pixmaps_.end())
      found = pixmaps_.insert(key, Theme::instance().iconPixmap(name, size, colour));
    return *found;
  }

 private:
  QHash<QString, QPixmap> pixmaps_;
};

// What tells one glyph's look from another: its icon, colours, size and the
// device's pixel ratio, and the box's fill.
struct SpriteKey {
  int type;
  QRgb border;
  QRgb colour;
  QRgb fill;
  int width;
  int height;
  double ratio;
  auto operator<=>(const SpriteKey&) const = default;
};

// Glyphs repeat a handful of looks.
constexpr size_t kRememberedSprites = 256;

}  // namespace

// The glyph pictures painted so far, kept with the editor: a drag paints on
// every mouse move, and painting a box and its icon costs more than drawing it.
struct GlyphSprites {
  std::map<SpriteKey, QPixmap> sprites;
};

namespace {

// Entities by id for walks over the whole sketch, where scanning the entity
// list for every lookup would make painting quadratic.
class EntitiesById {
 public:
  explicit EntitiesById(const sketch::Sketch& s) : byId_(size_t(std::max(0, s.nextId)) + 1, nullptr) {
    for (const sketch::Entity& e : s.entities)
      if (e.id >= 0 && size_t(e.id) < byId_.size()) byId_[size_t(e.id)] = &e;
  }
  const sketch::Entity* operator()(int id) const {
    return id >= 0 && size_t(id) < byId_.size() ? byId_[size_t(id)] : nullptr;
  }
  // As Sketch::isDetermined.
  bool determined(const sketch::Entity& e, const std::vector<bool>& flags) const {
    for (const int i : sketch::entityParamIndices(e, *this))
      if (i < 0 || size_t(i) >= flags.size() || !flags[size_t(i)]) return false;
    return true;
  }

 private:
  std::vector<const sketch::Entity*> byId_;
};

// A face's outline in plane coordinates, one closed polygon per wire.
void addFaceOutlines(std::vector<std::vector<Vec2>>& outlines, const TopoDS_Shape& face,
                     const gp_Ax3& plane) {
  constexpr double kAngularDeflection = 0.1, kCurvatureDeflection = 0.05, kParamTolerance = 1e-9,
                   kMinLength = 1e-7;
  for (TopExp_Explorer wires(face, TopAbs_WIRE); wires.More(); wires.Next()) {
    std::vector<Vec2> outline;
    for (BRepTools_WireExplorer edges(TopoDS::Wire(wires.Current())); edges.More(); edges.Next()) {
      const TopoDS_Edge& edge = edges.Current();
      const BRepAdaptor_Curve curve(edge);
      const GCPnts_TangentialDeflection points(curve, kAngularDeflection, kCurvatureDeflection, 2,
                                               kParamTolerance, kMinLength);
      const size_t first = outline.size();
      for (int i = 1; i <= points.NbPoints(); ++i)
        outline.push_back(sketch::worldToPlane(plane, points.Value(i)));
      if (edge.Orientation() == TopAbs_REVERSED) std::reverse(outline.begin() + long(first), outline.end());
    }
    if (!outline.empty()) outlines.push_back(std::move(outline));
  }
}

bool sameRegions(const std::vector<sketch::ProfileRegion>& a, const std::vector<sketch::ProfileRegion>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.face.IsSame(y.face) && x.filled == y.filled;
         });
}

// Each label text laid out once: labels repeat a handful of texts, and
// drawText shapes its text anew on every call. Bounded, and dropped when the
// label font changes.
constexpr int kRememberedLabelTexts = 4096;

const QStaticText& labelStatic(const QFont& font, const QString& text) {
  static QFont shapedIn;
  static QHash<QString, QStaticText> texts;
  if (font != shapedIn) {
    shapedIn = font;
    texts.clear();
  }
  const auto known = texts.constFind(text);
  if (known != texts.constEnd()) return *known;
  if (texts.size() >= kRememberedLabelTexts) texts.clear();
  QStaticText made(text);
  made.setTextFormat(Qt::PlainText);
  made.prepare(QTransform(), font);
  return *texts.insert(text, made);
}

// A filled arrow head with its tip at `tip`, pointing away from `towards`.
QPolygonF arrowHead(QPointF tip, QPointF towards) {
  const QPointF d = towards - tip;
  const double length = std::hypot(d.x(), d.y());
  const QPointF u = d / length, n{-u.y(), u.x()};
  return QPolygonF{tip, tip + kArrowLength * u + kArrowHalfWidth * n,
                   tip + kArrowLength * u - kArrowHalfWidth * n};
}

}  // namespace

void SketchEditor::paint(QPainter* painter) {
  if (overlay_ && overlay_->size() != viewer_->size())
    overlay_->setGeometry(0, 0, viewer_->width(), viewer_->height());
  const OnePaintScreen oneScreen(*this);
  if (!paintFromDragPicture(*this, painter)) {
    paintImage(painter);
    paintSketch(painter);
    paintDimensions(painter);
    paintGlyphs(painter);
  }
  paintToolPreview(painter);
}

void SketchEditor::paintSketch(QPainter* painter) {
  paintSketchItems(painter, nullptr);
}

void SketchEditor::paintDimensions(QPainter* painter) {
  paintDimensionItems(painter, nullptr);
}

void SketchEditor::paintGlyphs(QPainter* painter) {
  paintGlyphItems(painter, nullptr);
}

void SketchEditor::paintRegions(QPainter* painter, model::Feature& feature,
                                const ScreenProjector& projector) {
  // 1. Profile regions. A label drag changes the sketch on every move as well
  // (the region cache reads the label offsets), but never a region.
  if (!drag_ || !paintedRegions_) {
    const std::vector<sketch::ProfileRegion>& regions =
        context_->document()->document().sketchRegions(feature, plane_);
    if (!paintedRegions_ || !sameRegions(paintedRegions_->regions, regions)) {
      auto made = std::make_shared<SketchRegionOutlines>();
      made->regions = regions;
      for (const sketch::ProfileRegion& region : regions)
        if (region.filled) addFaceOutlines(made->outlines, region.face, plane_);
      paintedRegions_ = std::move(made);
    }
  }
  QPainterPath filled;
  filled.setFillRule(Qt::OddEvenFill);
  // An outline wholly outside the painter's clip changes no pixel inside it:
  // a closed outline adds as much as it takes along every row.
  const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
  for (const std::vector<Vec2>& outline : paintedRegions_->outlines) {
    QPolygonF onScreen;
    onScreen.reserve(int(outline.size()));
    for (const Vec2& p : outline) onScreen << projector.map(p);
    if (!clip.isNull() && !clip.intersects(onScreen.boundingRect().adjusted(-kCullMargin, -kCullMargin,
                                                                            kCullMargin, kCullMargin)))
      continue;
    filled.addPolygon(onScreen);
    filled.closeSubpath();
  }
  if (!filled.isEmpty()) painter->fillPath(filled, withAlpha(Theme::instance().accent, 0.07));
}

namespace {

void paintOrigin(QPainter* painter, QPointF origin) {
  painter->setPen(pen(Theme::instance().accent3, 1.4));
  painter->setBrush(Qt::NoBrush);
  painter->drawLine(origin - QPointF(7, 0), origin + QPointF(7, 0));
  painter->drawLine(origin - QPointF(0, 7), origin + QPointF(0, 7));
  painter->drawEllipse(origin, 3, 3);
}

void paintRubberBand(QPainter* painter, const QRectF& band) {
  const Theme& theme = Theme::instance();
  painter->setPen(pen(theme.accent, 1, Qt::DashLine));
  painter->setBrush(withAlpha(theme.accent, 0.08));
  painter->drawRect(band);
}

}  // namespace

void SketchEditor::paintSketchItems(QPainter* painter, const PaintItems* only) {
  const sketch::Sketch* s = sketch();
  model::Feature* feature = sketchFeature();
  if (!s || !feature) return;
  SketchScreenCache* screen = currentScreen(*this);
  if (!screen) return;
  const Theme& theme = Theme::instance();
  const QColor determinedColour = kSketchDetermined;

  paintRegions(painter, *feature, screen->projector);

  // Entities that take part in a constraint the last solve left unsatisfied.
  std::set<int> conflicted;
  for (const int id : unsatisfied_)
    if (const sketch::Constraint* c = s->findConstraint(id)) conflicted.insert({c->a, c->b, c->c});
  const auto picked = [this, &picks = std::as_const(picks())](int id) {
    return selectedEntities_.count(id) || std::find(picks.begin(), picks.end(), id) != picks.end();
  };

  // 2. Curves, with the screen layout's polylines. Ellipses and splines are
  // tessellated at the chord tolerance of this paint, which the layout only
  // keeps to within a hair.
  const EntitiesById byId(*s);
  painter->setBrush(Qt::NoBrush);
  std::vector<QPointF> own;
  for (ScreenCurve& curve : screen->curves) {
    if (curve.index >= s->entities.size() || !PaintItems::drawn(only, &PaintItems::entities, curve.index))
      continue;
    const sketch::Entity& e = s->entities[curve.index];
    const bool tessellated = e.kind == sketch::Ellipse || e.kind == sketch::Spline;
    if (tessellated) own = screenPolyline(e.id);
    const std::vector<QPointF>& line = tessellated ? own : screen->polyline(curve);
    if (line.size() < 2) continue;
    QColor colour = e.construction                    ? theme.warning
                    : byId.determined(e, determined_) ? determinedColour
                                                      : theme.accent;
    if (conflicted.count(e.id)) colour = theme.danger;
    const bool selected = picked(e.id);
    if (selected) colour = theme.accent3;
    const bool hovered = hover_.kind == HitCurve && hover_.id == e.id;
    const double width = (e.construction ? 1.2 : 1.9) + (hovered ? 1 : 0);
    if (!e.construction) {
      painter->setPen(roundPen(withAlpha(colour, selected || hovered ? 0.35 : 0.18), width + 5));
      painter->drawPolyline(line.data(), int(line.size()));
    }
    QPen stroke = roundPen(colour, width);
    if (e.construction) stroke.setDashPattern({5, 4});
    painter->setPen(stroke);
    painter->drawPolyline(line.data(), int(line.size()));
  }

  // 3. Points, at the layout's positions (one per point, in sketch order).
  size_t pointIndex = 0;
  for (size_t index = 0; index < s->entities.size(); ++index) {
    const sketch::Entity& e = s->entities[index];
    if (e.kind != sketch::Point) continue;
    const ScreenPoint& at = screen->points[pointIndex++];
    if (!PaintItems::drawn(only, &PaintItems::entities, index)) continue;
    const QColor colour = picked(e.id)                      ? theme.accent3
                          : byId.determined(e, determined_) ? determinedColour
                                                            : theme.accent;
    const bool hovered = hover_.kind == HitPoint && hover_.id == e.id;
    const double radius = hovered ? 4.5 : e.owned ? 2.6 : 3.4;
    painter->setPen(pen(colour, 1.4));
    painter->setBrush(e.owned && !hovered ? theme.bg0 : colour);
    painter->drawEllipse(at.position, radius, radius);
  }

  // 4. Origin; 5. rubber band.
  paintOrigin(painter, toScreen({0, 0}));
  if (rubberBand_) paintRubberBand(painter, QRectF(toScreen(pressPosition_), QPointF(mouse_)).normalized());
}

void SketchEditor::paintDimensionItems(QPainter* painter, const PaintItems* only) {
  const sketch::Sketch* s = sketch();
  if (!s) return;
  const Theme& theme = Theme::instance();
  const QFont font = theme.monoFont(kDimensionFontPx);
  const QFontMetricsF metrics(font);
  painter->setFont(font);
  const QColor labelBorder = Theme::mix(theme.lineBright, theme.accent, 0.3);
  // The screen layout holds the label boxes (one per dimension, in sketch
  // order) in the display mode it read once; one layout's vectors serve
  // every dimension.
  const SketchScreenCache* screen = currentScreen(*this);
  if (!screen) return;
  // A part wholly outside the painter's clip changes no pixel: a drag paints
  // the box of what moved anew and leaves the rest of a dimension out.
  const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
  const auto seen = [&clip](const QRectF& part) {
    return clip.isNull() ||
           clip.intersects(part.adjusted(-kCullMargin, -kCullMargin, kCullMargin, kCullMargin));
  };
  size_t labelIndex = 0;
  DimLayout layout;
  for (const sketch::Constraint& c : s->constraints) {
    if (!isDimensionKind(c.type)) continue;
    if (!PaintItems::drawn(only, &PaintItems::dimensions, labelIndex)) {
      ++labelIndex;
      continue;
    }
    const ScreenLabel& label = screen->labels[labelIndex++];
    layout.text = label.text;
    layout.rect = label.rect;
    layout.segments.clear();
    layout.paths.clear();
    dimensionLines(c, meanAnchor(*screen->lookup, c) + c.labelOffset, &layout.segments, &layout.paths);
    const bool conflict = unsatisfied_.count(c.id) > 0, selected = selectedConstraints_.count(c.id) > 0;
    const QColor lineColour = conflict   ? theme.danger
                              : selected ? theme.accent3
                              : c.driven ? theme.textMute
                                         : theme.textDim;
    painter->setPen(pen(lineColour, 1));
    painter->setBrush(Qt::NoBrush);
    for (const QLineF& segment : layout.segments)
      if (seen(QRectF(segment.p1(), segment.p2()).normalized())) painter->drawLine(segment);
    for (const QPolygonF& path : layout.paths)
      if (seen(path.boundingRect())) painter->drawPolyline(path);

    const bool arrows = c.type == sketch::Distance || c.type == sketch::HorizontalDistance ||
                        c.type == sketch::VerticalDistance;
    if (arrows && !layout.segments.empty() && layout.segments.back().length() >= 1) {
      const QLineF& line = layout.segments.back();
      painter->setPen(Qt::NoPen);
      painter->setBrush(lineColour);
      for (const QPolygonF& head : {arrowHead(line.p1(), line.p2()), arrowHead(line.p2(), line.p1())})
        if (seen(head.boundingRect())) painter->drawPolygon(head);
    }
    if (!seen(layout.rect)) continue;

    const bool hovered = hover_.kind == HitLabel && hover_.id == c.id;
    painter->setPen(pen(selected || hovered ? theme.accent3 : conflict ? theme.danger : labelBorder, 1));
    painter->setBrush(withAlpha(theme.bg1, 0.88));
    painter->drawRoundedRect(layout.rect, 4, 4);
    painter->setPen(conflict   ? theme.danger
                    : c.driven ? theme.textDim
                    : selected ? theme.accent3
                               : theme.text);
    // Centred as Qt::AlignCenter would, without laying the text out again;
    // a static text is placed by its top left corner, one ascent above the baseline.
    painter->drawStaticText(
        QPointF(layout.rect.center().x() - labelAdvance(layout.text) / 2,
                layout.rect.center().y() + (metrics.ascent() - metrics.descent()) / 2 - metrics.ascent()),
        labelStatic(font, layout.text));
  }
}

void SketchEditor::paintGlyphItems(QPainter* painter, const PaintItems* only) {
  const sketch::Sketch* s = sketch();
  if (!s) return;
  const Theme& theme = Theme::instance();
  std::unordered_map<int, const sketch::Constraint*> constraints;
  for (const sketch::Constraint& c : s->constraints) constraints.emplace(c.id, &c);
  // Glyphs of one look share a picture of box and icon, painted once.
  IconCache icons;
  if (!glyphSprites_) glyphSprites_ = std::make_shared<GlyphSprites>();
  std::map<SpriteKey, QPixmap>& sprites = glyphSprites_->sprites;
  const QColor fill = withAlpha(theme.bg2, 0.92);
  const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const SketchScreenCache* screen = currentScreen(*this);
  if (!screen) return;
  for (size_t index = 0; index < screen->glyphs.size(); ++index) {
    if (!PaintItems::drawn(only, &PaintItems::glyphs, index)) continue;
    const GlyphBox& box = screen->glyphs[index];
    const auto found = constraints.find(box.constraintId);
    if (found == constraints.end()) continue;
    const sketch::Constraint& c = *found->second;
    const bool highlighted =
        selectedConstraints_.count(c.id) || (hover_.kind == HitGlyph && hover_.id == c.id);
    const bool conflict = unsatisfied_.count(c.id) > 0;
    const QColor border = conflict ? theme.danger : highlighted ? theme.accent3 : theme.lineBright;
    const QColor colour = conflict ? theme.danger : highlighted ? theme.accent3 : theme.warning;
    const QString& name = glyphIcon(c.type);
    const QRect whole = box.rect.toRect();
    const SpriteKey key{c.type,        border.rgba(),  colour.rgba(), fill.rgba(),
                        whole.width(), whole.height(), ratio};
    auto sprite = sprites.find(key);
    if (sprite == sprites.end()) {
      if (sprites.size() >= kRememberedSprites) sprites.clear();
      // One pixel of margin takes the antialiased border.
      QPixmap made(QSize(whole.width() + 2, whole.height() + 2) * ratio);
      made.setDevicePixelRatio(ratio);
      made.fill(Qt::transparent);
      QPainter p(&made);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(pen(border, 1));
      p.setBrush(withAlpha(theme.bg2, 0.92));
      p.drawRoundedRect(QRectF(1, 1, box.rect.width(), box.rect.height()), 3, 3);
      if (!name.isEmpty())
        p.drawPixmap(QRect(1, 1, whole.width(), whole.height()).adjusted(2, 2, -2, -2),
                     icons.get(name, 13, colour));
      p.end();
      sprite = sprites.emplace(key, std::move(made)).first;
    }
    painter->drawPixmap(whole.topLeft() - QPoint(1, 1), sprite->second);
  }
}

namespace {

// The mark of the snap at k; a horizontal or vertical snap also shows its
// dotted line from the last click.
void paintSnapMark(QPainter* painter, const SnapResult& snap, QPointF k, bool hasClicks, QPointF lastClick) {
  const Theme& theme = Theme::instance();
  painter->setPen(pen(theme.accent3, 1.6));
  painter->setBrush(Qt::NoBrush);
  switch (snap.kind) {
    case SnapPoint:
    case SnapOrigin:
      painter->drawRect(QRectF(k - QPointF(5, 5), QSizeF(10, 10)));
      break;
    case SnapMidpoint:
      painter->drawPolygon(QPolygonF{k + QPointF(0, -6), k + QPointF(6, 4), k + QPointF(-6, 4)});
      break;
    case SnapCentre:
      painter->drawEllipse(k, 6, 6);
      break;
    case SnapOnCurve:
      painter->drawLine(k - QPointF(5, 5), k + QPointF(5, 5));
      painter->drawLine(k + QPointF(-5, 5), k + QPointF(5, -5));
      break;
    case SnapHorizontal:
    case SnapVertical:
      if (hasClicks) {
        painter->setPen(pen(theme.accent3, 1, Qt::DotLine));
        painter->drawLine(lastClick, k);
      }
      painter->drawPixmap(k + QPointF(10, -22),
                          theme.iconPixmap(snap.kind == SnapHorizontal ? QStringLiteral("c_horizontal")
                                                                       : QStringLiteral("c_vertical"),
                                           14, theme.accent3));
      break;
    default:
      break;
  }
}

// The length or angle of the shape being drawn, in a box beside the cursor.
void paintMeasureBox(QPainter* painter, const QString& measure, QPoint mouse) {
  const Theme& theme = Theme::instance();
  const QFont font = theme.monoFont(kMeasureFontPx);
  const QFontMetricsF metrics(font);
  const QRectF box(QPointF(mouse) + QPointF(16, 18),
                   QSizeF(metrics.horizontalAdvance(measure) + 12, metrics.height() + 6));
  painter->setFont(font);
  painter->setPen(pen(theme.accent, 1));
  painter->setBrush(withAlpha(theme.bg1, 0.9));
  painter->drawRoundedRect(box, 4, 4);
  painter->drawText(box, Qt::AlignCenter, measure);
}

}  // namespace

void SketchEditor::paintToolPreview(QPainter* painter) {
  const Theme& theme = Theme::instance();
  painter->setPen(dashedPen(theme.accent, 1.4, {4, 3}));
  painter->setBrush(Qt::NoBrush);
  const Vec2 g = currentSnap_.kind != SnapNone ? currentSnap_.position : cursor_;
  const std::vector<Vec2>& clicks = clickPoints();
  const QString measure = toolMeasureText(tool_, clicks, g);

  activeTool().paintPreview(painter, g);

  if (currentSnap_.kind != SnapNone)
    paintSnapMark(painter, currentSnap_, toScreen(currentSnap_.position), !clicks.empty(),
                  clicks.empty() ? QPointF() : toScreen(clicks.back()));
  if (!measure.isEmpty()) paintMeasureBox(painter, measure, mouse_);
}

void SketchEditor::drawPlaneLine(QPainter* painter, sketch::Vec2 a, sketch::Vec2 b) const {
  painter->drawLine(toScreen(a), toScreen(b));
}

void SketchEditor::drawPlaneArc(QPainter* painter, sketch::Vec2 centre, double radius, double startAngle,
                                double sweep) const {
  QPolygonF arc;
  arc.reserve(kArcSegments + 1);
  for (int i = 0; i <= kArcSegments; ++i) {
    const double a = startAngle + i * sweep / kArcSegments;
    arc << toScreen(centre + Vec2{std::cos(a), std::sin(a)} * radius);
  }
  painter->drawPolyline(arc);
}

}  // namespace tvk::app
