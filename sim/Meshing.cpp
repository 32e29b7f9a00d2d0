#include "sim/Meshing.h"

#include "io/WriteFailure.h"
#include "sim/Programs.h"

#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

namespace tvk::sim {
namespace {

// A mesh beyond this many elements would not fit a desktop's memory in Gmsh
// or in the solvers; it is refused before Gmsh starts.
constexpr double kMaxElements = 3.0e6;
// A regular tetrahedron of edge h has the volume h³ / (6·√2).
constexpr double kElementsPerCubicSize = 8.49;
// The longest line Gmsh writes for a 10-node tetrahedron is far below this.
constexpr qint64 kMaxLine = 4096;
// The shortest node or element line ("1 0 0 0\n") has 8 bytes.
constexpr qint64 kMinRecordBytes = 8;

QString numberText(double v) {
  return QString::number(v, 'g', 8);
}

QString brokenFile(qint64 line) {
  return QStringLiteral("Vernetzung fehlgeschlagen: Netzdatei unvollständig (Zeile %1)").arg(line);
}

}  // namespace

void buildFacets(Mesh& mesh) {
  struct Entry {
    Facet facet;
    bool interior = false;
  };
  std::map<std::array<std::int32_t, 3>, Entry> seen;
  const auto& P = mesh.nodes;
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    const auto& el = mesh.elements[e];
    for (int f = 0; f < 4; ++f) {
      const int a = el[kFaceCorners[f][0]], b = el[kFaceCorners[f][1]], c = el[kFaceCorners[f][2]];
      std::array<std::int32_t, 3> key{a, b, c};
      std::sort(key.begin(), key.end());
      auto [it, fresh] = seen.try_emplace(key);
      if (!fresh) {
        it->second.interior = true;
        continue;
      }
      const int mab = el[kFaceMidEdges[f][0]], mbc = el[kFaceMidEdges[f][1]], mca = el[kFaceMidEdges[f][2]];
      const int d = el[6 - kFaceCorners[f][0] - kFaceCorners[f][1] - kFaceCorners[f][2]];
      const Vec3 A = P[a], B = P[b], C = P[c], D = P[d];
      const double ux = B.x - A.x, uy = B.y - A.y, uz = B.z - A.z;
      const double vx = C.x - A.x, vy = C.y - A.y, vz = C.z - A.z;
      const double s = (D.x - A.x) * (uy * vz - uz * vy) + (D.y - A.y) * (uz * vx - ux * vz) +
                       (D.z - A.z) * (ux * vy - uy * vx);
      Facet& facet = it->second.facet;
      facet.element = static_cast<std::int32_t>(e);
      facet.face = f + 1;
      if (s > 0)
        facet.nodes = {a, c, b, mca, mbc, mab};
      else
        facet.nodes = {a, b, c, mab, mbc, mca};
    }
  }
  mesh.facets.clear();
  for (const auto& [key, entry] : seen)
    if (!entry.interior) mesh.facets.push_back(entry.facet);
}

bool readGmshMesh(const QString& path, Mesh& mesh, QString* message) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  const qint64 fileSize = file.size();
  mesh.nodes.clear();
  mesh.elements.clear();
  mesh.facets.clear();
  auto fail = [&](const QString& text) {
    if (message) *message = text;
    return false;
  };

  std::unordered_map<long long, std::int32_t> nodeIndex;
  qint64 lineNo = 0;
  bool tooLong = false;
  auto nextLine = [&](QByteArray& line) {
    line = file.readLine(kMaxLine);
    ++lineNo;
    if (!line.isEmpty() && !line.endsWith('\n') && !file.atEnd()) tooLong = true;
    return !line.isEmpty() && !tooLong;
  };
  // The count line of a section; a count the rest of the file cannot hold
  // is refused before anything is reserved for it. The file lies in a
  // scratch folder that other programs can write to, so it is not trusted.
  auto readCount = [&](long long& count) {
    QByteArray line;
    if (!nextLine(line)) return false;
    bool ok = false;
    count = line.trimmed().toLongLong(&ok);
    return ok && count >= 0 && count <= (fileSize - file.pos()) / kMinRecordBytes;
  };

  QByteArray line;
  while (nextLine(line)) {
    const QByteArray head = line.trimmed();
    if (head == "$Nodes") {
      long long count = 0;
      if (!readCount(count)) return fail(brokenFile(lineNo));
      mesh.nodes.reserve(mesh.nodes.size() + count);
      nodeIndex.reserve(nodeIndex.size() + count);
      for (long long i = 0; i < count && nextLine(line); ++i) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 4 || parts[0].isEmpty()) continue;
        const Vec3 node{parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
        if (!std::isfinite(node.x) || !std::isfinite(node.y) || !std::isfinite(node.z))
          return fail(brokenFile(lineNo));
        nodeIndex[parts[0].toLongLong()] = static_cast<std::int32_t>(mesh.nodes.size());
        mesh.nodes.push_back(node);
      }
    } else if (head == "$Elements") {
      long long count = 0;
      if (!readCount(count)) return fail(brokenFile(lineNo));
      for (long long i = 0; i < count && nextLine(line); ++i) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 3 || parts[1].toInt() != 11) continue;
        // The tag count is compared with the fields the line has before any
        // arithmetic, which a count near the largest integer would overflow.
        bool tagsRead = false;
        const qsizetype tags = parts[2].toLongLong(&tagsRead);
        if (!tagsRead || tags < 0 || tags > parts.size() - 13) return fail(brokenFile(lineNo));
        std::array<std::int32_t, 10> el{};
        for (int k = 0; k < 10; ++k) {
          const auto found = nodeIndex.find(parts[3 + tags + k].toLongLong());
          if (found == nodeIndex.end()) return fail(brokenFile(lineNo));
          el[k] = found->second;
        }
        // Gmsh puts the node of edge 2–3 before that of edge 1–3; C3D10 the other way round.
        std::swap(el[8], el[9]);
        mesh.elements.push_back(el);
      }
    }
  }
  if (tooLong) return fail(brokenFile(lineNo));
  if (mesh.elements.empty())
    return fail(QStringLiteral("Das Netz enthält keine Volumenelemente – ist der Körper geschlossen?"));
  buildFacets(mesh);
  return true;
}

