// The title block in the lower right corner of every sheet and the parts list
// standing on it. Fixed in sheet millimetres, measured from the paper's right
// edge: the block moves with the paper width but never scales.
#pragma once

#include <QImage>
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

// Values from the sheet's title map; "Blatt" shows sheetNumber/sheetCount.
// A null logo leaves the company cell its full width.
void drawTitleBlock(SheetSink& sink, const Sheet& sheet, int sheetNumber, int sheetCount, const QImage& logo);
// Nothing at all for no rows; the list grows upwards, unclipped.
void drawPartsList(SheetSink& sink, double paperWidth, const std::vector<PartsListRow>& rows);

// The logo at the path, decoded once per path and file time; a null image for
// an empty path or a file that does not load.
QImage titleBlockLogo(const QString& path);

}  // namespace tvk::drawing
