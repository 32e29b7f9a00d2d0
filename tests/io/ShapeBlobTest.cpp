#include "tests/support/TestSupport.h"

#include "io/ProgressBridge.h"
#include "io/ShapeBlob.h"

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using tvk::io::shapeFromBlob;
using tvk::io::shapeToBlob;

namespace {

// Triangle and node counts over all faces; zero when a face has no mesh.
std::pair<int, int> meshCounts(const TopoDS_Shape& shape) {
  int nodes = 0, triangles = 0;
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (mesh.IsNull()) return {0, 0};
    nodes += mesh->NbNodes();
    triangles += mesh->NbTriangles();
  }
  return {nodes, triangles};
}

// A blob in the program's layout around arbitrary inner bytes.
QString blobOf(const QByteArray& inner) {
  return QString::fromLatin1(qCompress(inner, 6).toBase64());
}

QByteArray innerOf(const QString& blob) {
  return qUncompress(QByteArray::fromBase64(blob.toLatin1()));
}

}  // namespace

TEST(ShapeBlob, RoundTripKeepsGeometryTopologyAndTriangulation) {
  const TopoDS_Shape shapes[] = {BRepPrimAPI_MakeBox(10, 20, 30).Shape(),
                                 BRepPrimAPI_MakeCylinder(5, 12).Shape()};
  for (const TopoDS_Shape& shape : shapes) {
    BRepMesh_IncrementalMesh(shape, 0.1);
    const QString blob = shapeToBlob(shape);
    // Base64 text only, so it can live inside JSON.
    EXPECT_FALSE(blob.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9+/=]"))));
    const TopoDS_Shape back = shapeFromBlob(blob);
    ASSERT_FALSE(back.IsNull());
    const auto before = tvk::test::measure(shape);
    const auto after = tvk::test::measure(back);
    EXPECT_NEAR(after.volume, before.volume, 1e-9);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges, before.edges);
    EXPECT_TRUE(after.valid);
    EXPECT_EQ(meshCounts(back), meshCounts(shape));
    EXPECT_GT(meshCounts(back).second, 0);
  }
}

// Blobs come from files and the clipboard: undecodable or oversized text is
// a null shape, and nothing is allocated for what a header merely claims.
TEST(ShapeBlob, UndecodableOrOversizedTextIsNull) {
  const QByteArray inner = innerOf(shapeToBlob(BRepPrimAPI_MakeBox(1, 1, 1).Shape()));
  ASSERT_FALSE(inner.isEmpty());
  const QByteArray packed = qCompress(inner, 6);

  auto withLength = [&](quint32 length) {
    QByteArray bytes = packed;
    qToBigEndian(length, bytes.data());
    return QString::fromLatin1(bytes.toBase64());
  };
  QByteArray bomb(4, '\0');
  qToBigEndian(quint32(0x7fffffff), bomb.data());
  bomb += QByteArray::fromHex("789c030000000001");  // zlib stream of nothing

  const QString cases[] = {
      QString(),
      QStringLiteral("nicht base64"),
      QStringLiteral("AAAA"),
      QString::fromLatin1(QByteArray("\x00\x00\x00\x10 kein zlib", 15).toBase64()),
      QString::fromLatin1(bomb.toBase64()),                            // a claim far beyond any ratio
      withLength(quint32(inner.size()) - 1),                           // inflates past its declared length
      withLength(quint32(inner.size()) + 1),                           // ends short of it
      QString::fromLatin1(packed.left(packed.size() / 2).toBase64()),  // cut off
  };
  for (const QString& text : cases) EXPECT_TRUE(shapeFromBlob(text).IsNull()) << text.left(40).toStdString();
}

// Damaged B-rep content raises the kernel's failure instead of crashing.
TEST(ShapeBlob, DamagedContentFailsWithKernelException) {
  EXPECT_THROW(shapeFromBlob(blobOf("dies ist keine B-rep-Datei")), Standard_Failure);

  const QByteArray inner = innerOf(shapeToBlob(BRepPrimAPI_MakeBox(1, 2, 3).Shape()));
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    QByteArray damaged = inner;
    for (int k = 0; k < 4; ++k) {
      const int at = 40 + int(random() % quint32(damaged.size() - 40));
      damaged[at] = char(random());
    }
    try {
      // What comes back can be walked like any body.
      const TopoDS_Shape shape = shapeFromBlob(blobOf(damaged));
      for (TopExp_Explorer edges(shape, TopAbs_EDGE); edges.More(); edges.Next()) {
        EXPECT_FALSE(edges.Current().IsNull());
      }
      (void)meshCounts(shape);
    } catch (const Standard_Failure&) {
    } catch (const std::exception&) {
    }
  }
}

TEST(ProgressBridge, ReportsWholePercentagesWithEmptyText) {
  std::vector<int> seen;
  const Handle(Message_ProgressIndicator) bridge =
      tvk::io::newProgressBridge([&](int percent, const QString& text) {
        EXPECT_TRUE(text.isEmpty());
        seen.push_back(percent);
      });
  {
    Message_ProgressScope scope(bridge->Start(), "", 1000);
    scope.Next(999);
    EXPECT_FALSE(scope.UserBreak());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 99);
    scope.Next(1);
    EXPECT_EQ(seen.back(), 100);
  }
  // Many small steps add up to a hair below 1; that is still done.
  seen.clear();
  {
    Message_ProgressScope scope(bridge->Start(), "", 10);
    for (int i = 0; i < 10; ++i) scope.Next();
  }
  EXPECT_EQ(seen.back(), 100);

  const Handle(Message_ProgressIndicator) silent = tvk::io::newProgressBridge({});
  Message_ProgressScope scope(silent->Start(), "", 2);
  scope.Next(2);
}
