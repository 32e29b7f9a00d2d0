// The inspection plan of the current sheet in front of the user (the dialog
// "Prüfplan") and in files: CSV, PDF and Excel workbook. Each computes the
// rows afresh, so all of them agree with the numbers drawn on the sheet.
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/drawings/DrawingWindow.h"
#include "app/files/ExcelExport.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/TvkDialog.h"
#include "app/theme/FixedColours.h"
#include "drawing/InspectionPlan.h"
#include "drawing/NumberFormat.h"
#include "io/AtomicFile.h"
#include "io/TableExport.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

using drawing::InspectionRow;
using io::csvCell;

// The CSV, the PDF and the dialog format their numbers through fmt and dev, so one size reads the
// same in each of them; the workbook gets raw doubles instead.
QString fmt(double value) {
  return drawing::formatNumber(value, 3);
}
QString dev(double value) {
  return drawing::formatDeviation(value, 3);
}

// A row made from a note has a noteId. Its upperDeviation then holds the tolerance value itself,
// not an offset from a nominal size.
bool isGdt(const InspectionRow& row) {
  return row.noteId != 0;
}
// A general tolerance that names no values for the size (not ISO 2768, or a
// size outside its table): deviations and limits stay empty.
bool hasValues(const InspectionRow& row) {
  // Both deviations have to be 0 on a general row. A row that is not general keeps its values even
  // at 0/0, where both limits equal the nominal size.
  return !(row.general && row.upperDeviation == 0 && row.lowerDeviation == 0);
}

// The cells that differ between the outputs: nominal, upper and lower
// deviation, lower and upper limit.
struct ValueCells {
  // Finished texts, not numbers; an empty string leaves the cell blank.
  QString nominal, upper, lower, minimum, maximum;
};

ValueCells csvValues(const InspectionRow& row) {
  if (isGdt(row)) return {{}, dev(row.upperDeviation), dev(0), {}, fmt(row.upperDeviation)};
  if (!hasValues(row)) return {fmt(row.nominal), {}, {}, {}, {}};
  return {fmt(row.nominal), dev(row.upperDeviation), dev(row.lowerDeviation),
          fmt(row.nominal + row.lowerDeviation), fmt(row.nominal + row.upperDeviation)};
}

// PDF and dialog: a GD&T row shows its tolerance as the upper limit only.
ValueCells shownValues(const InspectionRow& row) {
  if (isGdt(row)) return {{}, {}, {}, {}, QStringLiteral("≤ ") + fmt(row.upperDeviation)};
  return csvValues(row);
}

// Spreadsheet programs read a number only with the ASCII minus; the sheet and
// the PDF keep the typographic one.
ValueCells csvNumbers(ValueCells v) {
  // v was passed by value, so the pointers change this copy and the caller's texts keep the
  // typographic minus (U+2212).
  for (QString* cell : {&v.nominal, &v.upper, &v.lower, &v.minimum, &v.maximum})
    cell->replace(QChar(0x2212), QLatin1Char('-'));
  return v;
}

