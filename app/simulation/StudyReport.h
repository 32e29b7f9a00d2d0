// The study report: a short A4 PDF of the result the simulation panel shows,
// its texts taken as the panel shows them, with a picture of the 3D view and
// its colour legend.
#pragma once

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace tvk::app {

struct StudyReport {
  QString studyName;
  QString documentTitle;
  QDate date;
  QString bodyName;
  QString materialText;
  std::size_t nodes = 0;
  std::size_t elements = 0;
  QStringList loads;  // the rows of the panel's list of supports and loads
  QString summaryHtml;
  QImage picture;
};

// Document title, study name with blanks as "_", ".pdf".
QString studyReportFileName(const QString& documentTitle, const QString& studyName);
// The summary's rich text as one line of words and numbers.
QString flattenedSummary(const QString& html);
// The frame with the legend drawn 16 px in from its bottom right corner.
QImage studyReportPicture(QImage frame, QWidget* legend);
// Written atomically; false when the file could not be written.
bool writeStudyReport(const QString& path, const StudyReport& report);

}  // namespace tvk::app
