// What the milling panel makes of its operations: the toolpaths with their
// lines in the 3D view and the summary, the G-code file, and the example
// set-up of the command-line run.
#include "app/manufacturing/CamPanelWidget.h"

#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "cam/PostProcess.h"
#include "cam/Toolpaths.h"
#include "drawing/NumberFormat.h"
#include "io/AtomicFile.h"
#include "io/KernelGuard.h"
#include "model/Document.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp_Face.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <map>

namespace tvk::app {

namespace {

// The moves as lines: one polyline per run of moves of one mode, each
// starting where the run before it ended.
class PolylineSplitter {
 public:
  PolylineSplitter(TopoDS_Compound& cutting, TopoDS_Compound& rapid) : cutting_(cutting), rapid_(rapid) {}

  void add(const std::vector<cam::Move>& moves) {
    for (const cam::Move& move : moves) {
      const gp_Pnt p(move.x, move.y, move.z);
      if (!points_.empty() && move.mode != mode_) {
        const gp_Pnt joint = points_.back();
        finish();
        points_.push_back(joint);
      }
      mode_ = move.mode;
      if (points_.empty() || points_.back().Distance(p) >= 1e-7) points_.push_back(p);
    }
    finish();
  }

 private:
  void finish() {
    if (points_.size() >= 2) {
      BRepBuilderAPI_MakePolygon polygon;
      for (const gp_Pnt& p : points_) polygon.Add(p);
      if (polygon.IsDone()) builder_.Add(mode_ == cam::Move::Feed ? cutting_ : rapid_, polygon.Wire());
    }
    points_.clear();
  }

  TopoDS_Compound& cutting_;
  TopoDS_Compound& rapid_;
  BRep_Builder builder_;
  std::vector<gp_Pnt> points_;
  int mode_ = cam::Move::Rapid;
};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString suffixFor(const QString& dialect) {
  if (dialect == QLatin1String("fanuc")) return QStringLiteral("nc");
  if (dialect == QLatin1String("grbl")) return QStringLiteral("gcode");
  return QStringLiteral("ngc");
}

}  // namespace

bool CamPanelWidget::computePaths() {
  removePreview();
  toolpaths_.clear();
  cam::Setup setup;
  std::vector<cam::Operation> ops;
  TopoDS_Shape body;
  QString error;
  int bodyId = 0;
  if (chosenBody(bodyId, body)) {
    if (const QString refusal = bodyRefusal(bodyId, body); !refusal.isEmpty()) {
      fail(refusal, true);
      return false;
    }
  }
  if (!refresh(setup, ops, body, error)) {
    fail(error, false);
    return false;
  }
  const WaitCursor waiting;
  BRep_Builder builder;
  TopoDS_Compound cutting, rapid;
  builder.MakeCompound(cutting);
  builder.MakeCompound(rapid);
  PolylineSplitter lines(cutting, rapid);
  QStringList messages;
  bool allUsable = true;
  toolpaths_.reserve(ops.size());
  // A part file can hold any number of operations: all of them together get
  // the moves one operation may have, and those past it are not computed.
  std::size_t moves = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const int n = int(i) + 1;
    cam::Toolpath path;
    if (moves < cam::PathWriter::maxMoves)
      path = cam::computeToolpaths(setup, ops[i], body);
    else
      path.error = QStringLiteral("Zu viele Bahnen in dieser Einrichtung – nicht berechnet");
    moves += path.moves.size();
    if (!path.ok) {
      messages << QStringLiteral("%1. %2: %3").arg(n).arg(cam::operationName(ops[i].kind), path.error);
      allUsable = false;
    }
    if (!path.note.isEmpty()) messages << QStringLiteral("%1. %2").arg(n).arg(path.note);
    lines.add(path.moves);
    toolpaths_.push_back(std::move(path));
  }
  showPreview(cutting, rapid);
  failure_ = allUsable ? QString() : messages.join(QStringLiteral("; "));
  QString text = summaryText();
  if (!messages.isEmpty()) {
    QStringList escaped;
    for (const QString& m : messages) escaped << m.toHtmlEscaped();
    text += QStringLiteral("<br><span style='color:#ffb44c'>") + escaped.join(QStringLiteral("<br>")) +
            QStringLiteral("</span>");
  }
  messageLabel->setText(text);
  revealMessage();
  return allUsable;
}

