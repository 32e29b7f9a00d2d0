// The in-memory model of one part or assembly: the ordered features, user
// parameters, per-body appearance, names and visibility, drawing sheets, the
// JSON blocks other subsystems keep in it, and the results of the last recompute.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Appearance.h"
#include "model/BomRow.h"
#include "model/BuildState.h"
#include "model/CachedResult.h"
#include "model/Component.h"
#include "model/Feature.h"
#include "model/Mate.h"
#include "model/NamedShape.h"
#include "model/Parameter.h"

class TopoDS_Edge;
class TopoDS_Face;

namespace tvk::sketch {
struct Constraint;
}  // namespace tvk::sketch

namespace tvk::drawing {
// Only named here; the few users of the drawing records include them, so a
// change to them does not rebuild everything that holds a document.
struct Sheet;
}  // namespace tvk::drawing

namespace tvk::model {

struct MateGeom;

// The release workflow's record under "approval" and one entry of its
// "history": kept as the JSON objects the file holds, so keys this version
// does not know survive a save.
using ApprovalRecord = QJsonObject;
using ApprovalHistoryEntry = QJsonObject;

class Document {
 public:
  std::vector<std::unique_ptr<Feature>> features;  // build order
  std::vector<Parameter> parameters;
  std::map<int, Appearance> appearances;  // by body id
  std::map<int, QString> bodyNames;       // names the user gave bodies
  std::map<int, bool> hidden;             // true: hidden by the user
  // Features at positions below it are built, the others rolled back; -1, or
  // any value not below the number of features, builds all.
  int rollback = -1;
  std::vector<Component> components;  // of an assembly
  std::vector<Mate> mates;
  std::vector<tvk::drawing::Sheet> drawings;
  QJsonArray views;  // named views, kept whole
  QJsonArray simulations;
  QJsonObject cam;
  QJsonArray variants;
  QJsonArray comments;
  ApprovalRecord approval;
  QJsonArray pmi;
  QString folder;  // of the file the document was loaded from; never stored
  QString name;    // display name of a document without file; never stored
  // Read from a file and not recomputed since: that recompute looks for the
  // results kept for this content and keeps what it builds.
  bool readFromFile = false;
  QJsonObject meta;
  int nextId = 0;  // the last id handed out
  BuildState finalState;
  std::vector<BuildState> snapshots;  // state before each feature
  // By key, which is a hash already: a walk over a long history looks up
  // every feature's key.
  ResultCache cache;
  // Keys of cache, the least recently used first: a recompute moves the keys
  // it took or stored to the end in walk order.
  std::vector<std::uint64_t> cacheOrder;
  // The newest key under which each feature (by the key of its own text and
  // values) has a result: after an edit before it, a result the edit did not
  // touch is found here although its chained key changed.
  NewestResults cacheByOwnKey;

  Document();
  ~Document();
  // Sketches keep a pointer to their document, so it stays where it was made.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Feature* findFeature(int id) const;
  int featureIndex(int id) const;  // -1 when no feature has the id
  // base1, base2, … : the first not used by any feature.
  QString uniqueFeatureName(const QString& base) const;

  // A new feature with the type's defaults overlaid by params, inserted at
  // index (negative: at the rollback position, so it is built).
  Feature* addFeature(const QString& type, const QJsonObject& params, int index);
  Feature* addSketch(const QJsonObject& planeRef, int index);
  void removeFeature(int id);
  void moveFeature(int id, int index);

  // "d" and one more than the highest "d<digits>" dimension name of all sketches,
  // so names stay unique across the document.
  std::string nextDimensionName() const;
  // The callback installed in every sketch of this document to name new dimensions.
  std::function<std::string()> dimensionNameGenerator() const;

  // The body's entry of `appearances`, else the appearance the body brought
  // from its component file, else the default.
  Appearance appearance(int bodyId) const;
  QString bodyName(int bodyId) const;

  // Expressions on the document (DocumentParameters.cpp). Names resolve to
  // user parameters first, then to sketch dimensions, angles in degrees.
  std::optional<double> resolveVariable(const std::string& name) const;
  // The value a sketch dimension gives expressions: lengths as stored, angles
  // (stored in radians with the sign of their orientation) as their size in degrees.
  static double dimensionValue(const tvk::sketch::Constraint& dimension);
  double eval(const QString& text) const;  // throws tvk::ExprError
  // On failure the message replaces *error; on success *error stays.
  std::optional<double> tryEval(const QString& text, QString* message = nullptr) const;
  // As tryEval, but a result that is infinite or no number (1e999, 5 % 0)
  // fails too, with "Ergebnis ist keine endliche Zahl": nothing can be built
  // or placed by it.
  std::optional<double> tryEvalFinite(const QString& text, QString* message = nullptr) const;
  // Whether expr depends on the parameter through parameters and sketch dimensions.
  bool hasCircularReference(const QString& expr, const Parameter& parameter) const;
  // Computes every parameter's value and error, repeating passes until the
  // values settle (at most one pass more than there are parameters).
  void updateParameters();

