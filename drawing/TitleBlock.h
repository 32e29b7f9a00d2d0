// The title block in the lower right corner of every sheet and the parts list
// standing on it. Fixed in sheet millimetres, measured from the paper's right
// edge: the block moves with the paper width but never scales.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

namespace tvk::drawing {

class SheetSink;
struct Sheet;

struct PartsListRow {
  int position = 0;
  QString name;
  QString material;
  QString remark;  // the part's file name or another remark
  int quantity = 0;
};

// A value as it fits its cell: at its own letter height when it fits the
// width, else smaller down to 1.8 mm (never above its own height), and only
// then cut with "…".
struct CellText {
  QString text;
  double height = 0;
};
CellText fitCellText(const QString& text, double width, double height, bool bold);

// The block's outline on a paper of this width, without the parts list on it.
QRectF titleBlockRect(double paperWidth);

// Values from the sheet's title map; "Blatt" shows sheetNumber/sheetCount.
// A null logo leaves the company cell its full width. The caption naming the
// paper stands on the block, or on the parts list that stands on it there.
void drawTitleBlock(SheetSink& sink, const Sheet& sheet, int sheetNumber, int sheetCount, const QImage& logo,
                    double captionBase = 55);
// Nothing at all for no rows; the list grows upwards, unclipped.
void drawPartsList(SheetSink& sink, double paperWidth, const std::vector<PartsListRow>& rows);

// A logo fills 34 × 15 mm, some 1600 × 700 pixels at 1200 dpi: a picture of
// more pixels than this only costs memory on every paint and export.
constexpr qint64 kLargestLogoPixels = 16'000'000;

// The logo at the path, decoded once per path and file time; a null image for
// an empty path or a file that does not load, and then in problem (when
// given) why not, in German ("nicht gefunden", "ist … zu groß", "lässt sich
// nicht lesen"); empty for an empty path.
QImage titleBlockLogo(const QString& path, QString* problem = nullptr);

}  // namespace tvk::drawing
