// The 2D drawing editor of the open document: a top-level window of its own
// with a one-row ribbon, the sheet canvas and a status row of sheet tabs and
// hints. It keeps no copy of document data apart from the projections of its
// views; every operation re-reads the controller's current document. It
// belongs to the document it was opened on: every change of that document
// shows at once, and another document taking its place closes the window.
//
// Projections run on worker threads: what reads points, edges or callouts
// (geometry) waits for the exact result, what only paints or lays out
// (layoutGeometry) makes do with the quick preview while the exact result is
// on its way.
#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <TopoDS_Shape.hxx>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "drawing/DimensionText.h"
#include "drawing/InspectionPlan.h"
#include "drawing/Projection.h"
#include "drawing/ProjectionJob.h"
#include "drawing/Sheet.h"
#include "drawing/SheetClearance.h"
#include "drawing/SheetSink.h"

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPainter;
class QTabBar;
class QToolButton;

namespace tvk::model {
class Document;
}

namespace tvk::app {

class ActiveTools;
class CommandRegistry;
class DocumentController;
class DrawingTool;
class SheetCanvas;

using drawing::elideChars;
using drawing::makeDxfSink;
using drawing::makePainterSink;
using drawing::SheetSink;
using drawing::titleValue;

// What one pick in a view found, in view coordinates.
struct DimPick {
  enum Kind : int {
    None = 0,
    Point = 1,   // a and b the point
    Edge = 2,    // a straight edge from a to b
    Circle = 3,  // a full circle: centre a, radius r
    Arc = 4,     // an arc: centre a, radius r
  };
  Kind kind = None;
  drawing::P2 a;
  drawing::P2 b;
  double r = 0;
};

// The drawn form of one dimension, in sheet millimetres; not valid when
// nothing is to be drawn.
struct DimGeometry {
  struct Segment {
    drawing::P2 from;
    drawing::P2 to;
    // From the object out to the dimension line: baseline dimensions share
    // theirs, other lines may not lie on each other.
    bool extension = false;
  };
  struct Arrow {
    drawing::P2 tip;
    drawing::P2 direction;  // unit; the head's body lies behind the tip
  };
  std::vector<Segment> lines;
  std::vector<Arrow> arrows;
  std::vector<QPolygonF> arcs;
  std::vector<QPolygonF> pitchCircles;
  drawing::P2 textPos;
  double textAngle = 0;  // degrees, counter-clockwise
  bool textCentred = false;
  drawing::DimText text;
  bool valid = false;
};

// One upright line of text of a view label or callout, placed through the
// transform; nothing below 1.5 device pixels.
void drawSheetText(QPainter* painter, const QTransform& transform, QPointF at, double height,
                   const QString& text, int alignment, const QColor& colour);

// The base key of a view's projection with its breakout part.
QString viewGeometryKey(const drawing::View& view);

// How the sheet names a view: its caption, else what kind of view it is.
QString viewName(const drawing::View& view);

// Why the title block's logo at path cannot be drawn; empty when it can or
// when no logo is set.
QString logoProblem(const QString& path);

class DrawingWindow : public QMainWindow {
  Q_OBJECT

 public:
  enum Tool {
    ToolSelect = 0,
    ToolDimension = 1,
    ToolNote = 2,
    ToolSurface = 3,
    ToolDetail = 4,
    ToolBreakout = 5,
    ToolGdt = 6,
    ToolDatum = 7,
    ToolBalloon = 8,
  };

  // Thrown by geometry() when the user cancels the wait; the command that
  // asked ends without a change (runCommand catches it).
  struct WaitCancelled {};

  DrawingWindow(DocumentController* controller, int sheetIndex, QWidget* parent);
  ~DrawingWindow() override;

