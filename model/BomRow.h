// One row of a document's parts list.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tvk::model {

struct BomRow {
  int position = 0;  // from 1
  QString name;
  QString file;
  QString material;
  int quantity = 0;
  std::vector<int> bodyIds;  // in the document's final model state
  // Why components of the row brought no geometry into the model (their
  // German load errors); their material is then "unbekannt".
  QStringList leftOut;
};

}  // namespace tvk::model
