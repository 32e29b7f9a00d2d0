// The cut list of the open part: bars of frames, pipes, fillet welds and
// cabinet boards as four shop-floor tables of display texts, read from the
// info the builders stored on each body (nothing is measured here).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tvk::model {
class Document;
}

namespace tvk::app {

class DocumentController;

struct CutListSection {
  QString title;                  // "Profile", "Rohre", "Schweißnähte", "Platten"
  QStringList columns;            // fixed per section
  std::vector<QStringList> rows;  // display texts in column order
  QString summary;                // the section's totals
};

// Always the four sections in that order, also without rows.
std::vector<CutListSection> computeCutList(const model::Document& document);

// The sections with rows as ";"-separated text: title, headings, rows and
// summary, then a blank line; texts as shown, unquoted. Empty without rows.
QString cutListCsv(const DocumentController& controller);

}  // namespace tvk::app