  // Where the cursor is on the sheet (mm), and the view, dimension and note
  // selected (0: none).
  drawing::P2& sheetCursor() { return sheetCursor_; }
  int& selectedDim() { return selectedDim_; }
  int& selectedView() { return selectedView_; }
  int& selectedNote() { return selectedNote_; }
  DocumentController* controller() const { return controller_; }
  // The sheet shown.
  int& sheetIndex() { return sheetIndex_; }
  SheetCanvas* canvas() const { return canvas_; }
  QComboBox* formatCombo() const { return formatCombo_; }
  QComboBox* scaleCombo() const { return scaleCombo_; }
  QLabel* hintLabel() const { return hintLabel_; }
  // The click tool in use (DrawingTools.h); ToolSelect: none.
  int& tool() { return tool_; }
  int tool() const { return tool_; }
  // 0 single, 1 chain, 2 baseline dimensions.
  int& dimMode() { return dimMode_; }
  QComboBox* dimModeCombo() const { return dimModeCombo_; }
  QTabBar* sheetTabs() const { return sheetTabs_; }
  // The window's commands by id: its ribbon, the new-sheet button, the
  // command search and the shortcuts show their actions (CommandRegistry.h).
  const QMap<QString, QAction*>& actions() const { return actions_; }
  CommandRegistry* commands() const { return commands_.get(); }
  // Whether undo and redo may step the shared history now: not while the
  // main window edits a sketch or a feature on it. Unset: always.
  std::function<bool()>& editsAllowed() { return editsAllowed_; }
  // Exact projections by key; one put here is taken as the view's exact projection.
  std::map<QString, drawing::ViewProjection>& geometryCache() { return geometryCache_; }
  const std::map<QString, drawing::ViewProjection>& geometryCache() const { return geometryCache_; }

  // Undo (back) or redo on the document's history, shared with the main
  // window, then the sheet shown again as the history left it.
  void stepHistory(bool back);
  // Format, scale, title block and sheet tabs as the current sheet has them;
  // the hint line names what of the sheet cannot be drawn.
  void showSheetValues();
  void buildUi();
  // Grows the document's sheets up to the current index first.
  drawing::Sheet& currentSheet();
  drawing::View* findView(int id);
  // Leaves the click tool in use (its clicks dropped) and enters that one
  // on the tool stack; ToolSelect leaves it only.
  void setTool(int tool);
  // Escape on the sheet: the tool's pending clicks first, then the tool.
  void escape();
  // The click tool of that class (DrawingTools.h), there whether in use or not.
  template <class Tool>
  Tool& clickTool() {
    return static_cast<Tool&>(*tools_.at(Tool::kId));
  }
  // The one in use; null while selecting.
  DrawingTool* activeTool();
  // Whether that click tool is entered on the window's tool stack.
  bool toolEntered(int tool) const;
  // Ignored for an index outside the sheets.
  void showSheet(int index);

  // The exact projection of a view, waiting for it; in a shown window a wait
  // over 300 ms shows a progress dialog whose cancel throws WaitCancelled.
  const drawing::ViewProjection& geometry(const drawing::View& view);
  // For painting and layout: the exact projection when it is there, else the
  // preview once 150 ms have passed; the exact one replaces it later.
  const drawing::ViewProjection& layoutGeometry(const drawing::View& view);
  // The compound the views show; empties the cache when the bodies changed.
  TopoDS_Shape viewShape(double explode);
  // Why no view of the bodies shown can be projected, naming the first body
  // too costly to project; empty when they can. Every view then stays empty.
  QString viewRefusal();
  // The most knot spans of one spline face that the views project;
  // drawing::kMaxProjectedSplineSpans unless a test lowers it to meet the
  // refusal with a small body.
  void setMostProjectedSplineSpans(double spans) {
    mostProjectedSplineSpans_ = spans;
    viewRefusal_.reset();
  }
  std::map<int, std::array<double, 3>> explodeOffsets(double factor);
  drawing::P2 toSheet(const drawing::View& view, drawing::P2 p);
  drawing::P2 fromSheet(const drawing::View& view, drawing::P2 q);
  drawing::View* viewAt(drawing::P2 q);
  drawing::P2 leaderEnd(const drawing::View& view, const drawing::ViewProjection& projection,
                        drawing::P2 start, drawing::P2 direction);
  // A callout's leader on the sheet: from the anchor k to the shaft's end e,
  // then under the text to f; false for a callout without a direction.
  bool calloutLeader(const drawing::View& view, const drawing::ViewProjection& projection,
                     const drawing::Callout& callout, drawing::P2* k, drawing::P2* e, drawing::P2* f);
  // One undo entry, then the scale combo, the title-block values and the canvas follow.
  void recordChange(const QString& label);
  // The status row's hint line.
  void setHint(const QString& text);
  // The hint line back to the prompt of the tool in use; a problem of the
  // sheet still there is named again by the next report.
  void showPrompt();
  // What the written drawing will not show as the sheet means it: per sheet
  // (named when there are several) dimensions without a view or no longer
  // measuring their view, views outside the drawing area, then a logo left
  // out. Expects the exact projections to be there.
  QStringList exportWarnings(bool allSheets);
  // Whether the dimension's points no longer lie on its view's exact
  // projection (false while only a preview is there).
  bool dimOutdated(const drawing::Dim& dim);

