#include "drawing/TitleBlock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <map>

#include "drawing/Sheet.h"
#include "drawing/SheetSink.h"

namespace tvk::drawing {

namespace {

const QColor kLabelColour(100, 100, 100);
const QColor kCaptionColour(130, 130, 130);

constexpr int kLeftTop = Qt::AlignLeft | Qt::AlignTop;
constexpr int kLeftBottom = Qt::AlignLeft | Qt::AlignBottom;
constexpr int kLeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRightMiddle = Qt::AlignRight | Qt::AlignVCenter;

struct Cell {
  double left, right, bottom, top;
  const char* label;
  const char* key;  // null: the sheet number
  double height;
  bool bold;
};

// Lettering below this is no longer legible on a printed sheet.
constexpr double kSmallestValueHeight = 1.8;
constexpr double kCellPadding = 1.5;

// The width of the text in mm at the letter height, in the font every
// output draws with; without a running GUI (no font database) a generous
// estimate, so that a text shown as fitting never runs over.
double textWidth(const QString& text, double height, bool bold) {
  if (!QGuiApplication::instance()) return double(text.size()) * height * (bold ? 0.72 : 0.66);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(100);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return QFontMetricsF(font).horizontalAdvance(text) * height / 100;
}

void drawCell(SheetSink& sink, const Cell& cell, const QString& value) {
  sink.text({cell.left + 1.2, cell.top - 0.9}, 1.6, QString::fromUtf8(cell.label), kLeftTop, false,
            kLabelColour);
  const CellText fitted =
      fitCellText(value, cell.right - cell.left - 2 * kCellPadding, cell.height, cell.bold);
  sink.text({cell.left + kCellPadding, cell.bottom + kCellPadding}, fitted.height, fitted.text, kLeftBottom,
            cell.bold, QColor());
}

}  // namespace

CellText fitCellText(const QString& text, double cellWidth, double height, bool bold) {
  if (text.isEmpty() || !(cellWidth > 0)) return {text, height};
  // The screen draws in whole pixel sizes, up to half a pixel larger than
  // asked; a little room keeps a zoomed-out sheet's text inside its cell.
  const double width = cellWidth * 0.96;
  const double natural = textWidth(text, height, bold);
  if (natural <= width) return {text, height};
  const double smallest = std::min(height, kSmallestValueHeight);
  // A hair below the exact ratio, so that rounding never tips it over the width.
  const double shrunk = std::max(smallest, height * width / natural * 0.999);
  if (textWidth(text, shrunk, bold) <= width) return {text, shrunk};
  // Still too long at the smallest legible size: cut, with the ellipsis.
  qsizetype keep = text.size();
  QString cut;
  do {
    --keep;
    cut = text.left(keep).trimmed() + QChar(0x2026);
  } while (keep > 0 && textWidth(cut, shrunk, bold) > width);
  return {cut, shrunk};
}

QRectF titleBlockRect(double paperWidth) {
  return {QPointF(paperWidth - 190, 10), QPointF(paperWidth - 10, 55)};
}

void drawTitleBlock(SheetSink& sink, const Sheet& sheet, int sheetNumber, int sheetCount, const QImage& logo,
                    double captionBase) {
  const double x0 = sheetSize(sheet).first - 190;
  const auto line = [&](double xa, double ya, double xb, double yb, double width) {
    sink.line({x0 + xa, ya}, {x0 + xb, yb}, width);
  };
  line(0, 10, 180, 10, 0.5);
  line(180, 10, 180, 55, 0.5);
  line(180, 55, 0, 55, 0.5);
  line(0, 55, 0, 10, 0.5);
  line(70, 10, 70, 55, 0.35);
  for (double y : {19.0, 28.0, 37.0, 46.0}) line(0, y, 70, y, 0.18);
  line(70, 19, 180, 19, 0.25);
  line(70, 37, 180, 37, 0.25);
  line(35, 10, 35, 37, 0.18);
  line(150, 10, 150, 19, 0.18);
  line(162, 10, 162, 19, 0.18);

  const Cell left[] = {
      {0, 70, 46, 55, "Allgemeintoleranz", "Allgemeintoleranz", 2.8, false},
      {0, 70, 37, 46, "Werkstoff", "Werkstoff", 2.8, false},
      {0, 35, 28, 37, "Gezeichnet", "Gezeichnet", 2.6, false},
      {35, 70, 28, 37, "Datum", "Datum", 2.6, false},
      {0, 35, 19, 28, "Geprüft", "Geprüft", 2.6, false},
      {35, 70, 19, 28, "Datum", "Geprüft am", 2.6, false},
      {0, 35, 10, 19, "Maßstab", "Maßstab", 2.8, false},
      {35, 70, 10, 19, "Gewicht", "Gewicht", 2.6, false},
  };
  const auto value = [&](const Cell& cell) {
    return cell.key ? titleValue(sheet.title, QString::fromUtf8(cell.key))
                    : QStringLiteral("%1/%2").arg(sheetNumber).arg(std::max(1, sheetCount));
  };
  const auto shifted = [x0](Cell cell) {
    cell.left += x0;
    cell.right += x0;
    return cell;
  };
  for (const Cell& cell : left) drawCell(sink, shifted(cell), value(cell));

  double company = 70;
  if (!logo.isNull()) {
    sink.image(QRectF(x0 + 72, 38.5, 34, 15), logo);
    company = 106;
  }
  const Cell right[] = {
      {company, 180, 37, 55, "Firma", "Firma", 4.2, true},
      {70, 180, 19, 37, "Benennung", "Benennung", 5.5, true},
      {70, 150, 10, 19, "Zeichnungsnummer", "Zeichnungsnummer", 3.5, false},
      {150, 162, 10, 19, "Rev.", "Revision", 3.0, false},
      {162, 180, 10, 19, "Blatt", nullptr, 3.0, false},
  };
  for (const Cell& cell : right) drawCell(sink, shifted(cell), value(cell));

  sink.text({x0 + 178.5, captionBase + 1}, 1.6, QStringLiteral("%1 · Tarvik").arg(sheet.format),
            Qt::AlignRight | Qt::AlignBottom, false, kCaptionColour);
}

void drawPartsList(SheetSink& sink, double paperWidth, const std::vector<PartsListRow>& rows) {
  if (rows.empty()) return;
  const double x0 = paperWidth - 190;
  const double x1 = x0 + 180;
  const std::size_t n = rows.size();
  const double yTop = 55 + 6.5 * double(n + 1);
  sink.line({x0, yTop}, {x1, yTop}, 0.5);
  sink.line({x0, 55}, {x0, yTop}, 0.5);
  sink.line({x1, 55}, {x1, yTop}, 0.5);
  sink.line({x0, 61.5}, {x1, 61.5}, 0.5);
  for (double k : {12.0, 26.0, 92.0, 136.0}) sink.line({x0 + k, 55}, {x0 + k, yTop}, 0.25);
  for (std::size_t i = 2; i <= n; ++i)
    sink.line({x0, 55 + 6.5 * double(i)}, {x1, 55 + 6.5 * double(i)}, 0.18);

  const std::pair<double, const char*> columns[] = {
      {0, "Pos."}, {12, "Menge"}, {26, "Benennung"}, {92, "Werkstoff"}, {136, "Datei / Bemerkung"}};
  for (const auto& [left, title] : columns)
    sink.text({x0 + left + 1.5, 58.25}, 2.5, QString::fromUtf8(title), kLeftMiddle, true, QColor());

  for (std::size_t i = 1; i <= n; ++i) {
    const PartsListRow& row = rows[i - 1];
    const double y = 55 + 6.5 * double(i) + 3.25;
    sink.text({x0 + 10, y}, 3.0, QString::number(row.position), kRightMiddle, false, QColor());
    sink.text({x0 + 24, y}, 3.0, QString::number(row.quantity), kRightMiddle, false, QColor());
    sink.text({x0 + 27.5, y}, 3.0, elideChars(row.name, 30), kLeftMiddle, false, QColor());
    sink.text({x0 + 93.5, y}, 2.6, elideChars(row.material, 22), kLeftMiddle, false, QColor());
    sink.text({x0 + 137.5, y}, 2.2, elideChars(row.remark, 25), kLeftMiddle, false, QColor());
  }
}

QImage titleBlockLogo(const QString& path, QString* problem) {
  if (problem) problem->clear();
  if (path.isEmpty()) return {};
  struct Entry {
    QDateTime modified;
    qint64 size = -1;
    QImage image;
    QString problem;
  };
  // Painting asks on every repaint; decoding an SVG or a large picture each
  // time would make zooming crawl.
  static std::map<QString, Entry> cache;
  const QFileInfo info(path);
  if (!info.isFile()) {
    cache.erase(path);
    if (problem) *problem = QStringLiteral("nicht gefunden");
    return {};
  }
  Entry& entry = cache[path];
  if (entry.size != info.size() || entry.modified != info.lastModified()) {
    entry.modified = info.lastModified();
    entry.size = info.size();
    entry.problem.clear();
    QImageReader reader(path);
    // A logo is small; a picture that claims a giant size is not decoded.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kLargestLogoPixels) {
      entry.image = QImage();
      entry.problem = QStringLiteral("ist mit %1 × %2 Pixeln zu groß (höchstens %3 Millionen Pixel)")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(kLargestLogoPixels / 1000000);
    } else {
      entry.image = reader.read();
      if (entry.image.isNull()) entry.problem = QStringLiteral("lässt sich nicht lesen");
    }
  }
  if (problem) *problem = entry.problem;
  return entry.image;
}

}  // namespace tvk::drawing
