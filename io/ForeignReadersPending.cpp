// Stand-ins for the closed-format readers until they are written: each answers
// through the normal result that the format cannot be read yet.
#include "io/ForeignReaders.h"

#include <QFileInfo>

namespace tvk::io {

ImportResult readSolidEdge(const QString& path, const ProgressCallback&) {
  ImportResult result;
  const QString suffix = QFileInfo(path).suffix().toLower();
  result.format = suffix == QLatin1String("psm")   ? QStringLiteral("Solid Edge Blechteil")
                  : suffix == QLatin1String("asm") ? QStringLiteral("Solid Edge Baugruppe")
                                                   : QStringLiteral("Solid Edge Bauteil");
  result.error = QStringLiteral("Solid-Edge-Dateien können noch nicht gelesen werden");
  return result;
}

}  // namespace tvk::io