  // Runs a command of the ribbon; a cancelled wait ends it with its hint.
  template <class Command>
  void runCommand(Command command) {
    try {
      command();
    } catch (const WaitCancelled&) {
      showWaitCancelled();
    }
  }

  // Waits for exact projections without the progress dialog (runs nobody watches).
  void setQuietWaits(bool quiet) { quietWaits_ = quiet; }

  // The status row's report of the exact projections being computed.
  QLabel* progressLabel() const { return progressLabel_; }
  QToolButton* cancelButton() const { return cancelButton_; }

  // Sheets, views and title block; the dimension, annotation and output
  // commands (each filled in with its own part of the editor).
  void insertStandardViews();
  void insertView(int type, double explode);
  void titleBlockValues();
  void updateSheetTabs();
  void newSheet();
  void deleteSheet(int index);
  void renameSheet(int index);
  void showSheetTabMenu(const QPoint& pos);
  // Replaces the current sheet's dimensions; records nothing and asks nothing.
  void autoDimension();
  // The box on the sheet that a dimension's lines and text take; null when
  // nothing of it is drawn.
  QRectF dimBounds(const drawing::Dim& dim);
  // Whether every dimension lies inside the frame, off the title block and off
  // the other views.
  bool dimensionsFitTheFrame();
  // Where the notes tied to views point on the sheet and where they stand,
  // by note id; keepNotesBeside moves each note by as much as its anchor
  // moved since, so that frames and datums stay beside what they point at
  // when views move or change their scale.
  struct NotePlaces {
    std::map<int, drawing::P2> anchors;
    std::map<int, drawing::P2> pos;
    // The boxes of the views the notes belong to, by view id.
    std::map<int, QRectF> viewBoxes;
  };
  NotePlaces notePlaces();
  void keepNotesBeside(const NotePlaces& before);
  // Whether the views, the dimensions and the frames, datums and balloons lie
  // inside the frame, off the title block, and no view over another.
  bool sheetFitsDrawingArea();
  // Everything drawn on the current sheet as the clearance rules see it
  // (drawing/SheetClearance.h): views with their outlines and captions,
  // dimensions' lines and texts, symbols and inspection numbers, each owned
  // by its dimension's or note's id (the sheet's ids are shared by all).
  std::vector<drawing::SheetItem> sheetItems();
  // A dimension's lines with its arrowheads, and its text; none when nothing of it is drawn.
  std::vector<drawing::SheetItem> dimensionItems(const drawing::Dim& dim);
  // The names of what comes near something it must keep off, leaves the
  // drawing area or lies on the title block, each once, in sheet order.
  QStringList crowdedItems();
  // The names of the dimensions, symbols and inspection numbers that reach
  // over the frame or lie on the title block, each once, in sheet order; a
  // caption goes with its view.
  QStringList itemsOverTheEdge();
  // What stands in the sheet's lower right corner and nothing may cover:
  // the title block, with the parts list on it when that is shown.
  QRectF titleCorner();
  // Places the first standard views again with room for their dimensions,
  // the notes tied to them moving along; with mayShrink the scale goes down
  // until everything fits the drawing area. Whether it fits.
  bool layOutStandardViews(bool mayShrink);
  // Dimensions a grown view now covers step out of it, each side's stack
  // together, to the sheet's first automatic distance from its edge.
  void keepDimensionsOffViews();
  // The same after a change of paper, scale or model, with its hint.
  // A scale given is the one the sheet had before the change, which the hint
  // tells a reduction from; else the sheet's scale now.
  void layOutAgain(bool mayShrink, double scaleBefore = 0);
  // After automatic dimensions: standard views move apart (and the scale goes
  // down when that is not enough) so that the dimensions fit; otherwise a hint.
  void makeRoomForDimensions();
  // A dimension's text on an outline, another dimension or over the frame
  // reads as neither: a linear one's text moves along its line to the
  // nearest free place, a diameter's leader turns, then grows, until text and
  // leader stand clear. Where nothing does, it stays and the hint names it.
  void clearDimensionTexts();
  // The ribbon's "Auto-Maße": asks before replacing dimensions, then records.
  void autoDimensionCommand();
  void editStyle();
  void autoBalloons();
  // Completes the current sheet into a sample drawing; records its own steps.
  void autoDrawing();
  void showInspectionPlan();
  void editTitleBlock();
  void exportDrawing();
  void resetDimensionChain();