// Builds the CSV text with semicolons between cells. Free texts go through csvCell; the number
// cells are joined as they are and so must not contain a semicolon.
QByteArray planCsv(const std::vector<InspectionRow>& rows, const QString& general) {
  QString text = QStringLiteral(
      "Nr.;Merkmal;Angabe;Nennmaß;Oberes Abmaß;Unteres "
      "Abmaß;Mindestmaß;Höchstmaß;Allgemeintoleranz;Prüfmittel;"
      "Istwert;i.O.\n");
  for (const InspectionRow& row : rows) {
    const ValueCells v = csvNumbers(csvValues(row));
    // Twelve cells in the order of the header above; a new column has to be added in both places.
    // The general tolerance is named just for sizes that rely on it, and the last two cells stay
    // empty for the measured value and the verdict.
    const QStringList cells{QString::number(row.number),
                            csvCell(row.characteristic, true),
                            csvCell(row.specification, true),
                            v.nominal,
                            v.upper,
                            v.lower,
                            v.minimum,
                            v.maximum,
                            csvCell(row.general && !isGdt(row) ? general : QString(), true),
                            csvCell(row.equipment, true),
                            QString(),
                            QString()};
    text += cells.join(QLatin1Char(';')) + QLatin1Char('\n');
  }
  // The UTF-8 byte order mark tells spreadsheet programs the encoding; without it many of them
  // garble the umlauts.
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// About 11.81 pixels. The 300 has to agree with the resolution planPdf sets on the writer, or the
// whole layout is scaled wrongly.
constexpr double kPx = 300 / 25.4;  // device pixels per millimetre
// Landscape A4 less the margins: 297 - 2 * 12 = 273 mm.
constexpr double kTableWidth = 273;
constexpr double kRowHeight = 7;
// Eleven widths in millimetres that add up to kTableWidth. Widening one column means narrowing
// another, or the cells run past the table's right border. Captions and the cells in pdfRow follow
// the same order.
const double kColumnWidths[] = {10, 30, 52, 20, 18, 18, 22, 22, 54, 18, 9};
const char* const kPdfCaptions[] = {"Nr.",        "Merkmal",  "Angabe",     "Nennmaß",
                                    "o. Abmaß",   "u. Abmaß", "Mindestmaß", "Höchstmaß",
                                    "Prüfmittel", "Istwert",  "i.O."};

// The size is set in device pixels, cut to a whole number: 2.7 mm becomes 31. At least 1, since Qt
// rejects a pixel size of 0.
QFont pdfFont(double sizeMm, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(1, int(sizeMm * kPx)));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

// y is the base line; right-aligned texts end at x.
void pdfText(QPainter& painter, double x, double y, double sizeMm, const QString& text, bool bold = false,
             bool right = false) {
  const QFont font = pdfFont(sizeMm, bold);
  painter.setFont(font);
  double px = x * kPx;
  // Measured against the painter's device, because metrics for the screen would give a different
  // width and shift the right edge.
  if (right) px -= QFontMetricsF(font, painter.device()).horizontalAdvance(text);
  painter.drawText(QPointF(px, y * kPx), text);
}

// Takes two opposite corners in millimetres, not a corner and a size.
QRectF mm(double x0, double y0, double x1, double y1) {
  return QRectF(QPointF(x0 * kPx, y0 * kPx), QPointF(x1 * kPx, y1 * kPx));
}

// One row of the plan's table with its top at y (mm); striped rows have a
// tinted background.
void pdfRow(QPainter& painter, const QFontMetricsF& metrics, const QPen& grid, const InspectionRow& row,
            double y, bool striped, const QString& general) {
  // Painted first, so that grid lines and texts lie on top of the tint.
  if (striped) painter.fillRect(mm(0, y, kTableWidth, y + kRowHeight), Paper::tableStripe);
  const ValueCells v = shownValues(row);
  QString equipment = row.equipment;
  // The PDF has no column of its own for the general tolerance, unlike the CSV, so it follows the
  // equipment in brackets.
  if (row.general && !isGdt(row)) equipment += QStringLiteral(" (") + general + QLatin1Char(')');
  const QString cells[] = {QString::number(row.number),
                           row.characteristic,
                           row.specification,
                           v.nominal,
                           v.upper,
                           v.lower,
                           v.minimum,
                           v.maximum,
                           equipment,
                           QString(),
                           QString()};
  painter.setPen(grid);
  double x = 0;
  for (int c = 0; c < 11; ++c) {
    painter.drawLine(QPointF(x * kPx, y * kPx), QPointF(x * kPx, (y + kRowHeight) * kPx));
    // The text starts 1.2 mm inside the column and may be 2 mm narrower than it, which leaves 0.8
    // mm at the right. Longer texts end in an ellipsis instead of running into the next cell.
    const QString text = metrics.elidedText(cells[c], Qt::ElideRight, (kColumnWidths[c] - 2) * kPx);
    painter.setPen(Paper::ink);
    pdfText(painter, x + 1.2, y + 4.8, 2.7, text, c == 0);
    // Back to the grid pen for the next column's line; the text needed the ink colour.
    painter.setPen(grid);
    x += kColumnWidths[c];
  }
  // The loop draws the left edge of each cell, so the right border and the bottom line remain. The
  // top line comes from the row above or from the header's frame.
  painter.drawLine(QPointF(kTableWidth * kPx, y * kPx), QPointF(kTableWidth * kPx, (y + kRowHeight) * kPx));
  painter.drawLine(QPointF(0, (y + kRowHeight) * kPx), QPointF(kTableWidth * kPx, (y + kRowHeight) * kPx));
}

// Lays the plan out page by page in millimetres, measured from the corner inside the margins.
// Returns false when painting can't start, a new page fails or the document can't be finished; the
// device may then hold part of a PDF, which the caller has to discard.
bool planPdf(QIODevice* device, const std::vector<InspectionRow>& rows,
             const std::map<QString, QString>& title) {
  const auto value = [&title](const char* key) { return titleValue(title, QString::fromUtf8(key)); };
  QPdfWriter writer(device);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                   QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
  // Has to precede the reading of height() and width() below, which are given in pixels of this
  // resolution.
  writer.setResolution(300);
  writer.setTitle(QStringLiteral("Prüfplan ") + value("Zeichnungsnummer"));
  writer.setCreator(QStringLiteral("Tarvik"));
  QPainter painter(&writer);
  if (!painter.isActive()) return false;
  // The area inside the margins in millimetres, about 186 high and 273 wide.
  const double H = writer.height() / kPx;
  const double W = writer.width() / kPx;
  const QString general = value("Allgemeintoleranz");
  int page = 1;
  // Draws the title lines and the table's head. It captures page by reference, so page has to be
  // counted up before the call for the right number to appear.
  const auto header = [&] {
    painter.setPen(Paper::ink);
    pdfText(painter, 0, 7, 6, QStringLiteral("Prüfplan"), true);
    pdfText(painter, W, 7, 3, QStringLiteral("Seite %1").arg(page), false, true);
    pdfText(painter, 0, 14, 3.2,
            QStringLiteral("Benennung: %1     Zeichnungsnummer: %2     Rev.: %3")
                .arg(value("Benennung"), value("Zeichnungsnummer"), value("Revision")));
    pdfText(
        painter, 0, 19.5, 3.2,
        QStringLiteral("Allgemeintoleranz: %1     Werkstoff: %2     Erstellt: %3")
            .arg(general, value("Werkstoff"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    painter.setPen(QPen(Paper::ink, 0.35 * kPx));
    painter.fillRect(mm(0, 25, kTableWidth, 32), Paper::tableHeader);
    double x = 0;
    for (int c = 0; c < 11; ++c) {
      pdfText(painter, x + 1.2, 29.8, 2.8, QString::fromUtf8(kPdfCaptions[c]), true);
      x += kColumnWidths[c];
    }
    painter.setPen(QPen(Paper::ink, 0.3 * kPx));
    // Without this the frame could be filled and cover the captions just drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(mm(0, 25, kTableWidth, 32));
  };
  header();
  const QPen grid(QBrush(Paper::tableGrid), 0.2 * kPx, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  const QFont cellFont = pdfFont(2.7, false);
  // Metrics for the PDF writer in the font of the cells, made once and shared by the rows for
  // shortening their texts.
  const QFontMetricsF metrics(cellFont, &writer);
  double y = 32;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const InspectionRow& row = rows[i];
    // Keeps 10 mm free at the bottom for the signature line. With a height of 186 a row has to end
    // by 176: starting at 32, twenty rows of 7 mm reach 172 and the twenty-first goes to a new
    // page.
    if (y + kRowHeight > H - 10) {
      if (!writer.newPage()) return false;
      ++page;
      header();
      y = 32;
    }
    // Stripes follow the index in the whole plan, not the position on the page.
    pdfRow(painter, metrics, grid, row, y, i % 2 == 1, general);
    y += kRowHeight;
  }
  // The signature line stands 8 mm below the last row, or at 40 when there are none. A last row
  // may end at H - 10, which would put the line at H - 2, so it is held at H - 3.
  y = std::min(rows.empty() ? 40.0 : y + 8, H - 3);
  painter.setPen(Paper::ink);
  pdfText(painter, 0, y, 2.6,
          QStringLiteral(
              "Prüfer: ____________________     Datum: ____________     Prüfmittel-Nr.: ____________"));
  // Ending the painter completes the PDF, so its result decides whether the file is usable.
  return painter.end();
}

QVariant number(double value) {
  return QVariant(value);
}

// Typed values for the workbook; a null value is an empty cell.
QVariantList excelRow(const InspectionRow& row) {
  // An invalid QVariant, the null value for the blank cells.
  const QVariant none;
  QVariantList cells{row.number, row.characteristic, row.specification};
  if (isGdt(row)) {
    // Order as in excelRows: nominal size, upper and lower deviation, minimum, maximum. Here the
    // lower deviation stays empty, where the CSV writes 0.
    cells << none << number(row.upperDeviation) << none << none << number(row.upperDeviation);
  } else if (!hasValues(row)) {
    cells << number(row.nominal) << none << none << none << none;
  } else {
    cells << number(row.nominal) << number(row.upperDeviation) << number(row.lowerDeviation)
          << number(row.nominal + row.lowerDeviation) << number(row.nominal + row.upperDeviation);
  }
  cells << row.equipment << none << none;
  return cells;
}

// The plan as the dialog shows it.
QTableWidget* planTable(const std::vector<InspectionRow>& rows) {
  // Shows the limits without the deviations, hence seven columns. The table is created without a
  // parent; the caller's layout takes it over.
  auto* table = new QTableWidget(int(rows.size()), 7);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("Nr."), QStringLiteral("Merkmal"), QStringLiteral("Angabe"), QStringLiteral("Nennmaß"),
       QStringLiteral("Mindestmaß"), QStringLiteral("Höchstmaß"), QStringLiteral("Prüfmittel")});
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const InspectionRow& row = rows[i];
    const ValueCells v = shownValues(row);
    const QString cells[] = {QString::number(row.number),
                             row.characteristic,
                             row.specification,
                             v.nominal,
                             v.minimum,
                             v.maximum,
                             row.equipment};
    for (int c = 0; c < 7; ++c) table->setItem(int(i), c, new QTableWidgetItem(cells[c]));
  }
  // Needs the filled cells, since the widths are taken from their contents.
  table->resizeColumnsToContents();
  return table;
}

// The header and the rows of the Excel export.
std::vector<QVariantList> excelRows(const std::vector<InspectionRow>& rows) {
  // The outer vector starts with one row, the header. Its eleven captions have to match the cells
  // of excelRow in number and order.
  std::vector<QVariantList> excel{{QStringLiteral("Nr."), QStringLiteral("Merkmal"), QStringLiteral("Angabe"),
                                   QStringLiteral("Nennmaß"), QStringLiteral("Oberes Abmaß"),
                                   QStringLiteral("Unteres Abmaß"), QStringLiteral("Mindestmaß"),
                                   QStringLiteral("Höchstmaß"), QStringLiteral("Prüfmittel"),
                                   QStringLiteral("Istwert"), QStringLiteral("i.O.")}};
  for (const InspectionRow& row : rows) excel.push_back(excelRow(row));
  return excel;
}

}  // namespace