void CamPanelWidget::showPreview(const TopoDS_Shape& cutting, const TopoDS_Shape& rapid) {
  if (!context_.viewer) return;
  const Handle(AIS_InteractiveContext)& context = context_.viewer->context;
  const Handle(AIS_Shape) cuts = Scene::makeEdgeObject(
      cutting, toOcctColor(Theme::instance().accent3, Quantity_TOC_sRGB), 1.6, Aspect_TOL_SOLID);
  const Handle(AIS_Shape) rapids =
      Scene::makeEdgeObject(rapid, Quantity_Color(0.95, 0.3, 0.3, Quantity_TOC_sRGB), 1.0, Aspect_TOL_DASH);
  for (const Handle(AIS_Shape) & object : {cuts, rapids}) {
    context->Display(object, AIS_WireFrame, -1, false);
    preview_.push_back(object);
  }
  context_.viewer->requestRedraw();
}

void CamPanelWidget::removePreview() {
  if (preview_.empty() || !context_.viewer) return;
  const Handle(AIS_InteractiveContext)& context = context_.viewer->context;
  for (const Handle(AIS_InteractiveObject) & object : preview_) context->Remove(object, false);
  preview_.clear();
  context_.viewer->requestRedraw();
}

QString CamPanelWidget::summaryText() const {
  double minutes = 0, cut = 0, rapid = 0;
  std::size_t holes = 0;
  for (const cam::Toolpath& path : toolpaths_) {
    minutes += path.minutes;
    cut += path.cutLength;
    rapid += path.rapidLength;
    holes += path.holes.size();
  }
  const QString drilled = holes > 0 ? QStringLiteral(" · %1 Bohrungen").arg(holes) : QString();
  return QStringLiteral("<b>Laufzeit ca. %1 min</b><br>Fräsweg %2 m · Eilgang %3 m%4")
      .arg(drawing::formatNumber(minutes, 1), drawing::formatNumber(cut / 1000, 2),
           drawing::formatNumber(rapid / 1000, 2), drilled);
}

bool CamPanelWidget::writeGcodeFile(const QString& path) {
  if (toolpaths_.empty() && !computePaths()) return false;
  cam::Setup setup;
  std::vector<cam::Operation> ops;
  TopoDS_Shape body;
  QString error;
  if (!refresh(setup, ops, body, error)) {
    failure_ = error;
    return false;
  }
  const QByteArray bytes =
      cam::postProcess(setup, ops, toolpaths_, body, context_.controller->title()).toUtf8();
  const auto noteFailure = [this](const QString& reason) {
    failure_ = failure_.isEmpty() ? reason : failure_ + QStringLiteral("; ") + reason;
  };
  if (bytes.isEmpty()) {
    noteFailure(QStringLiteral("Kein G-Code erzeugt"));
    return false;
  }
  // A program may stream into a pipe, a terminal or /dev/null as well.
  if (!io::writeFileAtomic(path, bytes, &error, io::SpecialTargets::WrittenInto)) {
    noteFailure(QStringLiteral("„%1“ konnte nicht geschrieben werden: %2").arg(path, error));
    return false;
  }
  return true;
}

void CamPanelWidget::saveGcode() {
  const QString suffix = suffixFor(dialectChoice->currentData().toString());
  const QString proposed =
      QDir(platform::lastDir()).filePath(context_.controller->title() + QLatin1Char('.') + suffix);
  QString path = platform::saveFileName(this, QStringLiteral("G-Code speichern"), proposed,
                                        QStringLiteral("G-Code (*.ngc *.nc *.gcode *.tap)"));
  if (path.isEmpty()) return;
  // A name typed without suffix gets the dialect's, as the proposal had it.
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
  platform::rememberDir(path);
  // Saved or not, the panel says so under its results, where it stays after
  // the toast has gone: a save that ends without a word leaves the user
  // guessing whether a file exists.
  const auto tell = [this](const QString& text, bool warning) {
    context_.toast(text, warning);
    const QString line = warning ? QStringLiteral("<span style='color:%1'>%2</span>")
                                       .arg(Theme::instance().textError.name(), text.toHtmlEscaped())
                                 : text.toHtmlEscaped();
    messageLabel->setText(
        messageLabel->text().isEmpty() ? line : messageLabel->text() + QStringLiteral("<br>") + line);
    revealMessage();
  };
  if (!writeGcodeFile(path)) {
    tell(QStringLiteral("G-Code nicht gespeichert: ") + failure_, true);
    return;
  }
  const QString name = QFileInfo(path).fileName();
  const auto skipped =
      std::count_if(toolpaths_.begin(), toolpaths_.end(), [](const cam::Toolpath& p) { return !p.ok; });
  // The program leaves out what has no usable path; the user has to hear of it.
  if (skipped > 0)
    tell(QStringLiteral("G-Code gespeichert: %1 – %2 Operation(en) ohne Bahn ausgelassen")
             .arg(name)
             .arg(skipped),
         true);
  else
    tell(QStringLiteral("G-Code gespeichert: ") + name, false);
}