  // Drawing files, written atomically: a failure leaves an existing file as
  // it was. Each waits for the exact projections of the views it writes; a
  // wait the user cancels throws WaitCancelled before anything is written.
  // The PDF holds every sheet (sheets without views are left out when there
  // are several); false when no page was begun. The others hold the current sheet.
  bool writeSheetsPdf(const QString& path);
  bool writeSheetSvg(const QString& path);
  bool writeSheetPng(const QString& path);
  bool writeSheetDxf(const QString& path);
  // The inspection plan of the current sheet: CSV for a path ending in
  // ".csv" (any case), else PDF. Never asks the user anything.
  bool writeInspectionPlan(const QString& path);
  // The bytes those two would write, for callers that write several files
  // together; empty when no PDF could be made.
  QByteArray sheetsPdf();
  QByteArray inspectionPlanFile(bool csv);
  // The current sheet's plan; rows of dimensions that no longer measure
  // their view say so in their characteristic, counted in outdated.
  std::vector<drawing::InspectionRow> inspectionRows(int* outdated);

  // Title block of the current sheet and, above it, the document's parts list
  // (the callers draw the list only for a sheet with "bom" set).
  void drawTitleBlock(SheetSink& sink);
  void drawPartsList(SheetSink& sink);

  // The whole current sheet; transform maps sheet mm to the device. On screen
  // the selection is highlighted and the tools' previews follow the cursor.
  // Leaves the painter's transform at the identity.
  void paintSheet(QPainter* painter, const QTransform& transform, bool onScreen);

  // The dimension tool (forwards to DimensionTool) and dimension drawing.
  DimPick pickGeometry(const drawing::View& view, drawing::P2 sheetPoint, double tolerance);
  std::optional<drawing::Dim> dimensionFromPicks(drawing::P2 sheetPoint);
  void placeDimension(drawing::Dim& dim, drawing::P2 sheetPoint);
  DimGeometry dimGeometry(const drawing::Dim& dim);
  void paintDimension(QPainter& painter, const QTransform& sheetToDevice, const DimGeometry& geometry,
                      QColor colour);
  int dimensionAt(drawing::P2 sheetPoint, double tolerance);
  void dimensionTool(drawing::P2 sheetPoint, double tolerance);
  void editDimension(int id);
  void dimensionMenu(int id, QPoint globalPos);
  // A click for the note or the surface tool, whichever is in use.
  void surfaceNoteTool(drawing::P2 click, double tolerance);
  int noteAt(drawing::P2 point, double tolerance);
  void paintNotes(QPainter& painter, const QTransform& sheetToDevice, bool onScreen);
  // A click for the placement tool in use (detail, breakout, GD&T frame,
  // datum, balloon).
  void placeAnnotation(drawing::P2 click, double tolerance);
  void editAnnotation(int noteId);
  // Writes the fields back only when the user accepts.
  bool gdtDialog(drawing::Note& note);
  void drawAnnotations(SheetSink& sink, bool onScreen);
  QRectF gdtFrameRect(const drawing::Note& note);
  // The inspection numbers of the current sheet with their centres on the
  // sheet: beside their dimension text or frame, clear of the other texts,
  // frames, balloons, leaders and numbers where a place beside allows it.
  std::vector<std::pair<int, drawing::P2>> inspectionMarks();
  // On the sheet: through the note's view while it exists, else as stored.
  drawing::P2 noteAnchor(const drawing::Note& note);

