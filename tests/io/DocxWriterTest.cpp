// The DOCX writer: package structure, paragraphs, tables, images and styles.
#include "io/DocxWriter.h"
#include "tests/io/OoxmlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using tvk::io::DocxBlock;

const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray("kein echtes Bild");

DocxBlock block(int kind, const QString& text = {}) {
  DocxBlock b;
  b.kind = kind;
  b.text = text;
  return b;
}

DocxBlock image(const QByteArray& png, int w, int h, double cm) {
  DocxBlock b = block(DocxBlock::Image);
  b.image = png;
  b.pixelWidth = w;
  b.pixelHeight = h;
  b.widthCm = cm;
  return b;
}

DocxBlock table(const std::vector<QStringList>& rows) {
  DocxBlock b = block(DocxBlock::Table);
  b.rows = rows;
  return b;
}

QString documentXml(const std::vector<DocxBlock>& blocks, const QString& title = QStringLiteral("T")) {
  return tvk::test::openPackage(tvk::io::writeDocx(title, blocks)).xml(QStringLiteral("word/document.xml"));
}

int count(const QString& text, const QString& what) {
  return int(text.count(what));
}

TEST(DocxWriter, PackageStylesAndPage) {
  const std::vector<DocxBlock> blocks = {
      block(DocxBlock::Heading1, QStringLiteral("Stückliste")),
      image({}, 800, 600, 16),  // no bytes: left out, does not take a number
      image(kPng, 800, 600, 16),
      image(kPng, 1920, 1080, 16),
      block(DocxBlock::PageBreak),
      block(DocxBlock::Heading2, QStringLiteral("Schritt 1")),
      block(6, QStringLiteral("SPUR6")),
      block(-1, QStringLiteral("SPUR-1")),
  };
  const tvk::test::OoxmlPackageView pkg =
      tvk::test::openPackage(tvk::io::writeDocx(QStringLiteral("Montage & Prüfung"), blocks));
  tvk::test::expectConsistentPackage(pkg);
  EXPECT_EQ(pkg.order, QStringList({"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                    "word/styles.xml", "word/media/bild1.png", "word/media/bild2.png",
                                    "word/document.xml", "word/_rels/document.xml.rels"}));
  EXPECT_EQ(pkg.parts.value(QStringLiteral("word/media/bild1.png")), kPng);
  EXPECT_TRUE(
      pkg.xml("docProps/core.xml").contains(QString::fromUtf8("<dc:title>Montage &amp; Prüfung</dc:title>")));

  const QString rels = pkg.xml("word/_rels/document.xml.rels");
  EXPECT_LT(rels.indexOf(QStringLiteral("Id=\"rIdStyles\"")), rels.indexOf(QStringLiteral("Id=\"rIdImg1\"")));
  EXPECT_TRUE(
      rels.contains(QStringLiteral("Id=\"rIdImg1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                   "2006/relationships/image\" Target=\"media/bild1.png\"")));

  const QString doc = pkg.xml("word/document.xml");
  tvk::test::expectContainsAll(
      doc,
      {
          "<w:p><w:pPr><w:pStyle w:val=\"Titel\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Montage &amp; "
          "Prüfung</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"berschrift1\"/></w:pPr>",
          "<wp:extent cx=\"5760000\" cy=\"4320000\"/><wp:docPr id=\"1\" name=\"Bild 1\"/>",
          "<a:blip xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "r:embed=\"rIdImg1\"/>",
          "<a:ext cx=\"5760000\" cy=\"4320000\"/>",
          // 1080 × 5 760 000 does not fit 32 bits.
          "<wp:extent cx=\"5760000\" cy=\"3240000\"/><wp:docPr id=\"2\" name=\"Bild 2\"/>",
          "<pic:cNvPr id=\"2\" name=\"bild2.png\"/>",
          "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"berschrift2\"/>",
          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
          "w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>",
      });
  EXPECT_FALSE(doc.contains(QStringLiteral("SPUR"))) << "unknown kinds leave no trace";

  const QString styles = pkg.xml("word/styles.xml");
  tvk::test::expectContainsAll(
      styles,
      {
          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Standard\"><w:name w:val=\"Normal\"/>",
          "<w:style w:type=\"paragraph\" w:styleId=\"berschrift1\"><w:name w:val=\"heading 1\"/>"
          "<w:basedOn w:val=\"Standard\"/><w:pPr><w:keepNext/><w:spacing w:before=\"360\" w:after=\"120\"/>"
          "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:color w:val=\"1F3B57\"/><w:sz w:val=\"32\"/>",
          "<w:style w:type=\"paragraph\" w:styleId=\"berschrift2\"><w:name w:val=\"heading 2\"/>",
          "<w:style w:type=\"table\" w:styleId=\"Tabellenraster\"><w:name w:val=\"Table Grid\"/>",
          "<w:insideV w:val=\"single\" w:sz=\"4\" w:color=\"8EA9C1\"/>",
          "<w:lang w:val=\"de-DE\"/>",
      });
}

