#include "app/simulation/StudyReport.h"

#include "io/AtomicFile.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

namespace tvk::app {

namespace {

constexpr int kDpi = 150;
// Where the picture no longer fits on a page (device units).
constexpr int kPageFoot = 120;

QFont reportFont(int points, int weight) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(points);
  font.setWeight(QFont::Weight(weight));
  return font;
}

// Paints word-wrapped blocks down the page.
class Blocks {
 public:
  Blocks(QPainter& painter, QPdfWriter& writer)
      : painter_(painter), writer_(writer), W(writer.width()), H(writer.height()) {}

  // A block that ends below the page bottom starts a new page when it would
  // fit on one; a taller one is cut there as it stands.
  void text(int gap, const QFont& font, const QString& text, bool keepOnPage = false) {
    y += gap;
    painter_.setFont(font);
    const int h = height(text);
    if (keepOnPage && y + h > H && y > 0) newPage();
    painter_.drawText(QRect(0, y, W, h), Qt::TextWordWrap, text);
    y += h - 1;
  }

  void image(int gap, const QImage& picture) {
    y += gap;
    if (picture.isNull() || picture.width() <= 0) return;
    const QImage scaled = picture.scaledToWidth(W, Qt::SmoothTransformation);
    if (y + scaled.height() > H - kPageFoot) newPage();
    painter_.drawImage(QPoint(0, y), scaled);
    y += 16 + scaled.height();
  }

  bool ok = true;

 private:
  int height(const QString& text) const {
    return painter_.boundingRect(QRect(0, y, W, 2000), Qt::TextWordWrap, text).height();
  }
  void newPage() {
    if (!writer_.newPage()) ok = false;
    y = 0;
  }

  QPainter& painter_;
  QPdfWriter& writer_;
  const int W;
  const int H;
  int y = 0;
};

}  // namespace

QString studyReportFileName(const QString& documentTitle, const QString& studyName) {
  return documentTitle + QLatin1Char('_') + QString(studyName).replace(QLatin1Char(' '), QLatin1Char('_')) +
         QStringLiteral(".pdf");
}

QString flattenedSummary(const QString& html) {
  static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString text = html;
  text.replace(tag, QStringLiteral(" "));
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  return text.replace(blanks, QStringLiteral(" ")).trimmed();
}

QImage studyReportPicture(QImage frame, QWidget* legend) {
  if (frame.isNull() || !legend) return frame;
  const QPixmap key = legend->grab();
  frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&frame);
  painter.drawPixmap(frame.width() - key.width() - 16, frame.height() - key.height() - 16, key);
  return frame;
}

bool writeStudyReport(const QString& path, const StudyReport& report) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  bool ok = false;
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(kDpi);
    writer.setTitle(QStringLiteral("Simulationsbericht"));
    writer.setCreator(QStringLiteral("Tarvik"));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const QFont heading = reportFont(16, 700);
    const QFont section = reportFont(11, 700);
    const QFont bodyFont = reportFont(9, 400);
    Blocks page(painter, writer);
    page.text(0, heading, QStringLiteral("Simulationsbericht – ") + report.studyName);
    page.text(5, bodyFont,
              QStringLiteral("%1 · %2 · erstellt mit Tarvik")
                  .arg(report.documentTitle, report.date.toString(QStringLiteral("dd.MM.yyyy"))));
    page.text(19, section, QStringLiteral("Modell und Werkstoff"));
    page.text(9, bodyFont,
              QStringLiteral("Körper: %1\n%2\nNetz: %3 Knoten, %4 quadratische Tetraeder (C3D10)")
                  .arg(report.bodyName, report.materialText)
                  .arg(report.nodes)
                  .arg(report.elements));
    page.text(15, section, QStringLiteral("Lagerung und Lasten"));
    QStringList lines;
    for (const QString& load : report.loads) lines << QStringLiteral("• ") + load;
    page.text(9, bodyFont, lines.isEmpty() ? QStringLiteral("–") : lines.join(QLatin1Char('\n')));
    page.text(15, section, QStringLiteral("Ergebnisse"));
    page.text(9, bodyFont, flattenedSummary(report.summaryHtml));
    page.image(13, report.picture);
    page.text(0, bodyFont,
              QStringLiteral(
                  "Annahmen: linear-elastisches Werkstoffverhalten, kleine Verformungen, keine Kontakte; "
                  "Werkstoffkennwerte sind Richtwerte (Raumtemperatur). Die Ergebnisse ersetzen keinen "
                  "Festigkeitsnachweis nach Norm; Spannungsspitzen an scharfen Kanten und Einspannungen "
                  "sind netzabhängig."),
              true);
    ok = painter.end() && page.ok;
  }
  return ok && io::writeFileAtomic(path, buffer.data());
}

}  // namespace tvk::app
