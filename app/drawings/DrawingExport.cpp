// The drawing as a file: PDF of all sheets, SVG, PNG and DXF of the current
// one. PDF, SVG and PNG are painted like the canvas; DXF is written entity by
// entity. Every writer builds its bytes in memory and replaces the target
// only once they are complete.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>

#include "app/drawings/DrawingWindow.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MessageBoxes.h"
#include "app/theme/FixedColours.h"
#include "io/AtomicFile.h"
#include "io/DxfWriter.h"
#include "model/Document.h"
#include "sketch/Angles.h"

namespace tvk::app {

namespace {

// Has to match the resolution of 1200 that sheetsPdf gives the writer; otherwise the sheet would
// not fill the page.
constexpr double kPdfDotsPerMm = 1200 / 25.4;
constexpr double kSvgUnitsPerMm = 4;
// An A4 page of 210 by 297 mm becomes 2480 by 3507 pixels, as the fraction is cut off.
constexpr double kPngPixelsPerMm = 300 / 25.4;

const QStringList& knownSuffixes() {
  static const QStringList suffixes{QStringLiteral("pdf"), QStringLiteral("svg"), QStringLiteral("png"),
                                    QStringLiteral("dxf")};
  return suffixes;
}

// Sheet millimetres (y up) onto a device of k units per millimetre (y down).
QTransform deviceTransform(double k, double paperHeight) {
  // With k = 4 and a paper height of 210 the sheet point (10, 200) lands at (40, 40).
  return QTransform(k, 0, 0, -k, 0, paperHeight * k);
}

// The document title the files carry; empty for a sheet without one, which
// the export leaves as it is.
QString titleOf(const drawing::Sheet& sheet) {
  const auto title = sheet.title.find(QStringLiteral("Benennung"));
  return title == sheet.title.end() ? QString() : title->second;
}

void pointLine(QByteArray& out, drawing::P2 a, drawing::P2 b, const char* layer) {
  drawing::dxfLine(out, a.x, a.y, b.x, b.y, layer);
}

// Classes without a case of their own, visible edges and silhouettes among them, share the default
// layer.
const char* layerOf(int lineClass) {
  switch (lineClass) {
    case drawing::LineHidden:
      return "VERDECKT";
    case drawing::LineCentre:
      return "MITTELLINIEN";
    case drawing::LineThread:
      return "GEWINDE";
    case drawing::LineHatch:
      return "SCHRAFFUR";
    default:
      return "SICHTBAR";
  }
}

}  // namespace

// Calls geometry only for its waiting and drops the result. currentSheet() follows sheetIndex_, so
// the index walks over the sheets and is put back both at the end and when the user cancels.
void DrawingWindow::awaitExactViews(bool allSheets) {
  const int remembered = sheetIndex_;
  const int count = int(controller_->document().drawings.size());
  try {
    for (int i = allSheets ? 0 : sheetIndex_; i < (allSheets ? count : sheetIndex_ + 1); ++i) {
      sheetIndex_ = i;
      // A copy: waiting runs events, and the views stay the same meanwhile.
      const std::vector<drawing::View> views = currentSheet().views;
      for (const drawing::View& view : views) geometry(view);
    }
  } catch (const WaitCancelled&) {
    sheetIndex_ = remembered;
    throw;
  }
  sheetIndex_ = remembered;
}

void DrawingWindow::exportDrawing() {
  const QString proposal =
      QDir(platform::lastDir()).filePath(controller_->title() + QStringLiteral("_Zeichnung.pdf"));
  QString selectedFilter;
  QString path = platform::saveFileName(
      this, QStringLiteral("Zeichnung exportieren"), proposal,
      QStringLiteral("PDF (*.pdf);;SVG (*.svg);;DXF (*.dxf);;PNG 300 dpi (*.png)"), &selectedFilter);
  if (path.isEmpty()) return;
  // A name whose suffix names no format gets the chosen filter's, so that the
  // file is what the user picked instead of nothing at all.
  if (!knownSuffixes().contains(QFileInfo(path).suffix().toLower())) {
    // From "PNG 300 dpi (*.png)" the section is "png)", which is cut to "png". The name "plan.v2"
    // with the SVG filter thus becomes "plan.v2.svg"; a filter that yields no known format falls
    // back to PDF.
    QString ext = selectedFilter.section(QStringLiteral("*."), 1, 1);
    if (ext.size() >= 4) ext.truncate(3);
    if (!knownSuffixes().contains(ext.toLower())) ext = QStringLiteral("pdf");
    path += QLatin1Char('.') + ext;
  }
  platform::rememberDir(path);
  // Read again because the suffix may just have been added; in lower case, so that "PLAN.SVG"
  // finds its writer.
  const QString suffix = QFileInfo(path).suffix().toLower();
  bool written = false;
  try {
    // Waiting comes first, so a cancelled export ends before a writer has touched the target. PDF
    // needs the views of all sheets, the other formats those of the current one.
    awaitExactViews(suffix == QLatin1String("pdf"));
    if (suffix == QLatin1String("pdf"))
      written = writeSheetsPdf(path);
    else if (suffix == QLatin1String("svg"))
      written = writeSheetSvg(path);
    else if (suffix == QLatin1String("png"))
      written = writeSheetPng(path);
    else
      written = writeSheetDxf(path);
  } catch (const WaitCancelled&) {
    setHint(QStringLiteral("Export abgebrochen"));
    return;
  }
  if (written) {
    QString hint = QStringLiteral("Exportiert: ") + QFileInfo(path).fileName();
    const QStringList warnings = exportWarnings(suffix == QLatin1String("pdf"));
    if (!warnings.isEmpty()) hint += QStringLiteral(" – Achtung: ") + warnings.join(QStringLiteral("; "));
    setHint(hint);
  } else
    showWarningBox(this, QStringLiteral("Die Datei konnte nicht geschrieben werden."),
                   QStringLiteral("Export"));
}

bool DrawingWindow::writeSheetsPdf(const QString& path) {
  const QByteArray pdf = sheetsPdf();
  // Empty bytes mean failure, and an existing file then stays as it was.
  return !pdf.isEmpty() && io::writeFileAtomic(path, pdf);
}

QByteArray DrawingWindow::sheetsPdf() {
  awaitExactViews(true);
  // The loop below moves sheetIndex_ from sheet to sheet; its breaks all lead to the line that
  // puts it back.
  const int remembered = sheetIndex_;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  bool ok = true;
  int pages = 0;
  {
    // Writer and painter live in an inner block, so both are finished and gone before the buffer
    // is read.
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Tarvik"));
    writer.setTitle(titleOf(currentSheet()));
    QPainter painter;
    const int count = int(controller_->document().drawings.size());
    for (int i = 0; i < count; ++i) {
      sheetIndex_ = i;
      // Sheets without views get no page, unless the document has just this one sheet.
      if (currentSheet().views.empty() && count > 1) continue;
      // Follows each change of sheetIndex_: here for the sheet about to be painted, and once more
      // after the old index is back.
      titleBlockValues();
      const auto [W, H] = drawing::sheetSize(currentSheet());
      // Portrait also for wide sheets, because W and H already are the final width and height and
      // landscape would swap them. Without margins the device's origin is the paper's corner, as
      // deviceTransform expects.
      const QPageLayout layout(
          QPageSize(QSizeF(W, H), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point, QMarginsF(0, 0, 0, 0));
      // The layout applies to the page begun next, so it is set before newPage() or begin().
      writer.setPageLayout(layout);
      // Asks the painter instead of testing for i == 0, since the first sheets may have been
      // skipped.
      if (painter.isActive()) {
        if (!writer.newPage()) {
          ok = false;
          break;
        }
      } else if (!painter.begin(&writer)) {
        ok = false;
        break;
      }
      paintSheet(&painter, deviceTransform(kPdfDotsPerMm, H), false);
      ++pages;
    }
    // Ending completes the document, so a failure here counts like one while painting.
    if (painter.isActive() && !painter.end()) ok = false;
  }
  sheetIndex_ = remembered;
  titleBlockValues();
  // Without a page there is no PDF to speak of: the writer would leave no file.
  if (!ok || pages == 0) return {};
  return buffer.data();
}

bool DrawingWindow::writeSheetSvg(const QString& path) {
  awaitExactViews(false);
  const auto [W, H] = drawing::sheetSize(currentSheet());
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(int(W * kSvgUnitsPerMm), int(H * kSvgUnitsPerMm)));
  generator.setViewBox(QRectF(0, 0, W * kSvgUnitsPerMm, H * kSvgUnitsPerMm));
  // Four units per millimetre are 101.6 per inch, and the resolution takes whole numbers.
  generator.setResolution(101);
  generator.setTitle(titleOf(currentSheet()));
  QPainter painter;
  if (!painter.begin(&generator)) return false;
  paintSheet(&painter, deviceTransform(kSvgUnitsPerMm, H), false);
  // The generator writes its document out when painting ends, so the buffer is complete only after
  // this call.
  if (!painter.end()) return false;
  return io::writeFileAtomic(path, buffer.data());
}

bool DrawingWindow::writeSheetPng(const QString& path) {
  awaitExactViews(false);
  const auto [W, H] = drawing::sheetSize(currentSheet());
  // A0 needs about half a gigabyte: an image that cannot be had fails the
  // export instead of the program.
  QImage image(int(W * kPngPixelsPerMm), int(H * kPngPixelsPerMm), QImage::Format_RGB32);
  if (image.isNull()) return false;
  // A new QImage holds undefined pixels; without the fill they would show wherever nothing is
  // painted.
  image.fill(Paper::sheet);
  QPainter painter;
  if (!painter.begin(&image)) return false;
  paintSheet(&painter, deviceTransform(kPngPixelsPerMm, H), false);
  painter.end();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // A buffer has no file name from which the format could be taken, so it is named here.
  QImageWriter writer(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
  if (!writer.write(image)) return false;
  return io::writeFileAtomic(path, buffer.data());
}

namespace {

// The views of the sheet: detail labels, edges by their line class and the
// callouts with their leaders.
void dxfViews(QByteArray& out, DrawingWindow& window, const std::vector<drawing::View>& views, double scale) {
  for (const drawing::View& v : views) {
    if (!v.isDetail()) continue;
    const drawing::ViewProjection& g = window.geometry(v);
    // The label stands 3 mm above the view's upper edge: a height of 40 at scale 0.5 and factor 2
    // puts it 23 above the middle.
    drawing::dxfText(out, v.x - 8, v.y + (g.max.y - g.min.y) * scale * v.mul / 2 + 3, 5,
                     QStringLiteral("%1 (%2)").arg(v.letter, drawing::scaleText(scale * v.mul)), "TEXT", 0);
  }
  for (const drawing::View& v : views) {
    const drawing::ViewProjection& g = window.geometry(v);
    for (const drawing::ViewLine& line : g.lines) {
      if (line.lineClass == drawing::LineCentre && !v.center) continue;
      const char* layer = layerOf(line.lineClass);
      if (line.arc) {
        const drawing::P2 c = window.toSheet(v, line.center);
        // toSheet converts points only, so the radius is scaled here.
        const double r = line.radius * scale * v.mul;
        // A full turn is written as a circle, because the two ends of such an arc would coincide.
        if (std::abs(line.endAngle - line.startAngle) >= 359.999)
          drawing::dxfCircle(out, c.x, c.y, r, layer);
        else
          drawing::dxfArc(out, c.x, c.y, r, line.startAngle, line.endAngle, layer);
        continue;
      }
      std::vector<drawing::P2> points;
      points.reserve(line.points.size());
      for (const drawing::P2& p : line.points) points.push_back(window.toSheet(v, p));
      if (points.size() == 2)
        pointLine(out, points[0], points[1], layer);
      else
        drawing::dxfPolyline(out, points, layer);
    }
  }
  for (const drawing::View& v : views) {
    const drawing::ViewProjection& g = window.geometry(v);
    for (const drawing::Callout& c : g.callouts) {
      drawing::P2 k, e, f;
      // Without a leader the callout's text is left out too.
      if (!window.calloutLeader(v, g, c, &k, &e, &f)) continue;
      pointLine(out, k, e, "BEMASSUNG");
      pointLine(out, e, f, "BEMASSUNG");
      // Starts at the left end of the line from e to f, whichever way it runs.
      drawing::dxfText(out, std::min(e.x, f.x) + 1, e.y + 1, 3.5, c.text, "BEMASSUNG", 0);
    }
  }
}

// One dimension's lines, arcs, arrow heads and text.
void dxfDimension(QByteArray& out, const DimGeometry& g, double arrow, double h) {
  for (const DimGeometry::Segment& s : g.lines) pointLine(out, s.from, s.to, "BEMASSUNG");
  for (const QPolygonF& arc : g.arcs) {
    std::vector<drawing::P2> points;
    points.reserve(std::size_t(arc.size()));
    for (const QPointF& p : arc) points.push_back({p.x(), p.y()});
    drawing::dxfPolyline(out, points, "BEMASSUNG");
  }
  for (const DimGeometry::Arrow& a : g.arrows) {
    double L = std::hypot(a.direction.x, a.direction.y);
    // A null direction would divide by zero; with 1 both strokes shrink to the tip.
    if (L == 0) L = 1;
    const drawing::P2 base{a.tip.x - arrow * a.direction.x / L, a.tip.y - arrow * a.direction.y / L};
    // The same proportions as in drawArrowHead, one sixth of the length to either side, but as two
    // open strokes instead of a filled triangle.
    const drawing::P2 n{arrow * -a.direction.y / L / 6, arrow * a.direction.x / L / 6};
    pointLine(out, a.tip, {base.x + n.x, base.y + n.y}, "BEMASSUNG");
    pointLine(out, a.tip, {base.x - n.x, base.y - n.y}, "BEMASSUNG");
  }
  const QString s = g.text.singleLine();
  // Estimates 0.6 text heights per character instead of measuring a font. "12.5" at height 3.5
  // counts as 8.4 wide, so the text starts 4.2 before textPos, along its own direction.
  const double w = double(s.size()) * h * 0.6;
  const double alpha = toRadians(g.textAngle);
  drawing::dxfText(out, g.textPos.x - w / 2 * std::cos(alpha), g.textPos.y - w / 2 * std::sin(alpha), h, s,
                   "BEMASSUNG", g.textAngle);
}

}  // namespace

bool DrawingWindow::writeSheetDxf(const QString& path) {
  awaitExactViews(false);
  drawing::Sheet& sheet = currentSheet();
  const auto [W, H] = drawing::sheetSize(sheet);
  const double h = sheet.style.textHeight;
  const double scale = sheet.scale;
  QByteArray out;
  drawing::dxfHeader(out);
  // The frame keeps 20 mm free on the left and 10 on the other sides, and repeats its first corner
  // to close. On a sheet of 297 by 210 it runs from (20, 10) to (287, 200).
  drawing::dxfPolyline(
      out, std::vector<drawing::P2>{{20, 10}, {W - 10, 10}, {W - 10, H - 10}, {20, H - 10}, {20, 10}},
      "RAHMEN");
  {
    // The sink writes into the same bytes, and its block ends before the views are added.
    std::unique_ptr<SheetSink> sink = makeDxfSink(out);
    drawTitleBlock(*sink);
    if (sheet.bom) drawPartsList(*sink);
    drawAnnotations(*sink, false);
  }

  // A copy: projecting may run events. Views whose values from a file make
  // no sense are not drawn on the sheet either.
  std::vector<drawing::View> views;
  for (const drawing::View& v : currentSheet().views) {
    const double f = scale * v.mul;
    if (std::isfinite(f) && f > 0 && std::isfinite(v.x) && std::isfinite(v.y)) views.push_back(v);
  }
  dxfViews(out, *this, views, scale);

  const std::vector<drawing::Dim> dims = currentSheet().dims;
  const double arrow = currentSheet().style.arrow;
  for (const drawing::Dim& dim : dims) {
    const DimGeometry g = dimGeometry(dim);
    // Leaves out just this dimension; the others are still written.
    if (!g.valid) continue;
    dxfDimension(out, g, arrow, h);
  }

  const std::vector<drawing::Note> notes = currentSheet().notes;
  for (const drawing::Note& note : notes) {
    // Only these two kinds are written by this loop.
    if (note.kind != drawing::NoteText && note.kind != drawing::NoteSurface) continue;
    const drawing::P2 a = noteAnchor(note);
    if (note.kind == drawing::NoteText) {
      // A text note gets a line from its anchor to its position; a surface note is a single text
      // beside the anchor.
      pointLine(out, a, note.pos, "BEMASSUNG");
      drawing::dxfText(out, note.pos.x + 1, note.pos.y + 1, h, note.text, "TEXT", 0);
    } else {
      drawing::dxfText(out, a.x + 3, a.y + 4, h, QStringLiteral("√ ") + note.text, "TEXT", 0);
    }
  }
  // The footer completes the bytes, so it has to come after the last entity and before the target
  // is replaced.
  drawing::dxfFooter(out);
  return io::writeFileAtomic(path, out);
}

}  // namespace tvk::app
