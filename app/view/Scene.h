// The open document as presentations in the 3D view: bodies with their
// material and edges, origin and datum planes and axes, sketch curves, points
// and profile regions, cosmetic thread helices, the highlight of the edited
// feature's references and its boolean preview. Each pickable presentation
// records the model entity it shows, so that picks in the view turn back into
// model references. All context calls run without viewer update; every public
// operation ends with at most one redraw request. GUI thread only.
#pragma once

#include "app/view/DocumentSource.h"
#include "app/view/Pick.h"

#include <AIS_InteractiveObject.hxx>
#include <AIS_Shape.hxx>
#include <Aspect_TypeOfLine.hxx>
#include <Graphic3d_MaterialAspect.hxx>
#include <Quantity_Color.hxx>
#include <SelectMgr_EntityOwner.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace tvk::model {
struct Body;
}

namespace tvk::app {

class Viewer;

class Scene : public QObject {
  Q_OBJECT

 public:
  // The model entity a pickable presentation shows: a body, an origin or
  // datum plane or axis, a sketch's region, curve or standalone point.
  struct Owner {
    Pick::Kind kind = Pick::None;
    int id = 0;
    int entity = 0;
    double u = 0;
    double v = 0;
  };

  // What the selection filter's bits make pickable.
  enum FilterBit : int {
    PickFaces = 1,
    PickEdges = 2,
    PickVertices = 4,
    PickBodies = 8,
    PickPlanes = 16,
    PickAxes = 32,
    PickRegions = 64,
    PickCurves = 128,
    PickPoints = 256,
  };
  // Every picking mode ends by restoring this filter.
  static constexpr int kDefaultFilter = PickFaces | PickEdges | PickPlanes | PickAxes;
  // Nothing is displayed before the first rebuild.
  Scene(Viewer* viewer, DocumentSource source, QObject* parent = nullptr);
  ~Scene() override;

  // Brings every presentation in line with the document's final build state;
  // unchanged bodies keep their presentations. Ends with `rebuilt`.
  void rebuild();
  // 0 shaded with edges, 1 shaded, 2 wireframe; rebuilds even when unchanged.
  void setDisplayMode(int mode);
  void setOriginVisible(bool visible);
  // Erases every model presentation (an analysis shows its result instead)
  // and keeps them erased across rebuilds until called with false.
  void setModelHidden(bool hidden);
  // Moves each assembly component away from the assembly's centre by the
  // factor times its own offset; 0 puts them back.
  void setExplodeFactor(double factor);
  // Highlights the references of the feature under edit until the next rebuild.
  void showFeaturePreview(const QList<Pick>& picks);
  // Replaces the translucent result of the feature under edit: "cut" in the
  // danger colour, "intersect" in the warning colour, anything else in the
  // accent. A null shape only removes the old one.
  void showBooleanPreview(const TopoDS_Shape& shape, const QString& mode);
  void clearBooleanPreview();
  // Null when the body has no presentation.
  Handle(AIS_InteractiveObject) bodyObject(int bodyId) const;

  // Picking (ScenePicking.cpp). A change of the planes or sketch bits
  // rebuilds, since it changes what is drawn; any change clears the selection.
  void setSelectionFilter(int mask);
  void activateSelectionModes();
  Pick toPick(const Handle(SelectMgr_EntityOwner) & owner) const;
  // In the context's selection order; presentations made elsewhere are left out.
  QList<Pick> selection() const;
  // What lies under the cursor; kind 0 when nothing of the model does.
  Pick detected() const;
  void clearSelection();
  // Bodies without presentation (hidden) are ignored.
  void highlightBody(int bodyId, bool on);

  // Presentation helpers, also for panels that show shapes of their own.
  static Handle(AIS_Shape) makeShapeObject(const TopoDS_Shape& shape, const Quantity_Color& color,
                                           double transparency, bool outline);
  static Handle(AIS_Shape) makeEdgeObject(const TopoDS_Shape& shape, const Quantity_Color& color,
                                          double width, Aspect_TypeOfLine lineType);
  // The square of side 2s centred on the plane's origin.
  static TopoDS_Face squareFace(const gp_Ax3& plane, double s);
  // The shading of a body of colour (r, g, b) and display factor f (the
  // material's shine).
  static Graphic3d_MaterialAspect makeBodyMaterial(double r, double g, double b, double f);
  // Adds the ids of the sketches a feature's parameter value refers to
  // (sketch, region and sketch-line references at any depth).
  static void collectSketchRefs(const QJsonValue& value, std::set<int>& used);

  Viewer* viewer;
  DocumentSource source;
  // Keyed by the presentation's address; each one is held by bodyObjects or extras.
  std::map<const AIS_InteractiveObject*, Owner> owners;
  std::map<int, Handle(AIS_Shape)> bodyObjects;
  // Every other presentation, rebuilt each time.
  std::vector<Handle(AIS_InteractiveObject)> extras;
  Handle(AIS_InteractiveObject) booleanPreview;
  int selectionFilter = kDefaultFilter;
  bool originVisible = false;
  int displayMode = 0;
  // The sketch open in the sketch editor, which draws it itself; 0 when none.
  // Written by the main window.
  int editedSketch = 0;
  bool modelHidden = false;
  double explodeFactor = 0;

 Q_SIGNALS:
  void rebuilt();
  // A body too fine to mesh for the view within the meshing budget is shown
  // coarser; the text says so, in German.
  void displayCoarsened(const QString& text);

 private:
  model::Document& document() const { return source.document(); }
  bool isHidden(int id) const;
  bool edgesShown() const;
  // Material and edge lines as the appearance and the current modes ask.
  void styleBody(const Handle(AIS_Shape) & object, int bodyId) const;
  // Meshes the body for display within the meshing budget, coarser than the
  // drawer asks where that would not fit, and keeps the drawer from meshing
  // beyond it.
  void meshForDisplay(const model::Body& body, const Handle(Prs3d_Drawer) & drawer);
  int bodyDisplayMode() const;
  void addBody(int id, const model::Body& body);
  void buildOrigin();
  void buildDatums();
  void buildSketches();
  void buildThreads();
  void applyExplode();
  void displayPickable(const Handle(AIS_InteractiveObject) & object, int displayMode);
  // Shown with no selection mode at all, held in extras without owner.
  void addUnpickable(const Handle(AIS_InteractiveObject) & object, int displayMode);
  void addOwned(const Handle(AIS_InteractiveObject) & object, int displayMode, const Owner& owner);
  void removeBooleanPreview();
};

}  // namespace tvk::app