  // References to a face or edge as it is now, found again by signature after
  // rebuilds; they need no document. faceRef signs whatever sub-shape it is
  // given (face, edge or vertex), as the 3D annotations store their element.
  static QJsonObject faceRef(int bodyId, const TopoDS_Shape& subShape);
  static QJsonObject edgeRef(int bodyId, const TopoDS_Edge& edge);
  // The label of a reference as the parameter panel shows it.
  QString describeRef(const QJsonObject& ref) const;

  // Recompute and its result cache (Recompute.cpp).
  // Builds the features up to the rollback position, taking unchanged ones from
  // the cache; returns how many features ended with an error text.
  int recompute();
  // The cache key of a feature, chained to the key of the built feature before it.
  std::uint64_t featureKey(const Feature& feature, std::uint64_t previous) const;
  // Runs the feature type's executor on the state; throws what it throws.
  void buildFeature(Feature& feature, BuildState& state) const;
  // The state before the feature at that position; the final state outside the list.
  BuildState stateBefore(int position) const;
  // Points the state's sketch entries at the sketches the document holds now.
  void attachSketches(BuildState& state) const;
  void clearCache();

  // The part file (PartFile.cpp). Reading fails without changing the document.
  QJsonObject toJson() const;
  bool fromJson(const QJsonObject& object, QString* message = nullptr);
  // Writes to a temporary file that replaces the target only when complete.
  bool saveDocument(const QString& path, QString* message = nullptr) const;
  bool loadDocument(const QString& path, QString* message = nullptr);

  // The sketch region cache (SketchRegions.cpp). The regions of a sketch
  // feature's sketch on the plane, computed again only when the sketch or the
  // plane changed; owned by the feature and valid until the next computation.
  const std::vector<tvk::sketch::ProfileRegion>& sketchRegions(Feature& feature, const gp_Ax3& plane) const;
  // How many region computations this process has run, for diagnostics.
  static std::uint64_t sketchRegionComputations();

  // The variant table (Variants.cpp).
  QStringList variantColumns() const;
  int findVariant(const QString& text) const;  // by name, else by 1-based number; -1
  // Writes the variant's values into the parameters and recomputes; false with
  // a message when the variant is missing or parameters or features fail.
  bool applyVariant(int index, QString* message = nullptr);

  // Assembly (DocumentAssembly.cpp). The pointer stays valid until the
  // components list changes.
  Component* findComponent(int id);
  const Component* findComponent(int id) const;
  // A relative path inside the document's folder; other paths unchanged.
  QString resolvePath(const QString& path) const;
  // The parts list: the components of an assembly grouped by file (embedded
  // ones by name), then the visible bodies of the document's own features.
  std::vector<BomRow> bomRows() const;
  // The shown components whose geometry is not in the model, each as
  // "name (load error)": what a figure over the bodies leaves out.
  QStringList componentsLeftOut() const;

  // Component geometry (DocumentComponents.cpp). The shapes of one component
  // in its own coordinates: the embedded blob, else the file at its path.
  std::vector<NamedShape> componentShape(const Component& component, QString* message) const;
  // The bodies of the last recompute in ascending id, without those the user
  // hid, named and looking as the document shows them: what loading the file
  // as a component, converting it or exporting it from a macro delivers.
  std::vector<NamedShape> visibleBodies() const;
  // Places the shapes of every visible component as bodies of the state and
  // sets each component's error; a component that cannot be placed gets a
  // German error and no bodies, whatever went wrong.
  void applyPlacements(BuildState& state);
  // What recompute does after the features: solves the mates, then places the
  // components. Nothing is thrown; failures become the mates' and components'
  // error texts.
  void assembleComponents(BuildState& state);

  // The mate solver (MateSolver.cpp). Moves the free components until the
  // mates hold; true when they all do or there is nothing to solve.
  bool solveMates(QString* message);
  // Finds a mate side's element on its component and reduces it to a plane,
  // an axis or a point.
  bool resolveMateRef(const MateRef& ref, MateGeom* out, QString* message) const;
};

}  // namespace tvk::model