 private:
  struct Pending {
    std::unique_ptr<drawing::ProjectionJob> job;
    // Applied to the preview and the final alike, on the GUI thread.
    int type = 0;
    bool section = false;
    TopoDS_Shape cut;  // section views: what the hatching covers
    double spacing = 0;
    bool callouts = false;
    std::vector<drawing::ThreadMark> marks;
    int percent = -1;
    bool preview = false;  // the preview has arrived
    // Painting took the preview meanwhile: the status row reports this job.
    bool background = false;
  };

  void paintViewLines(QPainter* painter, const drawing::View& view, const drawing::ViewProjection& g, bool a4,
                      bool selected);
  void paintCallouts(QPainter* painter, const QTransform& transform, const drawing::View& view,
                     const drawing::ViewProjection& g);
  // The text under (or, for a detail, over) a view; none for a plain view.
  struct Caption {
    QString text;
    QPointF at;
    double height = 2.5;
    int alignment = 0;
    QRectF box() const;  // sheet mm, y up
  };
  std::optional<Caption> viewCaption(const drawing::View& view, const drawing::ViewProjection& g,
                                     double factor);
  void paintViewLabel(QPainter* painter, const QTransform& transform, const drawing::View& view,
                      const drawing::ViewProjection& g, double factor);
  void paintPreviews(QPainter* painter, const QTransform& transform);

  // The ribbon row in its sideways scroll area, and the status row of sheet
  // tabs, hint and projection progress (parts of buildUi).
  QWidget* buildRibbon();
  QWidget* buildStatusRow();
  // The window's commands, each a row of its registry; undo, redo and the
  // command search apart.
  void registerCommands();
  void registerHistoryCommands();
  // The ribbon button of the command, appended to the ribbon row; one that
  // opens a menu shows the command's looks and is given its menu after.
  QToolButton* addRibbonButton(const QString& id, bool opensMenu);
  void fillViewMenu(QToolButton* button);
  void fillBalloonMenu(QToolButton* button);
  void toggleSection();
  void toggleHiddenEdges();
  // Dimensions whose view is gone or whose points the model left, views
  // outside the drawing area and a logo that cannot be drawn; empty when
  // everything can be drawn as meant.
  QString sheetProblems();
  // The same without the logo, which is no matter of one sheet.
  QStringList sheetDrawingProblems();
  // The captions of the views that reach over the frame, the title block or
  // the parts list.
  std::vector<QString> viewsOutsideDrawingArea();
  // The problems in the hint line once they are known or have changed.
  void reportSheetProblems();
  void showWaitCancelled();
  // The exact projections of the current sheet's views, or of every sheet's;
  // the current sheet index is kept.
  void awaitExactViews(bool allSheets);