bool meshWithGmsh(const TopoDS_Shape& body, double size, const QString& folder, Mesh& mesh, QString* message,
                  const std::atomic<bool>* cancel) {
  auto fail = [&](const QString& text) {
    if (message) *message = text;
    return false;
  };
  const QString gmsh = findTool(QStringLiteral("gmsh"));
  if (gmsh.isEmpty())
    return fail(QStringLiteral("Gmsh fehlt (%1 gehört in den Tarvik-Ordner) – bitte Tarvik neu installieren")
                    .arg(programFileName(QStringLiteral("gmsh"))));

  // The element size comes from the user: one that would make Gmsh run for
  // hours or exhaust memory is refused here.
  if (!std::isfinite(size) || size <= 0)
    return fail(QStringLiteral("Elementgröße ungültig – bitte eine Elementgröße größer als 0 mm wählen"));
  if (!body.IsNull()) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(body, props);
    const double estimate = std::abs(props.Mass()) * kElementsPerCubicSize / (size * size * size);
    if (estimate > kMaxElements)
      return fail(QStringLiteral("Elementgröße %1 mm ist für dieses Bauteil zu klein (etwa %2 Millionen "
                                 "Elemente) – bitte eine größere Elementgröße wählen")
                      .arg(QLocale(QLocale::German).toString(size, 'g', 4))
                      .arg(QLocale(QLocale::German).toString(estimate / 1e6, 'f', 1)));
  }

  const QDir dir(folder);
  const QString brep = QFileInfo(dir.filePath(QStringLiteral("model.brep"))).absoluteFilePath();
  const QString msh = QFileInfo(dir.filePath(QStringLiteral("model.msh"))).absoluteFilePath();
  bool written = false;
  try {
    written = !body.IsNull() && BRepTools::Write(body, QFile::encodeName(brep).constData(), Standard_True,
                                                 Standard_False, TopTools_FormatVersion_VERSION_3);
  } catch (const Standard_Failure&) {
    written = false;
  }
  if (!written) return fail(QStringLiteral("Modell konnte nicht für die Vernetzung geschrieben werden"));
  QFile::remove(msh);

  const QStringList args{brep,
                         QStringLiteral("-3"),
                         QStringLiteral("-order"),
                         QStringLiteral("2"),
                         QStringLiteral("-clmax"),
                         numberText(size),
                         QStringLiteral("-clmin"),
                         numberText(size / 5),
                         QStringLiteral("-format"),
                         QStringLiteral("msh22"),
                         QStringLiteral("-save_all"),
                         QStringLiteral("-o"),
                         msh,
                         QStringLiteral("-nt"),
                         QString::number(programThreads())};
  // Curves and surfaces meshed on several threads came out differently from
  // run to run (a few nodes more or less), and so did the study: they get
  // one thread, the volumes keep the others.
  const QStringList alikeEveryRun{
      QStringLiteral("-setnumber"), QStringLiteral("Mesh.MaxNumThreads1D"), QStringLiteral("1"),
      QStringLiteral("-setnumber"), QStringLiteral("Mesh.MaxNumThreads2D"), QStringLiteral("1")};
  QString output;
  const bool ran = runProcess(gmsh, args + alikeEveryRun, folder, &output, 900000, cancel);
  if (!ran || !QFileInfo::exists(msh))
    return fail(QStringLiteral("Vernetzung fehlgeschlagen:\n") + output.right(1500));
  if (readGmshMesh(msh, mesh, message)) return true;
  // A full folder cut the mesh file short: what is missing from it is no
  // fault of the body.
  if (const QString full = io::fullDiskCause(folder); !full.isEmpty())
    return fail(QStringLiteral("Gmsh konnte das Netz nicht vollständig schreiben: ") + full);
  return false;
}

