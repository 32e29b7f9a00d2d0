#include "io/DocxWriter.h"

#include "io/AtomicFile.h"
#include "io/OoxmlPackage.h"
#include "io/OoxmlParts.h"
#include "io/XmlEscape.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tvk::io {
namespace {

constexpr char kWordNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// A4 width less both 20 mm margins, in twips.
constexpr qint64 kTextWidthTwips = 9638;
constexpr qint64 kEmuPerCm = 360000;
// The largest extent DrawingML allows (ST_PositiveCoordinate).
constexpr qint64 kMaxEmu = 27273042316900ll;

// A w:t element keeping its spaces; the short form when there is no text.
QString textElement(const QString& text) {
  const QString escaped = xmlEscape(text);
  if (escaped.isEmpty()) return QStringLiteral("<w:t xml:space=\"preserve\"/>");
  return QStringLiteral("<w:t xml:space=\"preserve\">") + escaped + QStringLiteral("</w:t>");
}

QString tableXml(const std::vector<QStringList>& rows, qsizetype columns) {
  QString xml = QStringLiteral(
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"Tabellenraster\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
      "<w:tblGrid>");
  const QString gridCol = QStringLiteral("<w:gridCol w:w=\"") + QString::number(kTextWidthTwips / columns) +
                          QStringLiteral("\"/>");
  for (qsizetype i = 0; i < columns; ++i) xml += gridCol;
  xml += QStringLiteral("</w:tblGrid>");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool header = r == 0;
    xml += header ? QStringLiteral("<w:tr><w:trPr><w:tblHeader/></w:trPr>") : QStringLiteral("<w:tr>");
    for (qsizetype c = 0; c < columns; ++c) {
      const QString text = c < rows[r].size() ? rows[r][c] : QString();
      xml += header ? QStringLiteral(
                          "<w:tc><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DCE6F2\"/></w:tcPr>"
                          "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>")
                    : QStringLiteral("<w:tc><w:tcPr/><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:r>");
      xml += textElement(text) + QStringLiteral("</w:r></w:p></w:tc>");
    }
    xml += QStringLiteral("</w:tr>");
  }
  xml += QStringLiteral("</w:tbl>");
  return xml;
}

// Extents in EMU, computed in 64 bits: 1080 px at 16 cm already passes 2^32.
void imageExtent(const DocxBlock& block, qint64& cx, qint64& cy) {
  const double emu = block.widthCm * double(kEmuPerCm);
  cx = std::isfinite(emu) && emu > 0 ? qint64(std::min(emu, double(kMaxEmu))) : 0;
  const qint64 w = std::max(block.pixelWidth, 1);
  const qint64 h = block.pixelHeight;
  if (h <= 0) {
    cy = 0;
  } else if (cx > LLONG_MAX / h) {
    cy = kMaxEmu;
  } else {
    cy = std::min(h * cx / w, kMaxEmu);
  }
}

QString imageXml(int n, qint64 cx, qint64 cy) {
  const QString id = QString::number(n);
  const QString ext = QStringLiteral("cx=\"") + QString::number(cx) + QStringLiteral("\" cy=\"") +
                      QString::number(cy) + QStringLiteral("\"");
  return QStringLiteral(
             "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>"
             "<wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
             "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent ") +
         ext + QStringLiteral("/><wp:docPr id=\"") + id + QStringLiteral("\" name=\"Bild ") + id +
         QStringLiteral(
             "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
             "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
             "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
             "<pic:nvPicPr><pic:cNvPr id=\"") +
         id + QStringLiteral("\" name=\"bild") + id +
         QStringLiteral(".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip xmlns:r=\"") +
         QLatin1String(ooxml::kOfficeRelNs) + QStringLiteral("\" r:embed=\"rIdImg") + id +
         QStringLiteral(
             "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
             "<a:off x=\"0\" y=\"0\"/><a:ext ") +
         ext +
         QStringLiteral(
             "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
             "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>");
}

QString stylesXml() {
  const auto headingStyle = [](const char* id, const char* name, const char* before, const char* after,
                               const char* level, const char* color, const char* size) {
    return QStringLiteral(
               "<w:style w:type=\"paragraph\" w:styleId=\"%1\"><w:name w:val=\"%2\"/>"
               "<w:basedOn w:val=\"Standard\"/><w:pPr><w:keepNext/>"
               "<w:spacing w:before=\"%3\" w:after=\"%4\"/><w:outlineLvl w:val=\"%5\"/></w:pPr>"
               "<w:rPr><w:b/><w:color w:val=\"%6\"/><w:sz w:val=\"%7\"/></w:rPr></w:style>")
        .arg(QLatin1String(id), QLatin1String(name), QLatin1String(before), QLatin1String(after),
             QLatin1String(level), QLatin1String(color), QLatin1String(size));
  };
  QString borders;
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
    borders +=
        QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:color=\"8EA9C1\"/>").arg(QLatin1String(side));
  }
  return ooxml::declaration() + QStringLiteral("<w:styles xmlns:w=\"") + QLatin1String(kWordNs) +
         QStringLiteral(
             "\"><w:docDefaults><w:rPrDefault><w:rPr>"
             "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"22\"/>"
             "<w:lang w:val=\"de-DE\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
             "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
             "</w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Standard\"><w:name w:val=\"Normal\"/>"
             "</w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Titel\"><w:name w:val=\"Title\"/>"
             "<w:basedOn w:val=\"Standard\"/><w:pPr><w:spacing w:after=\"240\"/></w:pPr>"
             "<w:rPr><w:b/><w:color w:val=\"1F3B57\"/><w:sz w:val=\"44\"/></w:rPr></w:style>") +
         headingStyle("berschrift1", "heading 1", "360", "120", "0", "1F3B57", "32") +
         headingStyle("berschrift2", "heading 2", "240", "80", "1", "2E6A99", "26") +
         QStringLiteral(
             "<w:style w:type=\"table\" w:styleId=\"Tabellenraster\"><w:name w:val=\"Table Grid\"/><w:tblPr>"
             "<w:tblBorders>") +
         borders +
         QStringLiteral(
             "</w:tblBorders><w:tblCellMar><w:left w:w=\"80\" w:type=\"dxa\"/><w:right w:w=\"80\" "
             "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style></w:styles>");
}

}  // namespace

