// The parameters of the feature that keeps imported bodies inside the
// document, so that the foreign file is not needed again.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tvk::io {
struct ImportedBody;
}

namespace tvk::app {

// "file" (the name without folder), "brep" (all shapes as one compound blob),
// "names" and "colors" (per body in order; [r, g, b], or [] for a body without
// colour) and "split" (true: one body per part of the compound).
QJsonObject importFeatureParams(const QList<io::ImportedBody>& bodies, const QString& fileName);

}  // namespace tvk::app
