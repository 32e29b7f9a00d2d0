// What poppler's command-line tools read from a PDF: the outside check of the
// program's PDF writers.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tvk::test {

// What the poppler tool prints for the arguments; a failed run fails the test.
inline QString poppler(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// One field of pdfinfo's report ("Pages", "Creator", "Title", "Page size").
inline QString pdfInfo(const QString& path, const QString& field) {
  const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(field)),
                                QRegularExpression::MultilineOption);
  return line.match(poppler(QStringLiteral("pdfinfo"), {path})).captured(1).trimmed();
}

// The text of one page (from 1); with layout, lines as the page shows them,
// else each text run on its own line.
inline QString pdfPageText(const QString& path, int page, bool layout = true) {
  QStringList arguments{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                        QString::number(page)};
  if (layout) arguments << QStringLiteral("-layout");
  arguments << path << QStringLiteral("-");
  return poppler(QStringLiteral("pdftotext"), arguments);
}

}  // namespace tvk::test
