// Painting the current sheet: the title block and the parts list through a
// sink, paper, frame and views with the painter.
#include <QSettings>

#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "drawing/TitleBlock.h"
#include "model/Document.h"

namespace tvk::app {

void DrawingWindow::drawTitleBlock(SheetSink& sink) {
  const QString logoPath = QSettings().value(QStringLiteral("titleBlock/logo")).toString();
  const drawing::Sheet& sheet = currentSheet();
  drawing::drawTitleBlock(sink, sheet, sheetIndex + 1, int(controller->document().drawings.size()),
                          drawing::titleBlockLogo(logoPath));
}

void DrawingWindow::drawPartsList(SheetSink& sink) {
  std::vector<drawing::PartsListRow> rows;
  for (const model::BomRow& row : controller->document().bomRows())
    rows.push_back({row.position, row.name, row.material, row.file, row.quantity});
  drawing::drawPartsList(sink, drawing::sheetSize(currentSheet()).first, rows);
}

}  // namespace tvk::app
