// Documents for the automatic drawing tests: a plate with through holes and
// an assembly of three blocks kept in part files of their own.
#pragma once

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "io/ShapeBlob.h"
#include "model/Component.h"
#include "model/Document.h"

namespace tvk::test {

// A 100 × 60 × 10 plate with holes (x, y, radius) through it along z, as an
// imported body.
inline void addPlate(model::Document& document, const std::vector<std::array<double, 3>>& holes) {
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(100, 60, 10).Shape();
  for (const auto& [x, y, r] : holes)
    plate =
        BRepAlgoAPI_Cut(plate, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp::DZ()), r, 12).Shape())
            .Shape();
  document.addFeature(
      QStringLiteral("import"),
      QJsonObject{{"file", "Platte"}, {"brep", io::shapeToBlob(plate)}, {"names", QJsonArray{"Platte"}}}, -1);
}

// The file of the i-th block (from 0) in the folder.
inline QString blockPath(const QDir& folder, int i) {
  return folder.filePath(QStringLiteral("block%1.tvpart").arg(i + 1));
}

// Three 20 × 20 blocks 10, 15 and 20 mm high, saved into the folder and
// placed 60 mm apart along x as components of the document.
inline void addThreeBlocks(model::Document& assembly, const QDir& folder) {
  for (int i = 0; i < 3; ++i) {
    model::Document block;
    block.addFeature(
        QStringLiteral("box"),
        QJsonObject{
            {"length", "20 mm"}, {"width", "20 mm"}, {"height", QStringLiteral("%1 mm").arg(10 + 5 * i)}},
        -1);
    EXPECT_TRUE(block.saveDocument(blockPath(folder, i)));
    model::Component c;
    c.id = 10 + i;
    c.name = QStringLiteral("Block %1").arg(i + 1);
    c.path = blockPath(folder, i);
    c.m[3] = 60.0 * i;
    assembly.components.push_back(c);
  }
}

}  // namespace tvk::test