TEST(DocxWriter, Paragraphs) {
  struct Case {
    QString text;
    const char* runs;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("eins\nzwei"),
       "<w:r><w:t xml:space=\"preserve\">eins</w:t></w:r><w:r><w:br/></w:r>"
       "<w:r><w:t xml:space=\"preserve\">zwei</w:t></w:r>"},
      {QStringLiteral("Ende\n"),
       "<w:r><w:t xml:space=\"preserve\">Ende</w:t></w:r><w:r><w:br/></w:r><w:r><w:t "
       "xml:space=\"preserve\"/></w:r>"},
      {QString(), "<w:r><w:t xml:space=\"preserve\"/></w:r>"},
      {QStringLiteral(" <a> & \"b\" "),
       "<w:r><w:t xml:space=\"preserve\"> &lt;a&gt; &amp; &quot;b&quot; </w:t></w:r>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tvk::io::docxParagraph({}, c.text),
              QStringLiteral("<w:p>") + QString::fromUtf8(c.runs) + QStringLiteral("</w:p>"))
        << c.text.toStdString();
  }
  EXPECT_TRUE(tvk::io::docxParagraph(QStringLiteral("Titel"), QStringLiteral("x"))
                  .startsWith(QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Titel\"/></w:pPr><w:r>")));
}

TEST(DocxWriter, Tables) {
  const QStringList seven = {"1", "2", "3", "4", "5", "6", "7"};
  const QString doc = documentXml({
      table({seven}), table({{"Pos.", "Menge", "Benennung"}, {"1", "2"}}), table({}),
      table({{}, {}}),  // rows without cells
  });
  EXPECT_EQ(count(doc, QStringLiteral("<w:gridCol w:w=\"1376\"/>")), 7);
  EXPECT_EQ(count(doc, QStringLiteral("<w:gridCol w:w=\"3212\"/>")), 3);
  EXPECT_EQ(count(doc, QStringLiteral("<w:tbl>")), 2);
  EXPECT_EQ(count(doc, QStringLiteral("<w:tc>")), 7 + 3 + 3) << "short rows are filled up";
  EXPECT_EQ(count(doc, QStringLiteral("<w:trPr><w:tblHeader/></w:trPr>")), 2);
  EXPECT_TRUE(doc.contains(QStringLiteral(
      "<w:tc><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DCE6F2\"/></w:tcPr><w:p><w:pPr>"
      "<w:spacing w:after=\"0\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Pos.</w:t>")));
  EXPECT_TRUE(doc.contains(QStringLiteral(
      "<w:t xml:space=\"preserve\">2</w:t></w:r></w:p></w:tc><w:tc><w:tcPr/><w:p><w:pPr><w:spacing "
      "w:after=\"0\"/>"
      "</w:pPr><w:r><w:t xml:space=\"preserve\"/></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t xml:space=\"preserve\"/></w:r></w:p>")));
  EXPECT_TRUE(
      doc.contains(QStringLiteral("<w:tblPr><w:tblStyle w:val=\"Tabellenraster\"/>"
                                  "<w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>")));
}

TEST(DocxWriter, ImageExtentsStayInRange) {
  struct Case {
    int w, h;
    double cm;
    const char* extent;
  };
  const std::vector<Case> cases = {
      {800, 600, 16, "cx=\"5760000\" cy=\"4320000\""},
      {1, 1000, 1, "cx=\"360000\" cy=\"360000000\""},
      {100, 50, -3, "cx=\"0\" cy=\"0\""},
      {100, 0, 5, "cx=\"1800000\" cy=\"0\""},
      {1, 2000000000, 1e9, "cx=\"27273042316900\" cy=\"27273042316900\""},
  };
  for (const Case& c : cases) {
    const QString doc = documentXml({image(kPng, c.w, c.h, c.cm)});
    EXPECT_TRUE(doc.contains(QStringLiteral("<wp:extent ") + QLatin1String(c.extent) + QStringLiteral("/>")))
        << c.extent;
  }
  EXPECT_FALSE(documentXml({image(kPng, 0, 600, 16)}).contains(QStringLiteral("w:drawing")));
}

TEST(DocxWriter, SaveIsAtomic) {
  tvk::test::TempDir dir;
  const QString path = dir.file(QStringLiteral("Anleitung.docx"));
  ASSERT_TRUE(tvk::io::saveDocx(path, QStringLiteral("Anleitung"),
                                {block(DocxBlock::Paragraph, QStringLiteral("x"))}));
  tvk::test::expectConsistentPackage(tvk::test::openPackage(tvk::test::readAll(path)));
  EXPECT_FALSE(tvk::io::saveDocx(dir.file(QStringLiteral("fehlt/a.docx")), QStringLiteral("A"), {}));
}

}  // namespace