// Reads the plan from the current sheet and marks rows whose dimension no longer fits the model.
// The count of marked rows goes to outdated, which may be null.
std::vector<InspectionRow> DrawingWindow::inspectionRows(int* outdated) {
  std::vector<InspectionRow> rows = drawing::inspectionPlan(currentSheet());
  if (outdated) *outdated = 0;
  // A copy: the check may start projections.
  const std::vector<drawing::Dim> dims = currentSheet().dims;
  // A row with dimId 0 belongs to no dimension, a GD&T frame for instance, and stays unmarked; so
  // does a row whose dimension is not found.
  for (InspectionRow& row : rows) {
    const auto dim = std::find_if(dims.begin(), dims.end(), [&row](const drawing::Dim& d) {
      return row.dimId != 0 && d.id == row.dimId;
    });
    if (dim == dims.end() || !dimOutdated(*dim)) continue;
    // Every output of the plan names it: nobody is to measure against an old size.
    row.characteristic += QStringLiteral(" (veraltet: passt nicht mehr zum Modell)");
    if (outdated) ++*outdated;
  }
  return rows;
}

// The suffix picks the format: "plan.CSV" gives CSV, other names give PDF. An empty array means
// the plan could not be built, and then nothing is written to the path.
bool DrawingWindow::writeInspectionPlan(const QString& path) {
  const QByteArray plan = inspectionPlanFile(path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive));
  return !plan.isEmpty() && io::writeFileAtomic(path, plan);
}