void CamPanelWidget::createExample() {
  int bodyId = 0;
  TopoDS_Shape shape;
  if (!chosenBody(bodyId, shape)) return;
  // A face without a surface has no normal to ask for: the set-up needs
  // exact faces throughout.
  if (const QString refusal = bodyRefusal(bodyId, shape); !refusal.isEmpty()) {
    fail(refusal, true);
    return;
  }
  failure_.clear();
  std::map<long long, std::vector<TopoDS_Face>> holes;  // by diameter in µm
  TopoDS_Face bottom;
  double bottomZ = 1e300;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face face = TopoDS::Face(ex.Current());
    try {
      io::guarded([&] {
        BRepGProp_Face prop(face);
        double umin = 0, umax = 0, vmin = 0, vmax = 0;
        prop.Bounds(umin, umax, vmin, vmax);
        gp_Pnt p;
        gp_Vec n;
        prop.Normal((umin + umax) / 2, (vmin + vmax) / 2, p, n);
        if (n.Magnitude() < 1e-12) return;
        n.Normalize();
        const BRepAdaptor_Surface surface(face, true);
        if (surface.GetType() == GeomAbs_Cylinder) {
          const gp_Cylinder cylinder = surface.Cylinder();
          const gp_Dir a = cylinder.Axis().Direction();
          const gp_Pnt l = cylinder.Axis().Location();
          if (std::abs(a.Z()) >= 0.999 && (p.X() - l.X()) * n.X() + (p.Y() - l.Y()) * n.Y() < 0)
            holes[std::llround(2 * cylinder.Radius() * 1000)].push_back(face);
          return;
        }
        if (n.Z() < -0.999 && p.Z() < bottomZ) {
          bottom = face;
          bottomZ = p.Z();
        }
      });
    } catch (...) {
      // A face the kernel cannot evaluate is neither hole nor bottom.
      io::logFailure("CAM-Beispiel: Fläche");
    }
  }
  QJsonArray ops;
  const auto tool = [](int no, int type, double d, double feed, double plunge, double rpm, double stepdown,
                       double stepover) {
    return writeTool({no, type, d, feed, plunge, rpm, stepdown, stepover});
  };
  ops.append(QJsonObject{
      {"kind", 0}, {"tool", tool(1, 0, 40, 1500, 250, 9000, 1, 0.7)}, {"faces", QJsonArray()}, {"depth", 1}});
  if (!bottom.IsNull())
    ops.append(QJsonObject{{"kind", 1},
                           {"tool", tool(2, 0, 8, 800, 250, 9000, 4, 0.45)},
                           {"outside", true},
                           {"faces", QJsonArray{model::Document::faceRef(bodyId, bottom)}}});
  if (!holes.empty()) {
    const auto& [key, faces] = *holes.begin();
    QJsonArray refs;
    for (const TopoDS_Face& face : faces) refs.append(model::Document::faceRef(bodyId, face));
    ops.append(QJsonObject{{"kind", 3},
                           {"tool", tool(3, 1, double(key) / 1000, 150, 150, 2000, 2, 0.45)},
                           {"faces", refs},
                           {"peck", 4}});
  }
  QJsonObject cam = block();
  cam.insert(QStringLiteral("ops"), ops);
  cam.insert(QStringLiteral("body"), bodyId);
  store(cam, QStringLiteral("CAM-Beispiel"));
  fillOperationList();
}

}  // namespace tvk::app
