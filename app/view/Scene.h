// The open document as presentations in the 3D view: bodies with their
// material and edges, origin and datum planes and axes, sketch curves, points
// and profile regions, cosmetic thread helices, the highlight of the edited
// feature's references and its boolean preview. Each of these is a layer
// (SceneLayer); other tools register layers of their own, drawn after the
// scene's. Each pickable presentation records the model entity it shows and
// its layer, so that picks in the view turn back into model references.
// Changes mark the scene dirty, and it refreshes once per turn of the event
// loop, redrawing only the layers the marks name. All context calls run
// without viewer update; every public operation ends with at most one redraw
// request. GUI thread only.
#pragma once

#include "app/view/DocumentSource.h"
#include "app/view/Pick.h"
#include "app/view/SceneLayer.h"

#include <AIS_InteractiveObject.hxx>
#include <AIS_Shape.hxx>
#include <Aspect_TypeOfLine.hxx>
#include <Graphic3d_MaterialAspect.hxx>
#include <Quantity_Color.hxx>
#include <SelectMgr_EntityOwner.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>
#include <gp_XYZ.hxx>

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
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
  // datum plane or axis, a sketch's region, curve or standalone point, or an
  // entity of a registered layer.
  using Owner = SceneOwner;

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

  // Brings every presentation in line with the document's final build state
  // at once; unchanged bodies keep their presentations. Ends with `rebuilt`.
  void rebuild();
  // Asks for a refresh at the next turn of the event loop of what the marks
  // (SceneLayer::Mark bits) name; marks set until then add up.
  void markDirty(int marks);
  // The same for a change of hidden marks or appearance (Visibility,
  // Colours) of the named ids alone, the build state's bodies being those of
  // the last refresh: the bodies layer touches only the named bodies' records,
  // and the scene's own layers of planes, axes and sketches stay unless an id
  // is theirs. Any other mark of the bodies before the refresh makes it walk
  // all of them again.
  void markBodies(int marks, std::span<const int> ids);
  // The same for one registered layer alone.
  void markDirty(const SceneLayer* layer);
  // Does the refresh asked for now, for those that grab a picture at once;
  // nothing when nothing is marked.
  void flush();
  bool dirty() const;

  // Registers a layer drawn after those registered before, at the next
  // refresh; the scene holds it until it is removed. Removing takes its
  // presentations away.
  void addLayer(std::shared_ptr<SceneLayer> layer);
  void removeLayer(const SceneLayer* layer);
  // The display calls of a layer's draw; outside a draw they add to the
  // edited feature's preview. Shown with no selection mode at all and held in
  // extras without owner:
  void addUnpickable(const Handle(AIS_InteractiveObject) & object, int displayMode);
  // Held in extras, pickable as the owner says once the filter allows it.
  void addOwned(const Handle(AIS_InteractiveObject) & object, int displayMode, const Owner& owner);
  // The setters mark what they change; the refresh follows at the next turn
  // of the event loop.
  // 0 shaded with edges, 1 shaded, 2 wireframe; restyles even when unchanged.
  void setDisplayMode(int mode);
  void setOriginVisible(bool visible);
  // The sketch open in the sketch editor, which draws it itself; 0 when none.
  void setEditedSketch(int featureId);
  // Erases every model presentation (an analysis shows its result instead)
  // and keeps them erased across rebuilds until called with false.
  void setModelHidden(bool hidden);
  // Moves each assembly component away from the assembly's centre by the
  // factor times its own offset; 0 puts them back.
  void setExplodeFactor(double factor);
  // Highlights the references of the feature under edit until the document
  // changes.
  void showFeaturePreview(const QList<Pick>& picks);
  // Replaces the translucent result of the feature under edit: "cut" in the
  // danger colour, "intersect" in the warning colour, anything else in the
  // accent. A null shape only removes the old one.
  void showBooleanPreview(const TopoDS_Shape& shape, const QString& mode);
  void clearBooleanPreview();
  // Null when the body is not shown (hidden, or without presentation).
  Handle(AIS_Shape) bodyObject(int bodyId) const;
  // The presentations of the bodies shown, by body id.
  std::map<int, Handle(AIS_Shape)> bodyObjects() const;
  // The model entity a presentation of the scene shows; none for one that
  // no pick can reach (an unpickable one, a hidden body's, one not ours).
  std::optional<Owner> ownerOf(const Handle(AIS_InteractiveObject) & object) const;

  // Picking (ScenePicking.cpp). A change of the planes or sketch bits marks
  // the scene, since it changes what is drawn; any change clears the
  // selection at once.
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
  // Every other presentation: those of the layers and the feature preview.
  std::vector<Handle(AIS_InteractiveObject)> extras;
  Handle(AIS_InteractiveObject) booleanPreview;
  int selectionFilter = kDefaultFilter;
  bool originVisible = false;
  int displayMode = 0;
  // See setEditedSketch.
  int editedSketch = 0;
  bool modelHidden = false;
  double explodeFactor = 0;

 Q_SIGNALS:
  // After each refresh, with the marks it followed (SceneLayer::All for a
  // rebuild).
  void rebuilt(int marks);
  // A body too fine to mesh for the view within the meshing budget is shown
  // coarser; the text says so, in German.
  void displayCoarsened(const QString& text);

 private:
  // A body's presentation knows its body, so that a pick on it finds the
  // body's record.
  class BodyShape final : public AIS_Shape {
   public:
    BodyShape(const TopoDS_Shape& shape, int bodyId) : AIS_Shape(shape), bodyId(bodyId) {}
    const int bodyId;
  };
  // A body's presentation and what the scene keeps of it. A hidden body's
  // presentation is parked: erased, and kept for when it is shown again.
  struct BodyRecord {
    // What a walk of the bodies reads comes first, within one cache line.
    int id = 0;
    bool shown = false;
    // Its look changed while it was parked.
    bool stale = false;
    // Removed from the view; the record is taken out at the end of the walk.
    bool gone = false;
    // Moved apart by the exploded view, by explodeOffset after the shift.
    bool exploded = false;
    Handle(AIS_Shape) object;
    // The shape it was computed for, as the presentation holds it: the walk
    // compares it with the body's without reaching into the presentation.
    TopoDS_Shape shape;
    // Where the body lies relative to that shape, when it moved since (else
    // the identity); shown and picked there.
    TopLoc_Location shift;
    gp_XYZ explodeOffset;
  };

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
  // The record of a new presentation of the body, shown.
  BodyRecord addBody(int id, const model::Body& body, const std::vector<int>& modes);
  // Displays a body presentation pickable in the given selection modes.
  void displayBody(const Handle(AIS_Shape) & object, const std::vector<int>& modes);
  // The bodies layer: removes and adds presentations as the build state and
  // the hidden bodies ask, and restyles the kept ones after a change of
  // colours. A hidden body's presentation is kept erased, so that showing it
  // again does not mesh it anew. After a change of hidden marks alone only
  // the bodies shown or hidden now and those in view are touched; after
  // marks of named bodies alone only those (few of them are looked up one by
  // one, many are walked beside all records).
  void drawBodies();
  // The bodies layer's walk of the build state beside the records: parks
  // bodies hidden now, shows parked ones shown again, removes presentations
  // of bodies gone or of new geometry and adds those missing. `checkAll`
  // checks the geometry of every kept presentation (else a parked one only
  // once it is shown); `restyle` restyles the kept ones.
  void walkBodies(bool checkAll, bool restyle);
  // One body of a walk: its record, when it has one, beside its entry in the
  // build state, when it has one.
  void walkBody(BodyRecord* kept, int id, const model::Body* body, bool hide, bool checkAll, bool restyle,
                const std::vector<int>& modes);
  // The walk of the records alone, parking and showing them as the hidden
  // marks ask, while the build state holds the very bodies checkedBodies_
  // holds.
  void walkRecords();
  // After a walk: keeps the build state's bodies as checkedBodies_ when the
  // walk checked and placed every record (`checkedAll`) and each body has
  // one, and forgets them when the build state holds others now.
  void noteCheckedBodies(bool checkedAll);
  // The walk of the bodies markBodies named, each looked up by its id.
  void walkNamedBodies(bool restyle);
  // Whether the refresh follows marks of named ids alone (none of them a
  // plane, axis or sketch of the build state).
  bool onlyBodiesNamed() const;
  void parkBody(BodyRecord& record);
  void dropBody(BodyRecord& record);
  // Shows a parked presentation again, as the current look and selection
  // filter ask; the caller places it.
  void showParked(BodyRecord& record, const std::vector<int>& modes);
  // Takes out the records of presentations removed and sorts in the added.
  void settleBodies();
  BodyRecord* findBody(int id);
  const BodyRecord* findBody(int id) const;
  // Whether a presentation computed for `shown` can show the body: the same
  // geometry, perhaps placed elsewhere.
  static bool sameGeometry(const model::Body& body, const TopoDS_Shape& shown);
  // Shifts a kept presentation to where the body lies now, so that a body
  // that only moved is neither meshed nor computed anew.
  void placeBody(BodyRecord& record, const TopoDS_Shape& shape);
  // Sets a body presentation's transformation: the exploded view's move
  // after the body's shift.
  void locateBody(const BodyRecord& record);
  void buildOrigin();
  void buildDatums();
  void buildSketches();
  void buildThreads();
  void applyExplode();
  void displayPickable(const Handle(AIS_InteractiveObject) & object, int displayMode);
  void removeBooleanPreview();
  void removeFeaturePreview();
  // Redraws the layers the marks name and those marked themselves.
  void refresh(int marks);
  // Erases what belongs to the model while it is hidden.
  void eraseModel();
  void scheduleFlush();

  class OwnLayer;
  static bool kindPickable(int kind, int filter);
  // The kernel's selection modes of body presentations under the filter;
  // made once for each filter.
  const std::vector<int>& bodySelectionModes() const;
  // A pick on a body presentation as the face, edge or vertex picked, where
  // the body lies now.
  Pick bodyPick(Pick pick, const Handle(SelectMgr_EntityOwner) & owner) const;
  struct LayerSlot {
    std::shared_ptr<SceneLayer> layer;
    std::vector<Handle(AIS_InteractiveObject)> objects;
    bool dirty = true;
    // Whether it draws again after marks of named bodies alone; the layers of
    // other tools may show something of the bodies, and do.
    bool followsBodies = true;
  };
  void clearSlot(LayerSlot& slot);
  std::vector<std::unique_ptr<LayerSlot>> layers_;
  // The layer drawing now; null outside a draw.
  LayerSlot* drawing_ = nullptr;
  // The layer of the bodies, which a pick on a body names.
  const SceneLayer* bodiesLayer_ = nullptr;
  // The marks of the refresh running now, and of the one asked for.
  int refreshing_ = 0;
  int pending_ = 0;
  bool flushQueued_ = false;
  // Whether the model was erased while hidden and waits to be shown again.
  bool modelErased_ = false;
  // Whether a body record may hold an exploded view's move.
  bool exploded_ = false;
  // The selection modes every shown body presentation has; none when they
  // differ.
  std::optional<std::vector<int>> bodyModesShown_;
  std::vector<Handle(AIS_InteractiveObject)> featurePreview_;
  // One record per body with a presentation, ascending by body id: a
  // visibility toggle touches only the records of the bodies it changes.
  std::vector<BodyRecord> bodies_;
  // Records made during a walk, sorted in at its end, and the number of
  // those it removed, taken out then.
  std::vector<BodyRecord> addedBodies_;
  int goneBodies_ = 0;
  // The ids markBodies named since the last refresh, in any order and
  // repeated; they do not count once a mark of the bodies came without
  // names.
  std::vector<int> namedBodies_;
  bool allBodiesMarked_ = false;
  // The same of the refresh running now.
  std::vector<int> namedNow_;
  bool allNamedNow_ = false;
  // The build state's bodies as a walk that checked the geometry of every
  // record and placed it found them, each with its record; empty when the
  // records may show other bodies. The build state shares its entries with
  // this copy until it is written.
  model::SharedMap<int, model::Body> checkedBodies_;
  // bodySelectionModes and the filter it was made for.
  mutable std::vector<int> bodyModes_;
  mutable std::optional<int> bodyModesFilter_;
  // The owners of the layers' and the feature preview's pickable
  // presentations (of extras), keyed by the presentation's address.
  std::unordered_map<const AIS_InteractiveObject*, Owner> owners_;
};

}  // namespace tvk::app
