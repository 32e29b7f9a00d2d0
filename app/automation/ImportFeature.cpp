#include "app/automation/ImportFeature.h"

#include "io/ImportResult.h"
#include "io/ShapeBlob.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QJsonArray>

namespace tvk::app {

QJsonObject importFeatureParams(const QList<io::ImportedBody>& bodies, const QString& fileName) {
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  QJsonArray names;
  QJsonArray colors;
  for (const io::ImportedBody& body : bodies) {
    builder.Add(compound, body.shape);
    names.append(body.name);
    colors.append(body.hasColor ? QJsonArray{body.r, body.g, body.b} : QJsonArray{});
  }
  return QJsonObject{{QStringLiteral("file"), fileName},
                     {QStringLiteral("brep"), io::shapeToBlob(compound)},
                     {QStringLiteral("names"), names},
                     {QStringLiteral("colors"), colors},
                     {QStringLiteral("split"), true}};
}

}  // namespace tvk::app