std::vector<int> mapFacesToMesh(const Mesh& mesh, const std::vector<TopoDS_Shape>& faces) {
  struct Target {
    TopoDS_Face face;
    Bnd_Box box;
    Handle(Geom_Surface) surface;
    std::unique_ptr<GeomAPI_ProjectPointOnSurf> projector;
  };
  std::vector<Target> targets;
  double scale = 0;
  for (const TopoDS_Shape& shape : faces) {
    if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE) continue;
    Target t;
    t.face = TopoDS::Face(shape);
    BRepBndLib::Add(t.face, t.box, Standard_True);
    t.box.Enlarge(0.001);
    t.surface = BRep_Tool::Surface(t.face);
    if (t.surface.IsNull()) continue;
    if (!t.box.IsVoid()) scale = std::max(scale, std::sqrt(t.box.SquareExtent()));
    targets.push_back(std::move(t));
  }
  std::vector<int> found;
  if (mesh.facets.empty() || targets.empty()) return found;
  const double tol = 0.001 * std::max(scale, 1.0) + 0.001;
  // Facets of a neighbouring face can have their centroid within tol of this
  // face (a thin wall, a side wall at a sharp edge); they are told apart by
  // their orientation: the facet and the face must face the same way.
  const double cos45 = std::sqrt(0.5);

  for (Target& t : targets) {
    double u0, u1, v0, v1;
    t.surface->Bounds(u0, u1, v0, v1);
    t.projector = std::make_unique<GeomAPI_ProjectPointOnSurf>();
    t.projector->Init(t.surface, u0, u1, v0, v1, Extrema_ExtAlgo_Grad);
  }
  const auto& P = mesh.nodes;
  for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
    const auto& n = mesh.facets[i].nodes;
    const Vec3 a = P[n[0]], b = P[n[1]], c = P[n[2]];
    // The centre of the quadratic facet: the corner centroid plus 4/9 of the
    // mid-edge nodes' offsets from the edge midpoints. On a straight facet it
    // is the centroid; on a curved face it lies on the surface, where the flat
    // centroid would sit a sagitta away (0.2 mm in a 12 mm hole meshed at
    // 3.7 mm), beyond the tolerance.
    const Vec3 m0 = P[n[3]], m1 = P[n[4]], m2 = P[n[5]];
    const double sx = m0.x + m1.x + m2.x - (a.x + b.x + c.x), sy = m0.y + m1.y + m2.y - (a.y + b.y + c.y),
                 sz = m0.z + m1.z + m2.z - (a.z + b.z + c.z);
    const gp_Pnt centroid((a.x + b.x + c.x) / 3 + 4 * sx / 9, (a.y + b.y + c.y) / 3 + 4 * sy / 9,
                          (a.z + b.z + c.z) / 3 + 4 * sz / 9);
    const gp_Vec normal =
        gp_Vec(b.x - a.x, b.y - a.y, b.z - a.z).Crossed(gp_Vec(c.x - a.x, c.y - a.y, c.z - a.z));
    for (Target& t : targets) {
      if (t.box.IsOut(centroid)) continue;
      GeomAPI_ProjectPointOnSurf& proj = *t.projector;
      proj.Perform(centroid);
      if (!proj.IsDone() || proj.NbPoints() == 0 || proj.LowerDistance() > tol) continue;
      double u, v;
      proj.LowerDistanceParameters(u, v);
      const BRepClass_FaceClassifier classifier(t.face, gp_Pnt2d(u, v), tol, Standard_False, 0.1);
      if (classifier.State() == TopAbs_OUT) continue;
      GeomLProp_SLProps props(t.surface, u, v, 1, Precision::Confusion());
      if (props.IsNormalDefined() && normal.Magnitude() > 0) {
        gp_Vec faceNormal(props.Normal());
        if (t.face.Orientation() == TopAbs_REVERSED) faceNormal.Reverse();
        if (normal.Dot(faceNormal) < cos45 * normal.Magnitude()) continue;
      }
      found.push_back(static_cast<int>(i));
      break;
    }
  }
  return found;
}

}  // namespace tvk::sim
