// The drawing window's operations on whole sheets and views: the layout of
// the standard views with the choice of the scale, single views, the sheet
// tabs with new, delete and rename, and the automatic title-block values.
#include <QAction>
#include <QDate>
#include <QInputDialog>
#include <QMenu>
#include <QPolygonF>
#include <QRectF>
#include <QSettings>
#include <QTabBar>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/KernelWork.h"
#include "app/drawings/SheetCanvas.h"
#include "app/platform/MessageBoxes.h"
#include "app/shell/DocumentController.h"
#include "drawing/Annotations.h"
#include "drawing/NumberFormat.h"
#include "drawing/TitleBlock.h"
#include "io/KernelGuard.h"
#include "model/Document.h"
#include "model/MaterialLibrary.h"
#include "model/ShapeOps.h"

namespace tvk::app {

using drawing::P2;
using drawing::View;

namespace {

// Under this prefix the title map remembers what the refresh last wrote for
// the values that follow the model; the title block shows only its own keys.
const QString kFollowPrefix = QStringLiteral("auto/");

// The standard scale at or below a view's own scale, in the series the
// sheet's scale comes from: a list that ended at 1:1000 rounded every smaller
// scale up to it, and a very large part's isometric view grew past the frame.
double roundedDownScale(double scale) {
  const double at = scale * (1 + 1e-9);
  return drawing::fitScale(1, 1, at, at);
}

// Width and height of a projection in model mm; an empty one has none.
P2 extentOf(const drawing::ViewProjection& g) {
  const double w = g.max.x - g.min.x;
  const double h = g.max.y - g.min.y;
  return {std::isfinite(w) && w > 0 ? w : 0, std::isfinite(h) && h > 0 ? h : 0};
}

struct StandardSizes {
  P2 front, top, left, iso;
};

struct StandardPlaces {
  P2 front, top, left, iso;
  double isoMul = 1;
  QString isoLabel;
};

// Room around the front view's box: 47 mm to the left frame side and 26 mm
// to the top one, 22 mm to the top view below it and to the left view
// beside it, unless dimensions ask for more; under the left view the room
// its own dimensions below it take.
struct LayoutMargins {
  double left = 47;
  double top = 26;
  double below = 22;
  double beside = 22;
  double belowLeft = 22;
  // The iso column's lower edge: above the title block and the parts list.
  double floor = 60;
};

// Under the isometric view's box stands its caption.
constexpr double kIsoCaptionRoom = 8;

// Front view's box at its margins, the top view below it and the left view
// beside it. The isometric view goes where it is largest, shrunk in steps of
// 0.8 until it fits: the column right of the left view, else the room under
// the left view right of the top view, both clear of the title block. Never
// into another view: shrunk there, it would only be drawn over.
StandardPlaces standardPlaces(const StandardSizes& z, double w, double h, double s,
                              const LayoutMargins& m = {}) {
  StandardPlaces p;
  p.front = {m.left + z.front.x * s / 2, h - m.top - z.front.y * s / 2};
  p.top = {p.front.x, h - m.top - z.front.y * s - m.below - z.top.y * s / 2};
  p.left = {m.left + z.front.x * s + m.beside + z.left.x * s / 2, p.front.y};
  const double left = m.left + z.front.x * s + m.beside;
  const double right = left + z.left.x * s + 22;
  // The column as it always was; under the left view the caption's room
  // below, as nothing else keeps it off the title block there.
  const QRectF column(QPointF(right, m.floor), QPointF(w - 20, h - 20));
  const QRectF under(QPointF(left, m.floor + kIsoCaptionRoom),
                     QPointF(w - 20, h - m.top - z.left.y * s - m.belowLeft));
  // The caption under it, as wide as its text: a narrow column would leave
  // it over the frame.
  const auto label = [s](double f) {
    return f < 0.999 ? QStringLiteral("Isometrie (%1)").arg(drawing::scaleText(roundedDownScale(s * f)))
                     : drawing::viewTypeName(drawing::ViewIso);
  };
  const auto fits = [&](const QRectF& room, double f) {
    return z.iso.x * s * f <= room.width() && z.iso.y * s * f <= room.height() &&
           double(label(f).size()) * 2.5 * 0.62 <= room.width();
  };
  const auto largest = [&](const QRectF& room) {
    for (int i = 0; i <= 8; ++i)
      if (fits(room, std::pow(0.8, i))) return std::pow(0.8, i);
    return 0.0;
  };
  double f = largest(column);
  QRectF room = column;
  if (const double there = largest(under); there > f) {
    f = there;
    room = under;
  }
  if (f <= 0) f = std::pow(0.8, 8);
  if (f < 0.999) f = roundedDownScale(s * f) / s;
  p.isoMul = f;
  p.iso = {room.center().x(), room.center().y()};
  if (f < 0.999) p.isoLabel = QStringLiteral("Isometrie (%1)").arg(drawing::scaleText(s * f));
  return p;
}

// An extent without size (no visible bodies) keeps the scale it has.
double fittedScale(P2 extent, double availableWidth, double availableHeight, double fallback) {
  if (extent.x <= 0 && extent.y <= 0) return fallback > 0 ? fallback : 1;
  return drawing::fitScale(extent.x, extent.y, availableWidth, availableHeight);
}

View standardView(int type) {
  View view;
  view.type = type;
  view.hidden = view.center = type != drawing::ViewIso;
  return view;
}

// The extents of the four standard views' projections, as they are placed.
StandardSizes standardSizes(DrawingWindow& window) {
  const auto probe = [&window](int type) { return extentOf(window.geometry(standardView(type))); };
  StandardSizes sizes;
  sizes.front = probe(drawing::ViewFront);
  sizes.top = probe(drawing::ViewTop);
  sizes.left = probe(drawing::ViewLeft);
  View iso = standardView(drawing::ViewIso);
  iso.hidden = iso.center = true;
  sizes.iso = extentOf(window.geometry(iso));
  return sizes;
}

// Grams of the visible bodies at their library materials' densities.
double bodiesMass(const model::Document& document) {
  double grams = 0;
  for (const auto& [id, body] : document.finalState.bodies) {
    if (body.shape.IsNull()) continue;
    if (const auto h = document.hidden.find(id); h != document.hidden.end() && h->second) continue;
    double volume = 0;
    if (kernelFailure(QStringLiteral("Masse"),
                      [&volume, &shape = body.shape] { volume = model::shapeVolume(shape); }))
      continue;
    const model::Material* material = model::findMaterial(document.appearance(id).material);
    grams += volume * (material ? material->density : 7.85) / 1000;
  }
  return grams;
}

// Dots between the groups of three digits before the decimal comma, as the
// German number format groups them.
QString grouped(QString number) {
  qsizetype end = number.indexOf(QLatin1Char(','));
  if (end < 0) end = number.size();
  qsizetype start = 0;
  while (start < end && !number[start].isDigit()) ++start;
  for (qsizetype at = end - 3; at > start; at -= 3) number.insert(at, QLatin1Char('.'));
  return number;
}

// From a tonne on in t, with grouped digits: "7849999999999,999 kg" told
// nobody the weight.
QString massText(double grams) {
  if (grams >= 1e6) return QStringLiteral("%1 t").arg(grouped(drawing::formatNumber(grams / 1e6, 3)));
  if (grams >= 1000) return QStringLiteral("%1 kg").arg(drawing::formatNumber(grams / 1000, 3));
  return QStringLiteral("%1 g").arg(drawing::formatNumber(grams, 1));
}

// The automatic dimensions stand below and left of their views, a spacing
// apart: the layout leaves each stack its room.
LayoutMargins dimensionMargins(const drawing::Sheet& sheet, const View* front, const View* top,
                               const View* left) {
  const double text = sheet.style.textHeight;
  const auto room = [&sheet, text](const View* view, int kind) {
    double needed = 0;
    if (view)
      for (const drawing::Dim& dim : sheet.dims)
        if (dim.view == view->id && dim.kind == kind && dim.offset < 0)
          needed = std::max(needed, -dim.offset + text + 2);
    return needed;
  };
  LayoutMargins margins;
  margins.left = std::max(margins.left,
                          23 + std::max(room(front, drawing::DimVertical), room(top, drawing::DimVertical)));
  margins.below = std::max(margins.below, room(front, drawing::DimHorizontal) + 3);
  margins.beside = std::max(margins.beside, room(left, drawing::DimVertical) + 3);
  margins.belowLeft = std::max(margins.belowLeft, room(left, drawing::DimHorizontal) + 3);
  return margins;
}

// The first plain view of the type; null when there is none.
View* firstOfType(drawing::Sheet& sheet, int type) {
  for (View& view : sheet.views)
    if (view.type == type && !view.isDetail()) return &view;
  return nullptr;
}

}  // namespace

DrawingWindow::NotePlaces DrawingWindow::notePlaces() {
  NotePlaces places;
  // Copies: the projections may run events.
  const std::vector<drawing::Note> notes = currentSheet().notes;
  const double scale = currentSheet().scale;
  for (const drawing::Note& note : notes) {
    if (note.view == 0 || note.kind == drawing::NoteSurface) continue;
    const View* found = findView(note.view);
    if (!found) continue;
    const View view = *found;
    // The exact projection: a preview's box would put the anchor elsewhere.
    const drawing::ViewProjection& g = geometry(view);
    const double f = scale * view.mul;
    places.anchors[note.id] = {view.x + f * (note.anchor.x - (g.min.x + g.max.x) / 2),
                               view.y + f * (note.anchor.y - (g.min.y + g.max.y) / 2)};
    places.pos[note.id] = note.pos;
    places.viewBoxes[view.id] =
        QRectF(QPointF(view.x + f * (g.min.x - g.max.x) / 2, view.y + f * (g.min.y - g.max.y) / 2),
               QPointF(view.x + f * (g.max.x - g.min.x) / 2, view.y + f * (g.max.y - g.min.y) / 2));
  }
  return places;
}

void DrawingWindow::keepNotesBeside(const NotePlaces& before) {
  const NotePlaces now = notePlaces();
  for (drawing::Note& note : currentSheet().notes) {
    const auto was = before.anchors.find(note.id);
    const auto is = now.anchors.find(note.id);
    if (was == before.anchors.end() || is == now.anchors.end()) continue;
    const P2 pos = before.pos.at(note.id);
    note.pos = {pos.x + is->second.x - was->second.x, pos.y + is->second.y - was->second.y};
    // A balloon stays on the ring around its view, 14 mm off its box, when
    // the view grows or shrinks: inside the box it would lie on the view.
    const auto old = before.viewBoxes.find(note.view);
    const auto box = now.viewBoxes.find(note.view);
    if (note.kind != drawing::NoteBalloon || old == before.viewBoxes.end() || box == now.viewBoxes.end())
      continue;
    const QRectF& a = old->second;
    const QRectF& b = box->second;
    // In the direction it stood from the view's centre, onto the ring.
    P2 v{pos.x - a.center().x(), pos.y - a.center().y()};
    if (std::hypot(v.x, v.y) < 1e-9) v = {0, 1};
    const double hx = std::abs(b.width()) / 2 + 14, hy = std::abs(b.height()) / 2 + 14;
    const double t = std::min(std::abs(v.x) > 1e-12 ? hx / std::abs(v.x) : 1e18,
                              std::abs(v.y) > 1e-12 ? hy / std::abs(v.y) : 1e18);
    note.pos = {b.center().x() + t * v.x, b.center().y() + t * v.y};
  }
  // The dimensions moved with their views at their own distances on paper:
  // a frame or datum that now stands on a dimension's text steps away from
  // its anchor, in the direction it already stands, until it is clear.
  const double h = currentSheet().style.textHeight;
  std::vector<QRectF> texts;
  const std::vector<drawing::Dim> dims = currentSheet().dims;
  for (const drawing::Dim& dim : dims) {
    const DimGeometry g = dimGeometry(dim);
    if (g.valid)
      texts.push_back(dimTextCorners(g.textPos, g.textAngle, g.text, h, g.textCentred).boundingRect());
  }
  for (drawing::Note& note : currentSheet().notes) {
    if (!now.anchors.count(note.id) || (note.kind != drawing::NoteGdt && note.kind != drawing::NoteDatum))
      continue;
    const P2 anchor = now.anchors.at(note.id);
    const double up = note.pos.y >= anchor.y ? 1 : -1;
    for (int step = 0; step < 20; ++step) {
      const QRectF box = drawing::symbolRect(note, h);
      if (std::none_of(texts.begin(), texts.end(), [&box](const QRectF& t) { return t.intersects(box); }))
        break;
      note.pos.y += up * 2;
    }
  }
}

void DrawingWindow::titleBlockValues() {
  drawing::Sheet& sheet = currentSheet();
  const model::Document& document = controller_->document();
  std::map<QString, QString>& title = sheet.title;
  const QSettings settings;
  const auto empty = [&title](const QString& key) {
    const auto it = title.find(key);
    return it == title.end() || it->second.isEmpty();
  };
  const auto setIfEmpty = [&](const QString& key, const QString& value) {
    if (empty(key)) title[key] = value;
  };
  // Values taken from the model follow it while nobody typed over them.
  const auto follow = [&](const QString& key, const QString& value, bool present) {
    const QString memo = kFollowPrefix + key;
    const auto last = title.find(memo);
    const bool ours = last != title.end() && title.count(key) && title.at(key) == last->second;
    if (!empty(key) && !ours) return;
    if (present) {
      title[key] = value;
      title[memo] = value;
    } else {
      if (ours) title.erase(key);
      title.erase(memo);
    }
  };
  const auto setting = [&settings](const char* key) {
    return settings.value(QStringLiteral("titleBlock/") + QString::fromUtf8(key)).toString();
  };

  follow(QStringLiteral("Benennung"), controller_->title(), true);
  follow(QStringLiteral("Zeichnungsnummer"), document.meta.value(QStringLiteral("number")).toString(), true);
  follow(QStringLiteral("Werkstoff"), model::titleMaterial(document), true);
  title[QStringLiteral("Maßstab")] = drawing::scaleText(sheet.scale);
  setIfEmpty(QStringLiteral("Gezeichnet"), settings.contains(QStringLiteral("titleBlock/Gezeichnet"))
                                               ? setting("Gezeichnet")
                                               : qEnvironmentVariable("USER"));
  setIfEmpty(QStringLiteral("Geprüft"), setting("Geprüft"));
  setIfEmpty(QStringLiteral("Datum"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  setIfEmpty(QStringLiteral("Allgemeintoleranz"),
             settings.value(QStringLiteral("titleBlock/Allgemeintoleranz"), QStringLiteral("ISO 2768-m"))
                 .toString());
  const model::ApprovalRecord& approval = document.approval;
  const QString revision = approval.value(QStringLiteral("revision")).toString();
  if (!revision.isEmpty()) title[QStringLiteral("Revision")] = revision;
  if (approval.value(QStringLiteral("status")).toString() == QLatin1String("released")) {
    const QString by = approval.value(QStringLiteral("releasedBy")).toString();
    const QString at = approval.value(QStringLiteral("releasedAt")).toString();
    if (!by.isEmpty()) title[QStringLiteral("Geprüft")] = by;
    if (!at.isEmpty()) title[QStringLiteral("Geprüft am")] = at;
  }
  const QString company = setting("Firma");
  setIfEmpty(QStringLiteral("Firma"), company.isEmpty() ? QStringLiteral("Kestrune") : company);
  // Without a component whose geometry did not load the sum is not the
  // assembly's weight; the cell stays empty rather than show a wrong one.
  const double grams = bodiesMass(document);
  follow(QStringLiteral("Gewicht"), massText(grams), grams > 0 && document.componentsLeftOut().isEmpty());
}

void DrawingWindow::insertStandardViews() {
  drawing::Sheet& sheet = currentSheet();
  const auto [w, h] = drawing::sheetSize(sheet);
  const StandardSizes sizes = standardSizes(*this);

  const bool fresh = sheet.views.empty();
  const bool choose = !(sheet.scale > 0) || fresh;
  // No larger scale leaves the views their usual room: 47 mm left of the
  // front view, 22 mm to the views beside and below it, 26 mm above it and
  // 10 mm to the frame. Enlarged only as far as the rough estimate asks: a
  // reduction goes no further than the room needs, an enlargement is for
  // parts too small to read.
  if (choose) {
    const double estimate = automaticScale();
    const LayoutMargins usual;
    sheet.scale =
        std::min(std::max(1.0, estimate),
                 fittedScale({sizes.front.x + sizes.left.x, sizes.front.y + sizes.top.y},
                             w - usual.left - usual.beside - 10, h - usual.top - usual.below - 10, estimate));
  }
  const StandardPlaces places = standardPlaces(sizes, w, h, sheet.scale);

  // The first plain view of each standard type moves to its place with its
  // id, switches, dimensions and notes; the others stay where they are, on
  // the paper. A sheet's annotations are worth more than a tidy layout.
  std::vector<View> added;
  const std::pair<int, P2> standard[] = {{drawing::ViewFront, places.front},
                                         {drawing::ViewTop, places.top},
                                         {drawing::ViewLeft, places.left},
                                         {drawing::ViewIso, places.iso}};
  std::vector<const View*> placed;
  for (const auto& [type, at] : standard) {
    View* kept = nullptr;
    for (View& view : sheet.views)
      if (view.type == type && !view.isDetail()) {
        kept = &view;
        break;
      }
    View made = standardView(type);
    View& view = kept ? *kept : made;
    view.x = at.x;
    view.y = at.y;
    if (type == drawing::ViewIso) {
      view.mul = places.isoMul;
      if (view.label.isEmpty() || view.label.startsWith(QStringLiteral("Isometrie (")))
        view.label = places.isoLabel;
    }
    if (kept) {
      placed.push_back(kept);
    } else {
      made.id = sheet.next++;
      added.push_back(made);
    }
  }
  for (View& view : sheet.views) {
    if (std::find(placed.begin(), placed.end(), &view) != placed.end()) continue;
    view.x = std::clamp(view.x, 0.0, w);
    view.y = std::clamp(view.y, 0.0, h);
  }
  sheet.views.insert(sheet.views.end(), added.begin(), added.end());
  if (fresh) sheet.dims.clear();
  rememberLayout();
  if (choose) {
    // The largest standard scale at which the views fit with what belongs
    // to them; a part that fits at none keeps the rough estimate.
    if (!layOutStandardViews(true)) {
      currentSheet().scale = automaticScale();
      layOutStandardViews(false);
    }
    chosenScale_[sheetIndex_] = currentSheet().scale;
  }

  geometryCache_.clear();
  canvas_->fitSheet();
}

double DrawingWindow::automaticScale() {
  const auto [w, h] = drawing::sheetSize(currentSheet());
  const StandardSizes sizes = standardSizes(*this);
  return fittedScale(
      {sizes.front.x + sizes.left.x + std::max(0.0, 0.6 * sizes.iso.x), sizes.front.y + sizes.top.y}, w - 84,
      h - 97, currentSheet().scale);
}

double DrawingWindow::layoutStartScale() {
  // A sheet as it came: its scale is the user's.
  const auto [it, added] = chosenScale_.try_emplace(sheetIndex_, currentSheet().scale);
  return it->second > 0 ? it->second : automaticScale();
}

void DrawingWindow::rememberLayout() {
  for (const int id : standardViewIds())
    if (const View* view = findView(id)) laidOut_[{sheetIndex_, id}] = {view->x, view->y};
}

bool DrawingWindow::laidOutByWindow(const View& view) const {
  const auto it = laidOut_.find({sheetIndex_, view.id});
  return it != laidOut_.end() && std::abs(it->second.x - view.x) < 1e-6 &&
         std::abs(it->second.y - view.y) < 1e-6;
}

QRectF DrawingWindow::dimBounds(const drawing::Dim& dim) {
  const DimGeometry g = dimGeometry(dim);
  if (!g.valid) return {};
  QPolygonF outline;
  for (const DimGeometry::Segment& line : g.lines)
    outline << QPointF(line.from.x, line.from.y) << QPointF(line.to.x, line.to.y);
  for (const QPolygonF& arc : g.arcs) outline << arc;
  outline << dimTextCorners(g.textPos, g.textAngle, g.text, currentSheet().style.textHeight, g.textCentred);
  return outline.boundingRect();
}

bool DrawingWindow::dimensionsFitTheFrame() {
  const std::vector<drawing::SheetItem> items = sheetItems();
  const auto [w, h] = drawing::sheetSize(currentSheet());
  const QRectF area(QPointF(20, 10), QPointF(w - 10, h - 10));
  const QRectF titleBlock = titleCorner();
  const auto isDim = [](const drawing::SheetItem& item) {
    return item.kind == drawing::SheetItem::DimLines || item.kind == drawing::SheetItem::DimText;
  };
  for (const drawing::SheetItem& dim : items) {
    if (!isDim(dim)) continue;
    if (drawing::itemOutside(dim, area, titleBlock)) return false;
    for (const drawing::SheetItem& view : items)
      if (view.kind == drawing::SheetItem::View && drawing::itemsClash(dim, view)) return false;
  }
  return true;
}

std::set<int> DrawingWindow::standardViewIds() {
  std::set<int> ids;
  for (const int type : {drawing::ViewFront, drawing::ViewTop, drawing::ViewLeft, drawing::ViewIso})
    if (const View* view = firstOfType(currentSheet(), type)) ids.insert(view->id);
  return ids;
}

bool DrawingWindow::sheetFitsDrawingArea() {
  return fitsDrawingArea({});
}

bool DrawingWindow::fitsDrawingArea(const std::set<int>& subjects) {
  const auto counts = [&subjects](int viewId) { return subjects.empty() || subjects.count(viewId) > 0; };
  const auto [w, h] = drawing::sheetSize(currentSheet());
  const QRectF area(QPointF(20, 10), QPointF(w - 10, h - 10));
  const QRectF titleBlock = titleCorner();
  std::vector<drawing::SheetItem> items = sheetItems();
  // Details stand where their user put them; outlines inside their boxes.
  std::erase_if(items, [&](const drawing::SheetItem& item) {
    const View* view = findView(item.view);
    return !counts(item.view) || (view && view->isDetail()) || item.kind == drawing::SheetItem::Outline;
  });
  // What stands too near within one view is for its dimensions and symbols
  // to settle; the layout keeps each view off the others and off what
  // belongs to them.
  const auto isView = [](const drawing::SheetItem& item) { return item.kind == drawing::SheetItem::View; };
  for (size_t i = 0; i < items.size(); ++i) {
    if (drawing::itemOutside(items[i], area, titleBlock)) return false;
    for (size_t j = i + 1; j < items.size(); ++j)
      if (items[i].view != items[j].view && (isView(items[i]) || isView(items[j])) &&
          drawing::itemsClash(items[i], items[j]))
        return false;
  }
  return true;
}

bool DrawingWindow::layOutStandardViews(bool mayShrink) {
  drawing::Sheet& sheet = currentSheet();
  const auto [w, h] = drawing::sheetSize(sheet);
  View* front = firstOfType(sheet, drawing::ViewFront);
  if (!front) return false;
  const int frontId = front->id;
  const int topId = firstOfType(sheet, drawing::ViewTop) ? firstOfType(sheet, drawing::ViewTop)->id : 0;
  const int leftId = firstOfType(sheet, drawing::ViewLeft) ? firstOfType(sheet, drawing::ViewLeft)->id : 0;
  const int isoId = firstOfType(sheet, drawing::ViewIso) ? firstOfType(sheet, drawing::ViewIso)->id : 0;
  const StandardSizes sizes = standardSizes(*this);
  const NotePlaces before = notePlaces();
  const double startScale = currentSheet().scale;
  // Texts moved off what stood near them stand where they usually do until
  // the views have their places: where they moved to, another view may come.
  for (drawing::Dim& dim : currentSheet().dims) dim.textShift = 0;
  LayoutMargins margins =
      dimensionMargins(currentSheet(), findView(frontId), findView(topId), findView(leftId));
  margins.floor = std::max(margins.floor, titleCorner().bottom() + 5);
  const auto place = [&](const LayoutMargins& m) {
    const StandardPlaces places = standardPlaces(sizes, w, h, currentSheet().scale, m);
    for (const auto& [id, at] : {std::pair{frontId, places.front},
                                 {topId, places.top},
                                 {leftId, places.left},
                                 {isoId, places.iso}}) {
      if (View* view = findView(id)) {
        view->x = at.x;
        view->y = at.y;
      }
    }
    if (View* iso = findView(isoId)) {
      iso->mul = places.isoMul;
      if (iso->label.isEmpty() || iso->label.startsWith(QStringLiteral("Isometrie (")))
        iso->label = places.isoLabel;
    }
    keepNotesBeside(before);
    rememberLayout();
  };
  // How far what belongs to each view (dimensions, texts, symbols, caption)
  // reaches beyond its box: left, right, below, above.
  const auto rooms = [this] {
    std::map<int, std::array<double, 4>> room;
    std::map<int, QRectF> boxes;
    const std::vector<drawing::SheetItem> items = sheetItems();
    for (const drawing::SheetItem& item : items)
      if (item.kind == drawing::SheetItem::View && !item.boxes.empty()) boxes[item.view] = item.boxes.front();
    for (const drawing::SheetItem& item : items) {
      const auto box = boxes.find(item.view);
      if (box == boxes.end() || item.kind == drawing::SheetItem::View ||
          item.kind == drawing::SheetItem::Outline)
        continue;
      QRectF reach;
      for (const QRectF& b : item.boxes) reach |= b.normalized();
      for (const QLineF& l : item.lines)
        reach |= QRectF(l.p1(), l.p2()).normalized().adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
      std::array<double, 4>& r = room[item.view];
      const QRectF& v = box->second;
      r[0] = std::max(r[0], v.left() - reach.left());
      r[1] = std::max(r[1], reach.right() - v.right());
      r[2] = std::max(r[2], v.top() - reach.top());
      r[3] = std::max(r[3], reach.bottom() - v.bottom());
    }
    return room;
  };
  for (int step = 0; step < 12; ++step) {
    place(margins);
    // Views the user placed elsewhere are his to move.
    if (fitsDrawingArea(standardViewIds())) return true;
    // Where the usual margins leave too little room, the views move up to
    // the frame and together, as near as what belongs to them allows.
    std::map<int, std::array<double, 4>> room = rooms();
    const double gap = 3;
    LayoutMargins tight = margins;
    tight.left = 20 + gap + std::max(room[frontId][0], room[topId][0]);
    tight.top = 10 + gap + std::max(room[frontId][3], room[leftId][3]);
    tight.below = room[frontId][2] + room[topId][3] + gap;
    tight.beside = room[frontId][1] + room[leftId][0] + gap;
    tight.belowLeft = room[leftId][2] + gap;
    place(tight);
    if (fitsDrawingArea(standardViewIds())) return true;
    place(margins);
    if (!mayShrink) return false;
    const std::vector<double>& scales = drawing::standardScales();
    const double scale = currentSheet().scale;
    const auto smaller =
        std::find_if(scales.begin(), scales.end(), [scale](double s) { return s < scale * (1 - 1e-9); });
    if (smaller == scales.end()) break;
    currentSheet().scale = *smaller;
  }
  // What no smaller scale brings inside keeps the scale the sheet had: a
  // drawing shrunk to the last scale tried would help nobody.
  if (mayShrink && currentSheet().scale != startScale) {
    currentSheet().scale = startScale;
    layOutStandardViews(false);
  }
  return false;
}

void DrawingWindow::makeRoomForDimensions() {
  if (dimensionsFitTheFrame()) return;
  const QString notFitting = QStringLiteral(
      "Nicht alle Maße passen in den Zeichnungsrahmen – Ansichten verschieben oder den Maßstab verkleinern");
  drawing::Sheet& sheet = currentSheet();
  const auto [w, h] = drawing::sheetSize(sheet);
  View* front = firstOfType(sheet, drawing::ViewFront);
  View* top = firstOfType(sheet, drawing::ViewTop);
  View* left = firstOfType(sheet, drawing::ViewLeft);
  View* iso = firstOfType(sheet, drawing::ViewIso);
  if (!front) {
    setHint(notFitting);
    return;
  }
  const StandardSizes sizes = standardSizes(*this);
  // Views the user placed himself stay where they are; a view where the
  // window put it is not his, though the model has changed its size since.
  const auto placed = [this](const View* view, P2 p) {
    return !view || (std::abs(view->x - p.x) < 1e-6 && std::abs(view->y - p.y) < 1e-6) ||
           laidOutByWindow(*view);
  };
  const StandardPlaces standard = standardPlaces(sizes, w, h, sheet.scale);
  if (!placed(front, standard.front) || !placed(top, standard.top) || !placed(left, standard.left) ||
      !placed(iso, standard.iso)) {
    setHint(notFitting);
    return;
  }
  const double scaleBefore = sheet.scale;
  layOutStandardViews(true);
  if (!dimensionsFitTheFrame())
    setHint(notFitting);
  else if (currentSheet().scale != scaleBefore)
    setHint(QStringLiteral("Maßstab auf %1 verkleinert, damit die Maße in den Zeichnungsrahmen passen")
                .arg(drawing::scaleText(currentSheet().scale)));
}

void DrawingWindow::keepDimensionsOffViews() {
  const double distance = currentSheet().autoOffset;
  // Copies: the projections may run events.
  const std::vector<View> views = currentSheet().views;
  for (const View& view : views) {
    if (view.isDetail()) continue;
    const P2 e = extentOf(layoutGeometry(view));
    const double f = viewFactor(view);
    const double lowX = view.x - e.x * f / 2, highX = view.x + e.x * f / 2;
    const double lowY = view.y - e.y * f / 2, highY = view.y + e.y * f / 2;
    // Per side (below, above, left, right): the shift that brings the
    // innermost dimension line out of the box.
    double shift[4] = {0, 0, 0, 0};
    const auto sideOf = [](const drawing::Dim& dim) {
      if (dim.kind == drawing::DimHorizontal) return dim.offset < 0 ? 0 : 1;
      if (dim.kind == drawing::DimVertical) return dim.offset < 0 ? 2 : 3;
      return -1;
    };
    const std::vector<drawing::Dim> dims = currentSheet().dims;
    for (const drawing::Dim& dim : dims) {
      if (dim.view != view.id || sideOf(dim) < 0) continue;
      const P2 a = toSheet(view, dim.a), b = toSheet(view, dim.b);
      const int side = sideOf(dim);
      const double at = side < 2 ? (a.y + b.y) / 2 + dim.offset : (a.x + b.x) / 2 + dim.offset;
      const double low = side < 2 ? lowY : lowX, high = side < 2 ? highY : highX;
      if (!(at > low && at < high)) continue;
      if (side % 2 == 0)
        shift[side] = std::min(shift[side], low - distance - at);
      else
        shift[side] = std::max(shift[side], high + distance - at);
    }
    for (drawing::Dim& dim : currentSheet().dims)
      if (dim.view == view.id && sideOf(dim) >= 0) dim.offset += shift[sideOf(dim)];
  }
}

void DrawingWindow::layOutAgain(bool mayShrink, double scaleBefore) {
  if (!(scaleBefore > 0)) scaleBefore = currentSheet().scale;
  const bool fits = layOutStandardViews(mayShrink);
  // The texts stand where the old layout left room for them.
  clearDimensionTexts();
  followSheetValues();
  canvas_->update();
  if (fits && currentSheet().scale < scaleBefore * (1 - 1e-9))
    setHint(QStringLiteral("Maßstab auf %1 verkleinert, damit die Ansichten auf das Blatt passen")
                .arg(drawing::scaleText(currentSheet().scale)));
  else if (fits)
    // A hint of an earlier layout would contradict the sheet as it is now.
    showPrompt();
  if (fits) return;
  // The views outside are named by the sheet's problems too, once exact;
  // dimensions and symbols over the edge only here.
  QStringList names;
  for (const int id : standardViewIds())
    if (!fitsDrawingArea({id}))
      if (const View* view = findView(id)) names << QStringLiteral("„%1“").arg(viewName(*view));
  if (names.isEmpty()) return;
  // Which of their dimensions and symbols: the user looks for those by name.
  const QStringList items = itemsOverTheEdge();
  setHint(
      QStringLiteral("Über Rahmen oder Schriftfeld ragen %1 mit Maßen und Symbolen%2 – kleineren Maßstab "
                     "oder größeres Blatt wählen")
          .arg(names.join(QStringLiteral(", ")),
               items.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(items.join(QStringLiteral(", ")))));
}

void DrawingWindow::insertView(int type, double explode) {
  drawing::Sheet& sheet = currentSheet();
  const auto [w, h] = drawing::sheetSize(sheet);
  View view = standardView(type);
  view.explode = explode;
  if (explode > 0) view.label = QStringLiteral("Explosionsdarstellung");
  if (!(sheet.scale > 0)) sheet.scale = 1;
  const P2 extent = extentOf(geometry(view));
  if (sheet.views.empty()) sheet.scale = fittedScale(extent, (w - 60) * 0.7, (h - 80) * 0.7, sheet.scale);

  P2 at{w / 2, h / 2 + 15};
  for (int tested = 0; tested < 12 && viewAt(at); ++tested) {
    at.x += 40;
    if (at.x > w - 40) {
      at.x = 60;
      at.y += 40;
    }
  }
  view.x = at.x;
  view.y = at.y;
  view.id = sheet.next++;
  sheet.views.push_back(view);
  selectedView_ = view.id;
  recordChange(QStringLiteral("Ansicht einfügen"));
}

void DrawingWindow::updateSheetTabs() {
  const std::vector<drawing::Sheet>& sheets = controller_->document().drawings;
  const bool blocked = sheetTabs_->blockSignals(true);
  while (sheetTabs_->count() > int(sheets.size())) sheetTabs_->removeTab(sheetTabs_->count() - 1);
  for (int i = 0; i < int(sheets.size()); ++i) {
    const QString& name = sheets[std::size_t(i)].name;
    const QString text = name.isEmpty() ? QStringLiteral("Blatt %1").arg(i + 1) : name;
    if (i < sheetTabs_->count())
      sheetTabs_->setTabText(i, text);
    else
      sheetTabs_->addTab(text);
  }
  sheetTabs_->setCurrentIndex(sheetIndex_);
  sheetTabs_->blockSignals(blocked);
}

void DrawingWindow::newSheet() {
  const drawing::Sheet& current = currentSheet();
  drawing::Sheet sheet;
  sheet.format = current.format;
  sheet.scale = current.scale;
  sheet.style = current.style;
  sheet.autoOffset = current.autoOffset;
  sheet.autoSpacing = current.autoSpacing;
  sheet.title = current.title;
  std::vector<drawing::Sheet>& sheets = controller_->document().drawings;
  sheets.push_back(std::move(sheet));
  controller_->apply({Edit::Drawings, QStringLiteral("Neues Blatt"), {}});
  showSheet(int(controller_->document().drawings.size()) - 1);
  setHint(QStringLiteral("Neues Blatt: Ansichten über „Ansicht“ einfügen"));
}

void DrawingWindow::deleteSheet(int index) {
  const auto count = [this] { return int(controller_->document().drawings.size()); };
  if (index < 0 || count() <= 1 || index >= count()) return;
  if (!askYesNo(
          this, QStringLiteral("Blatt löschen"),
          QStringLiteral("„%1“ mit allen Ansichten und Maßen löschen?").arg(sheetTabs_->tabText(index))))
    return;
  // The box may have outlived a change of the document.
  if (count() <= 1 || index >= count()) return;
  std::vector<drawing::Sheet>& sheets = controller_->document().drawings;
  sheets.erase(sheets.begin() + index);
  // The sheets after it change their index.
  laidOut_.clear();
  chosenScale_.clear();
  // The sheet on screen stays on screen when one before it goes.
  if (index < sheetIndex_) --sheetIndex_;
  sheetIndex_ = std::min(sheetIndex_, count() - 1);
  controller_->apply({Edit::Drawings, QStringLiteral("Blatt löschen"), {}});
  showSheet(sheetIndex_);
}

void DrawingWindow::renameSheet(int index) {
  if (index < 0 || index >= int(controller_->document().drawings.size())) return;
  showSheet(index);
  QInputDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Blatt umbenennen"));
  dialog.setLabelText(QStringLiteral("Name:"));
  dialog.setTextValue(currentSheet().name);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
  if (dialog.exec() != QDialog::Accepted) return;
  currentSheet().name = dialog.textValue().trimmed();
  recordChange(QStringLiteral("Blatt umbenennen"));
  updateSheetTabs();
}

void DrawingWindow::showSheetTabMenu(const QPoint& pos) {
  const int index = sheetTabs_->tabAt(pos);
  if (index < 0) return;
  QMenu menu(this);
  connect(menu.addAction(QStringLiteral("Umbenennen …")), &QAction::triggered, this,
          [this, index] { runCommand([this, index] { renameSheet(index); }); });
  QAction* remove = menu.addAction(QStringLiteral("Blatt löschen"));
  remove->setEnabled(controller_->document().drawings.size() > 1);
  connect(remove, &QAction::triggered, this,
          [this, index] { runCommand([this, index] { deleteSheet(index); }); });
  menu.exec(sheetTabs_->mapToGlobal(pos));
}

}  // namespace tvk::app
