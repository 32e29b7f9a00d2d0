// Checks the layering the README's layer tables describe against what the
// sources actually include.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tvk::test {

// Folders of the README's layer tables, lowest first, as written there:
// "sketch/", "io/", … and "app/platform/", … for the folders inside a
// library. Rows are table rows whose first cell is a folder in backticks.
QStringList readLayerOrder(const QString& readmePath);

struct LayerViolation {
  QString file;  // relative to the root, '/'-separated
  int line = 0;  // 1-based
  QString include;
  QString reason;
  // Set for a member defined above its class: "Class::member".
  QString member;

  QString text() const;
};

// Every quoted include of the sources below the root's listed folders that
// reaches a folder listed after the including file's folder, reaches test
// code, or comes from or reaches a folder inside a library that the order
// does not list.
std::vector<LayerViolation> layerViolations(const QString& root, const QStringList& order);

// Every member defined (in a .cpp of the listed folders) in a folder above
// every folder whose headers declare its class: a lower folder calling such a
// member would depend on a higher one that its includes do not show.
std::vector<LayerViolation> definitionViolations(const QString& root, const QStringList& order);

// Every quoted include below root/tests that names its file otherwise than
// "tests/…" or by the path of a product file, so that a test helper never
// passes for product code.
std::vector<LayerViolation> testIncludeViolations(const QString& root);

}  // namespace tvk::test
