// German number texts turned into numbers, and the workbook of the table export.
#include "app/files/ExcelExport.h"
#include "io/TableExport.h"
#include "tests/io/OoxmlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseCellValue, GermanNumbers) {
  const QString minus = QString(QChar(0x2212));
  const QString narrow = QString(QChar(0x202F));
  const QString noBreak = QString(QChar(0x00A0));
  struct Case {
    QString text;
    std::optional<double> number;  // none: the text comes back unchanged
  };
  const std::vector<Case> cases = {
      {QStringLiteral("1.234,5"), 1234.5},
      {QStringLiteral("1234,5"), 1234.5},
      {QStringLiteral("12.345.678"), 12345678},
      {minus + QStringLiteral("3,25"), -3.25},
      {QStringLiteral("-3,25"), -3.25},
      {QStringLiteral("+7"), 7},
      {QStringLiteral("1 234,5"), 1234.5},
      {QStringLiteral("1") + narrow + QStringLiteral("234,5"), 1234.5},
      {QStringLiteral(" 42 "), 42},
      {QStringLiteral("0,001"), 0.001},
      {QStringLiteral("1") + noBreak + QStringLiteral("234,5"), std::nullopt},
      {QStringLiteral("1.5"), std::nullopt},
      {QStringLiteral("1.2345"), std::nullopt},
      {QStringLiteral("1,2,3"), std::nullopt},
      {QStringLiteral(",5"), std::nullopt},
      {QStringLiteral("12 mm"), std::nullopt},
      {QStringLiteral("5 %"), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral(" Welle "), std::nullopt},
      {QStringLiteral("1234.567"), std::nullopt},
      {QStringLiteral("12\n"), 12},
      {QString::fromUtf8("١٢٣"), std::nullopt},        // digits other than ASCII
      {QString(400, QLatin1Char('9')), std::nullopt},  // beyond double
  };
  for (const Case& c : cases) {
    const QVariant v = tvk::io::parseCellValue(c.text);
    if (c.number) {
      EXPECT_EQ(v.typeId(), QMetaType::Double) << c.text.toStdString();
      EXPECT_DOUBLE_EQ(v.toDouble(), *c.number) << c.text.toStdString();
    } else {
      EXPECT_EQ(v.typeId(), QMetaType::QString) << c.text.toStdString();
      EXPECT_EQ(v.toString(), c.text);
    }
  }
}

// The way the list dialogs use it: display texts parsed, then one titled sheet.
TEST(TableExport, WorkbookFromParsedTexts) {
  const QStringList texts = {QStringLiteral("1"), QStringLiteral("Welle"), QStringLiteral("1.250,75"),
                             QStringLiteral("2,50 kg")};
  QVariantList row;
  for (const QString& t : texts) row.append(tvk::app::parseCellValue(t));
  tvk::app::ExcelSheet sheet{
      QStringLiteral("Kosten"),
      QStringLiteral("Kosten & CO₂ Welle"),
      {{QStringLiteral("Pos."), QStringLiteral("Name"), QStringLiteral("Preis"), QStringLiteral("Masse")},
       row}};
  tvk::test::TempDir dir;
  const QString path = dir.file(QStringLiteral("Welle_Kosten.xlsx"));
  ASSERT_TRUE(tvk::io::saveExcelSheets(path, {sheet}));
  const tvk::test::OoxmlPackageView pkg = tvk::test::openPackage(tvk::test::readAll(path));
  const QString xml = pkg.xml(QStringLiteral("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"A4\" s=\"2\"><v>1</v></c>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"C4\" s=\"2\"><v>1250.75</v></c>")));
  EXPECT_TRUE(
      xml.contains(QStringLiteral("<c r=\"D4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">2,50 kg</t>")));
  EXPECT_TRUE(xml.contains(QString::fromUtf8("<t>Kosten &amp; CO₂ Welle</t>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<autoFilter ref=\"A3:D4\"/>")));
  EXPECT_FALSE(tvk::io::saveExcelSheets(dir.file(QStringLiteral("fehlt/x.xlsx")), {sheet}));
}

}  // namespace
