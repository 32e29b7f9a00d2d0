// The structure of a Solid Edge assembly: which files it places, under which
// occurrence name and where.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace tvk::io {

struct SolidEdgeOccurrence {
  QString path;        // the component file in the assembly's own folder
  QString storedPath;  // as the assembly stores it, usually a path on the author's machine
  QString name;        // file name, colon and instance number, e.g. Bolt.par:2
  // 3 × 4 in row order, translation in millimetres: the argument order of gp_Trsf::SetValues.
  std::array<double, 12> placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};

// The occurrences in the order of the assembly's link list; an empty list is
// the failure, with the reason in *error when given.
std::vector<SolidEdgeOccurrence> readSolidEdgeAssembly(const QString& path, QString* error);

// The occurrences an "Attachments" stream lists, with their files in folder;
// at most 10 000.
std::vector<SolidEdgeOccurrence> scanAttachments(const QByteArray& attachments, const QString& folder);

}  // namespace tvk::io