  // The projection of a plain or section view, started on a worker when none runs.
  Pending& startProjection(const drawing::View& view, const QString& key);
  void deliver(const QString& key, drawing::ViewProjection projection, bool preview);
  void failProjection(const QString& key, const QString& message);
  // Runs the queued deliveries of that key's job, and no other event.
  void takeDeliveries(const QString& key);
  // Waits for the exact result; false when the user cancelled.
  bool waitForFinal(const QString& key);
  // A detail or breakout from its nested projections; *final stays true only
  // when all of them were exact.
  drawing::ViewProjection composeDetail(const drawing::View& view, const drawing::View& parentCopy,
                                        bool exact, bool* final);
  drawing::ViewProjection composeBreakout(const drawing::View& view, bool exact, bool* final);
  bool isFinal(const drawing::View& view);
  const drawing::ViewProjection& projection(const drawing::View& view, bool exact);
  void cancelBackground();
  void updateProgress();
  void dropProjections();
  // Bodies' load errors and visibility, shown once per change of the bodies.
  void reportBodies(bool anyVisible);
  double viewFactor(const drawing::View& view);
  // sheetFitsDrawingArea for the views of those ids and what belongs to
  // them; none: every view.
  bool fitsDrawingArea(const std::set<int>& subjects);
  // The first plain view of each standard type, as the layout places them.
  std::set<int> standardViewIds();
  // Whether the controller still holds the document the window was opened on.
  bool ownDocument() const;
  // After any change of the document, made here or elsewhere (the main
  // window's model, its undo): the sheet's values, tabs, hint and canvas as
  // the document now has them.
  void followDocument();
  // Combos, title-block values and tabs as the current sheet has them.
  void followSheetValues();

  drawing::P2 sheetCursor_;
  int selectedDim_ = 0;
  int selectedView_ = 0;
  int selectedNote_ = 0;
  DocumentController* controller_ = nullptr;
  const model::Document* document_ = nullptr;
  int sheetIndex_ = 0;
  SheetCanvas* canvas_ = nullptr;
  QComboBox* formatCombo_ = nullptr;
  QComboBox* scaleCombo_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  int tool_ = ToolSelect;
  int dimMode_ = 0;
  QComboBox* dimModeCombo_ = nullptr;
  QTabBar* sheetTabs_ = nullptr;
  QMap<QString, QAction*> actions_;
  std::unique_ptr<CommandRegistry> commands_;
  std::function<bool()> editsAllowed_;
  // Exact projections by key. A std::map: references into it stay valid
  // while other entries are added.
  std::map<QString, drawing::ViewProjection> geometryCache_;
  quint64 bodyFingerprint = 0;
  // The bodies changed since the views were last exact.
  bool modelChanged_ = false;
  // Where the window itself last put each standard view, by sheet and view
  // id: a view still there was not placed by the user, even when a change of
  // the model has since moved its standard place.
  std::map<std::pair<int, int>, drawing::P2> laidOut_;
  void rememberLayout();
  bool laidOutByWindow(const drawing::View& view) const;
  // The scale the user or the arrangement chose in this window for each
  // sheet index, before any reduction to make things fit: a sheet shrunk to
  // fit smaller paper or a larger model gets it back where it fits again.
  std::map<int, double> chosenScale_;
  // The scale a layout starts from and shrinks from where it must: the
  // user's, else the largest at which the bare views fit.
  double layoutStartScale();
  double automaticScale();
  bool quietWaits_ = false;
  QLabel* progressLabel_ = nullptr;
  QToolButton* cancelButton_ = nullptr;

  QHBoxLayout* ribbonRow_ = nullptr;
  template <class Tool>
  void addTool() {
    tools_[Tool::kId] = std::make_unique<Tool>(*this);
  }

  // The click tools by id, and the stack the one in use is entered on.
  std::map<int, std::unique_ptr<DrawingTool>> tools_;
  std::unique_ptr<ActiveTools> toolStack_;
  std::map<QString, std::unique_ptr<Pending>> pending_;
  std::map<QString, drawing::ViewProjection> previews_;
  // Keys whose exact computation the user cancelled in the status row:
  // painting keeps their preview instead of starting again.
  std::set<QString> cancelled_;
  // Details and breakouts composed from previews, built again once exact.
  std::set<QString> compositePreviews_;
  QString bodiesReport_;                // the last report on the bodies in the hint line
  QString reportedProblems_;            // the sheet's problems last put in the hint line
  std::optional<QString> viewRefusal_;  // of the bodies in the cache
  double mostProjectedSplineSpans_ = drawing::kMaxProjectedSplineSpans;
  // The fingerprinted shapes stay alive with the cache, so that no rebuilt
  // body can reuse a freed address and pass for an old one.
  std::vector<TopoDS_Shape> fingerprintShapes_;
  static const drawing::ViewProjection kEmpty;
};

}  // namespace tvk::app
