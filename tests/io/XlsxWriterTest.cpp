// The XLSX writer: package structure, sheet XML, cell kinds, widths and names.
#include "io/XlsxWriter.h"
#include "tests/io/OoxmlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using tvk::io::XlsxSheet;

QString sheetXml(const XlsxSheet& sheet, int n = 1) {
  return tvk::test::openPackage(tvk::io::writeXlsx({sheet}))
      .xml(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
}

XlsxSheet titledTable() {
  XlsxSheet sheet;
  sheet.name = QStringLiteral("Stückliste");
  sheet.title = QStringLiteral("Stückliste Getriebe & Welle");
  sheet.rows.push_back({5, QStringLiteral("Benennung"), QStringLiteral("Menge")});
  for (int i = 0; i < 10; ++i)
    sheet.rows.push_back({i == 0 ? 5 : i + 1, QStringLiteral("Teil %1").arg(i), 2.5 * i});
  return sheet;
}

TEST(XlsxWriter, PackageAndTitledTable) {
  XlsxSheet second;
  second.rows.push_back({QStringLiteral("nur Kopf")});
  const tvk::test::OoxmlPackageView pkg = tvk::test::openPackage(tvk::io::writeXlsx({titledTable(), second}));
  tvk::test::expectConsistentPackage(pkg);
  EXPECT_EQ(pkg.order, QStringList({"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                    "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                    "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
  EXPECT_TRUE(pkg.xml("xl/styles.xml")
                  .contains(QStringLiteral("<numFmt numFmtId=\"164\" formatCode=\"#,##0.###\"/>")));
  EXPECT_TRUE(pkg.xml("xl/_rels/workbook.xml.rels").contains(QStringLiteral("Id=\"rId3\"")))
      << "styles come after the sheets";
  EXPECT_TRUE(pkg.xml("docProps/core.xml").contains(QStringLiteral("<dc:creator>Tarvik</dc:creator>")));
  EXPECT_TRUE(pkg.xml("xl/workbook.xml")
                  .contains(QString::fromUtf8("<sheet name=\"Stückliste\" sheetId=\"1\" r:id=\"rId1\"/>"
                                              "<sheet name=\"Tabelle2\" sheetId=\"2\" r:id=\"rId2\"/>")));

  const QString sheet = pkg.xml("xl/worksheets/sheet1.xml");
  tvk::test::expectContainsAll(
      sheet, {
                 "<pane ySplit=\"3\" topLeftCell=\"A4\" activePane=\"bottomLeft\" state=\"frozen\"/>",
                 "<autoFilter ref=\"A3:C13\"/>",
                 "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"3\"><is><t>Stückliste Getriebe &amp; "
                 "Welle</t></is></c></row>",
                 "<c r=\"A3\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">5</t></is></c>",
                 "<c r=\"A4\" s=\"2\"><v>5</v></c>",
                 "<c r=\"C5\" s=\"2\"><v>2.5</v></c>",
                 "<c r=\"B13\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Teil 9</t></is></c>",
                 "<pageMargins left=\"0.6\" right=\"0.6\" top=\"0.7\" bottom=\"0.7\" header=\"0.3\" "
                 "footer=\"0.3\"/>"
                 "<pageSetup orientation=\"landscape\" paperSize=\"9\"/></worksheet>",
             });
  EXPECT_FALSE(sheet.contains(QStringLiteral("r=\"14\"")));
  EXPECT_TRUE(
      pkg.xml("xl/worksheets/sheet2.xml")
          .contains(QStringLiteral("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\"")));
}

TEST(XlsxWriter, CellKinds) {
  XlsxSheet sheet;
  sheet.rows.push_back({QStringLiteral("a")});
  sheet.rows.push_back({0.1, 1e20, qlonglong(1) << 40, -7, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 3u, 1.5f, QString(),
                        QString(QStringLiteral("x\vy") + QChar(0) + QStringLiteral("z\tw")),
                        QStringLiteral("a<b>\"c\"'d'")});
  sheet.rows.push_back({QString(), QString()});
  const QString xml = sheetXml(sheet);
  EXPECT_TRUE(xml.contains(QStringLiteral("<row r=\"3\"/>"))) << "a row without cells is an empty element";
  tvk::test::expectContainsAll(
      xml, {
               "<c r=\"A2\" s=\"2\"><v>0.1</v></c>",
               "<c r=\"B2\" s=\"2\"><v>1e+20</v></c>",
               "<c r=\"C2\" s=\"2\"><v>1099511627776</v></c>",
               "<c r=\"D2\" s=\"2\"><v>-7</v></c>",
               "<c r=\"E2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">nan</t></is></c>",
               "<c r=\"F2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">inf</t></is></c>",
               "<c r=\"G2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">3</t></is></c>",
               "<c r=\"H2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">1.5</t></is></c>",
               "</c><c r=\"J2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">xyz\tw</t></is></c>",
               "<c r=\"K2\" t=\"inlineStr\"><is><t "
               "xml:space=\"preserve\">a&lt;b&gt;&quot;c&quot;'d'</t></is></c>",
           });
  EXPECT_FALSE(xml.contains(QStringLiteral("r=\"I2\""))) << "an empty text leaves a gap";
}

// Names taken from imported files may hold any character; the two that XML
// forbids outside the control range (U+FFFE, U+FFFF) must not reach the parts,
// or Excel refuses the whole file. Characters beyond U+FFFF stay.
TEST(XlsxWriter, CharactersXmlForbidsAreLeftOut) {
  const QString odd = QStringLiteral("a") + QChar(0xFFFF) + QStringLiteral("b") + QChar(0xFFFE) +
                      QStringLiteral("c\U0001F600") + QChar(0xFFFD);
  XlsxSheet sheet;
  sheet.name = odd;
  sheet.title = odd;
  sheet.rows.push_back({odd});
  sheet.rows.push_back({odd});
  const tvk::test::OoxmlPackageView pkg = tvk::test::openPackage(tvk::io::writeXlsx({sheet}));
  const QString clean = QStringLiteral("abc\U0001F600") + QChar(0xFFFD);
  EXPECT_TRUE(pkg.xml(QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"") + clean));
  EXPECT_EQ(pkg.xml(QStringLiteral("xl/worksheets/sheet1.xml")).count(clean), 3);
}

TEST(XlsxWriter, ColumnsAndLetters) {
  XlsxSheet sheet;
  QVariantList header;
  for (int i = 1; i <= 28; ++i) header.append(i == 3 ? QString() : QStringLiteral("S%1").arg(i));
  header[1] = QString(100, QLatin1Char('m'));
  sheet.rows.push_back(header);
  sheet.rows.push_back({QStringLiteral("zwölf Zeichen")});
  sheet.columnWidths = {-1, 0, 0, 33.24};
  const QString xml = sheetXml(sheet);
  tvk::test::expectContainsAll(
      xml, {
               "<col min=\"1\" max=\"1\" width=\"16.3\" customWidth=\"1\"/>",  // 13 × 1.1 + 2
               "<col min=\"2\" max=\"2\" width=\"60.0\" customWidth=\"1\"/>",  // 100 characters
               "<col min=\"3\" max=\"3\" width=\"6.0\" customWidth=\"1\"/>",   // empty
               "<col min=\"4\" max=\"4\" width=\"33.2\" customWidth=\"1\"/>",  // given
               "<col min=\"28\" max=\"28\" width=\"6.0\" customWidth=\"1\"/></cols>",
               "<c r=\"Z1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">S26</t>",
               "<c r=\"AA1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">S27</t>",
               "<c r=\"AB1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">S28</t>",
               "<autoFilter ref=\"A1:AB2\"/>",
           });

  const QString empty = sheetXml(XlsxSheet{QStringLiteral("leer"), {}, {}, {}});
  EXPECT_TRUE(empty.contains(QStringLiteral("<sheetData/>")));
  EXPECT_FALSE(empty.contains(QStringLiteral("<cols")));
  EXPECT_FALSE(empty.contains(QStringLiteral("<row")));
  EXPECT_FALSE(empty.contains(QStringLiteral("autoFilter")));
}

TEST(XlsxWriter, SheetNames) {
  const QString forty = QStringLiteral("0123456789").repeated(4);
  const QString emoji = QString::fromUtf8("😀");
  struct Case {
    QStringList given;
    QStringList written;
  };
  const std::vector<Case> cases = {
      {{QString::fromUtf8("Prüf:plan/1")}, {QString::fromUtf8("Prüf_plan_1")}},
      {{QStringLiteral("[a]*b?c\\d")}, {QStringLiteral("_a__b_c_d")}},
      {{forty}, {forty.left(31)}},
      {{QStringLiteral("Kosten"), QString()}, {QStringLiteral("Kosten"), QStringLiteral("Tabelle2")}},
      // Cut on character boundaries: no half surrogate pair, no lone accent.
      {{QString(30, QLatin1Char('a')) + emoji}, {QString(30, QLatin1Char('a'))}},
      {{QString(30, QLatin1Char('a')) + QString::fromUtf8("e\u0301x")}, {QString(30, QLatin1Char('a'))}},
      // Duplicates, also in another letter case, are numbered.
      {{QStringLiteral("Daten"), QStringLiteral("daten"), QStringLiteral("Daten")},
       {QStringLiteral("Daten"), QStringLiteral("daten (2)"), QStringLiteral("Daten (3)")}},
      {{forty, forty}, {forty.left(31), forty.left(27) + QStringLiteral(" (2)")}},
      {{QStringLiteral("Tabelle2"), QString()}, {QStringLiteral("Tabelle2"), QStringLiteral("Tabelle2 (2)")}},
  };
  for (const Case& c : cases) {
    std::vector<XlsxSheet> sheets;
    for (const QString& name : c.given) sheets.push_back({name, {}, {}, {}});
    EXPECT_EQ(tvk::io::xlsxSheetNames(sheets), c.written) << c.given.join(QLatin1Char('|')).toStdString();
  }
  const QString workbook = tvk::test::openPackage(tvk::io::writeXlsx({{QStringLiteral("A&B"), {}, {}, {}}}))
                               .xml(QStringLiteral("xl/workbook.xml"));
  EXPECT_TRUE(workbook.contains(QStringLiteral("<sheet name=\"A&amp;B\"")));
}

TEST(XlsxWriter, SameInputSameBytesAndAtomicSave) {
  // The creation time has whole seconds; a second pair follows when the first
  // straddled a second boundary.
  QByteArray a = tvk::io::writeXlsx({titledTable()});
  QByteArray b = tvk::io::writeXlsx({titledTable()});
  if (a != b) {
    a = tvk::io::writeXlsx({titledTable()});
    b = tvk::io::writeXlsx({titledTable()});
  }
  EXPECT_EQ(a, b);

  tvk::test::TempDir dir;
  const QString path = dir.file(QStringLiteral("Tabelle.xlsx"));
  ASSERT_TRUE(tvk::io::saveXlsx(path, {titledTable()}));
  tvk::test::expectConsistentPackage(tvk::test::openPackage(tvk::test::readAll(path)));
  const QString blocked = dir.write(QStringLiteral("blockiert/x"), "alt");
  EXPECT_FALSE(tvk::io::saveXlsx(dir.file(QStringLiteral("blockiert/x/neu.xlsx")), {titledTable()}));
  EXPECT_FALSE(tvk::io::saveXlsx(dir.path(), {titledTable()})) << "a folder cannot be replaced";
  EXPECT_EQ(tvk::test::readAll(blocked), "alt");
}

}  // namespace