// Returns the complete file in memory, so a PDF that fails halfway does not reach the disk. Empty
// means failure; a plan without rows still yields the CSV header or a PDF page.
QByteArray DrawingWindow::inspectionPlanFile(bool csv) {
  const drawing::Sheet& sheet = currentSheet();
  const std::vector<InspectionRow> rows = inspectionRows(nullptr);
  if (csv) return planCsv(rows, titleValue(sheet.title, QStringLiteral("Allgemeintoleranz")));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!planPdf(&buffer, rows, sheet.title)) return {};
  return buffer.data();
}

void DrawingWindow::showInspectionPlan() {
  // Looking at the plan of a released drawing must not revoke its release.
  const bool released = controller_->document().approval.value(QStringLiteral("status")).toString() ==
                        QLatin1String("released");
  // Opening the plan switches the numbers on in the drawing, so that its rows can be found there.
  // That counts as a change to the document, hence the exception for a released one.
  if (!currentSheet().inspection && !released) {
    currentSheet().inspection = true;
    recordChange(QStringLiteral("Prüfmerkmale nummerieren"));
  }
  int outdated = 0;
  const std::vector<InspectionRow> rows = inspectionRows(&outdated);
  const drawing::Sheet& sheet = currentSheet();
  const auto value = [&sheet](const char* key) { return titleValue(sheet.title, QString::fromUtf8(key)); };
  QString general = value("Allgemeintoleranz");
  // Used for the summary line of the dialog; the files read the title block themselves.
  if (general.isEmpty()) general = QStringLiteral("ISO 2768-m");

  auto* dialog = new TvkDialog(QStringLiteral("Prüfplan"), QStringLiteral("inspection"), this);
  // The dialog deletes itself once it is closed, so nothing may use it or its widgets after exec()
  // below.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(dialog->body);
  QString summary =
      QStringLiteral("%1 Prüfmerkmale · Allgemeintoleranz %2 (Schriftfeld)").arg(rows.size()).arg(general);
  if (outdated > 0)
    summary += QStringLiteral(" · %1 veraltet: Maße neu setzen, bevor geprüft wird").arg(outdated);
  auto* hint = new QLabel(summary);
  hint->setObjectName(QStringLiteral("Hint"));
  column->addWidget(hint);

  column->addWidget(planTable(rows), 1);

  auto* numbers = new QCheckBox(QStringLiteral("Prüfnummern in der Zeichnung anzeigen"));
  numbers->setChecked(sheet.inspection);
  // Connected after setChecked, so that showing the initial state does not record a change.
  connect(numbers, &QCheckBox::toggled, this, [this](bool on) {
    currentSheet().inspection = on;
    recordChange(on ? QStringLiteral("Prüfnummern einblenden") : QStringLiteral("Prüfnummern ausblenden"));
  });
  column->addWidget(numbers);

  // The rows of the sheet that was current when the dialog opened.
  const std::vector<QVariantList> excel = excelRows(rows);
  const QString excelTitle = QStringLiteral("Prüfplan %1 – %2, Rev. %3")
                                 .arg(value("Benennung"), value("Zeichnungsnummer"), value("Revision"));

  // The dialog connects its secondary buttons to reject. Export and save buttons drop that
  // connection, or the click would close the dialog before the user sees the result.
  const auto keepOpen = [dialog](QPushButton* button) {
    QObject::disconnect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
  };
  connect(keepOpen(dialog->addButton(QStringLiteral("Als Excel …"), false)), &QPushButton::clicked, dialog,
          [this, dialog, excel, excelTitle] {
            exportTableToExcel(dialog, controller_->title() + QStringLiteral("_Pruefplan"),
                               QStringLiteral("Prüfplan"), excelTitle, excel);
          });
  // Shared by the CSV and PDF buttons, which hold copies of it. The outcome replaces the summary
  // in the hint label.
  const auto save = [this, dialog, hint](const QString& suffix, const QString& filter) {
    const QString proposal =
        QDir(platform::lastDir()).filePath(controller_->title() + QStringLiteral("_Pruefplan.") + suffix);
    QString path = platform::saveFileName(dialog, QStringLiteral("Prüfplan speichern"), proposal, filter);
    // An empty path means the user cancelled.
    if (path.isEmpty()) return;
    // A typed suffix decides the format; a name without one takes the button's.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
    platform::rememberDir(path);
    hint->setText(writeInspectionPlan(path) ? QStringLiteral("Gespeichert: ") + QFileInfo(path).fileName()
                                            : QStringLiteral("Die Datei konnte nicht geschrieben werden."));
  };
  connect(keepOpen(dialog->addButton(QStringLiteral("CSV speichern …"), false)), &QPushButton::clicked,
          dialog, [save] { save(QStringLiteral("csv"), QStringLiteral("CSV (*.csv)")); });
  connect(keepOpen(dialog->addButton(QStringLiteral("PDF speichern …"), false)), &QPushButton::clicked,
          dialog, [save] { save(QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)")); });
  connect(dialog->addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, dialog,
          &QDialog::accept);
  dialog->resize(940, 560);
  dialog->exec();
}

}  // namespace tvk::app