QString docxParagraph(const QString& style, const QString& text) {
  QString xml = QStringLiteral("<w:p>");
  if (!style.isEmpty())
    xml += QStringLiteral("<w:pPr><w:pStyle w:val=\"") + xmlEscape(style) + QStringLiteral("\"/></w:pPr>");
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) xml += QStringLiteral("<w:r><w:br/></w:r>");
    xml += QStringLiteral("<w:r>") + textElement(lines[i]) + QStringLiteral("</w:r>");
  }
  xml += QStringLiteral("</w:p>");
  return xml;
}

QByteArray writeDocx(const QString& title, const std::vector<DocxBlock>& blocks) {
  OoxmlPackage package;
  package.addEntry(
      QStringLiteral("[Content_Types].xml"),
      (ooxml::contentTypesStart() +
       QStringLiteral(
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/"
           ">"
           "<Override PartName=\"/word/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>"))
          .toUtf8());
  package.addEntry(QStringLiteral("_rels/.rels"),
                   ooxml::packageRelationships(QStringLiteral("word/document.xml")).toUtf8());
  package.addEntry(QStringLiteral("docProps/core.xml"), ooxml::coreProperties(true, title).toUtf8());
  package.addEntry(QStringLiteral("word/styles.xml"), stylesXml().toUtf8());

  QString body = docxParagraph(QStringLiteral("Titel"), title);
  QString rels = ooxml::declaration() + QStringLiteral("<Relationships xmlns=\"") +
                 QLatin1String(ooxml::kRelationshipsNs) + QStringLiteral("\">") +
                 ooxml::relationship(QStringLiteral("rIdStyles"), QLatin1String(ooxml::kRelTypeStyles),
                                     QStringLiteral("styles.xml"));
  int images = 0;
  for (const DocxBlock& block : blocks) {
    switch (block.kind) {
      case DocxBlock::Heading1:
        body += docxParagraph(QStringLiteral("berschrift1"), block.text);
        break;
      case DocxBlock::Heading2:
        body += docxParagraph(QStringLiteral("berschrift2"), block.text);
        break;
      case DocxBlock::Paragraph:
        body += docxParagraph({}, block.text);
        break;
      case DocxBlock::Table: {
        qsizetype columns = 0;
        for (const QStringList& row : block.rows) columns = std::max(columns, row.size());
        // Rows without any cell make no table (and no grid to divide).
        if (columns == 0) break;
        body += tableXml(block.rows, columns) + docxParagraph({}, {});
        break;
      }
      case DocxBlock::Image: {
        if (block.image.isEmpty() || block.pixelWidth <= 0) break;
        const int n = ++images;
        const QString file = QStringLiteral("bild%1.png").arg(n);
        package.addEntry(QStringLiteral("word/media/") + file, block.image);
        rels += ooxml::relationship(QStringLiteral("rIdImg%1").arg(n),
                                    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/"
                                                   "relationships/image"),
                                    QStringLiteral("media/") + file);
        qint64 cx = 0, cy = 0;
        imageExtent(block, cx, cy);
        body += imageXml(n, cx, cy);
        break;
      }
      case DocxBlock::PageBreak:
        body += QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
        break;
      default:
        break;
    }
  }
  rels += QStringLiteral("</Relationships>");

  const QString document =
      ooxml::declaration() + QStringLiteral("<w:document xmlns:w=\"") + QLatin1String(kWordNs) +
      QStringLiteral("\" xmlns:r=\"") + QLatin1String(ooxml::kOfficeRelNs) + QStringLiteral("\"><w:body>") +
      body +
      QStringLiteral(
          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
          "w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>"
          "</w:body></w:document>");
  package.addEntry(QStringLiteral("word/document.xml"), document.toUtf8());
  package.addEntry(QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8());
  return package.finish();
}

bool saveDocx(const QString& path, const QString& title, const std::vector<DocxBlock>& blocks,
              QString* error) {
  const QByteArray bytes = writeDocx(title, blocks);
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("das Dokument konnte nicht zusammengestellt werden");
    return false;
  }
  return writeFileAtomic(path, bytes, error);
}

}  // namespace tvk::io
