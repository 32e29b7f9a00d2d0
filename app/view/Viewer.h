// The interactive 3D view: the kernel's viewer, view and interactive context
// rendered with OpenGL into a Qt OpenGL widget, which is at the same time the
// kernel's view controller for navigation, highlighting and picking. The scene
// and every panel put their presentations into `context` and then call
// requestRedraw.
#pragma once

#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <AIS_ViewController.hxx>
#include <AIS_ViewCube.hxx>
#include <Bnd_Box.hxx>
#include <Graphic3d_ClipPlane.hxx>
#include <OpenGl_FrameBuffer.hxx>
#include <Standard_Version.hxx>
#include <V3d_DirectionalLight.hxx>
#include <V3d_TypeOfOrientation.hxx>
#include <V3d_View.hxx>
#include <V3d_Viewer.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <QEvent>
#include <QImage>
#include <QJsonObject>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <vector>

class QTimer;
class QTouchEvent;

namespace tvk::app {

class InputHandler;

class Viewer : public QOpenGLWidget, public AIS_ViewController {
  Q_OBJECT

 public:
  // Builds the whole scene environment; no OpenGL call happens before Qt
  // calls initializeGL.
  explicit Viewer(QWidget* parent = nullptr);
  ~Viewer() override;

  // After any change of camera or presentations: invalidates the view, starts
  // the path-tracing accumulation anew and schedules a repaint.
  void requestRedraw();
  void forceRedraw() { requestRedraw(); }
  // 0 rasterised, 1 ray traced, 2 path traced. The caller rebuilds the scene
  // afterwards: body edges are shown only in mode 0.
  // Path tracing where it cannot run ray-traces and says so (pathTracingFailed).
  void setRenderMode(int mode, bool shadows, bool reflections);
  // Path tracing stays off from here on: the view ray-traces.
  void fallBackFromPathTracing();
  // A plane becomes the single capped section plane; null removes it.
  void setClipPlane(const gp_Pln* plane);
  void setViewCubeVisible(bool on);
  void setBackgroundGradient(const Quantity_Color& top, const Quantity_Color& bottom);

  // Navigation and input.
  void applyMouseGestures();
  // 0 orbits with the middle button, 1 pans with it.
  void setNavigationStyle(int style);
  // Left-button drags orbit (touchpads); left clicks do nothing.
  void setPanMode(bool on);
  void setLeftDragOrbit(bool on) { setPanMode(on); }
  // Steps of π/400 radians about the camera's up and right axes through the
  // gravity point.
  void orbitBy(double dx, double dy);
  // Logical pixels; positive dy moves the scene up.
  void panBy(double dx, double dy);
  // Relative; factors of 0 or below are ignored.
  void zoomBy(double factor);
  // Hands a synthetic mouse event straight to the view's own handlers.
  void sendMouseEvent(QEvent::Type type, const QPointF& pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons);
  void resetTouchState();
  void handleTouch(QTouchEvent* event);

  // Camera, views and images. Fitting places the box of what is shown, with a
  // margin, in the part of the view that the view cube and the overlays along
  // the bottom leave free (clearArea).
  void fitAll(bool animate);
  // Fits into that part of clearArea only (beside a dialog over the view).
  void fitInto(const QRect& area, bool animate);
  // Fits, animated, when what is shown does not lie whole in clearArea, or a
  // turn under way would end where it was fitted before the area changed: a
  // panel that opened over the model moves it beside itself.
  void fitWhenCovered();
  // The panels that fitWhenCovered moved the model beside closed: the camera
  // goes back to where it stood before, unless the view was turned, zoomed
  // or fitted since.
  void giveRoomBack();
  // Animates back to `camera` while the view still stands where a move
  // aside put it (`movedTo`): nobody turned, zoomed or fitted it since.
  void returnTo(const Handle(Graphic3d_Camera) & camera, const Handle(Graphic3d_Camera) & movedTo);
  // A copy of the camera as it stands once a running animation ends.
  Handle(Graphic3d_Camera) settledCamera() const;
  void setStandardView(V3d_TypeOfOrientation orientation, bool animate);
  // Looks perpendicularly onto the plane, from at least 50 mm.
  void setCamera(const gp_Ax3& plane, bool animate);
  void setPerspective(bool on);
  bool isPerspective() const;
  // Fits the displayed box into clearArea, or into the part of it `within`
  // when that is not null, for this camera (the view's own or one an
  // animation ends at); false for an empty box.
  bool fitCamera(const Handle(Graphic3d_Camera) & camera, const QRect& within = {}) const;
  // The box fitting places: the displayed objects and what the input handler draws.
  Bnd_Box fitBox() const;
  // Whether the box of what is shown projects inside the area, the whole
  // widget when it is null (true for an empty view).
  bool showsWhole(const QRect& area = {}) const;
  // Logical pixels of the widget not covered by the view cube, nor by the
  // bottom strip of fitBottomInset pixels, the top strip of fitTopInset and
  // the left strip of fitLeftInset, nor by a colour legend at the right edge.
  QRect clearArea() const;
  // A window over the view that works on the model (the macro dialog): while
  // it shows, clearArea keeps to the largest part of the view it leaves free,
  // so that a model made or fitted meanwhile stays in sight beside it.
  void keepClearOfWindow(QWidget* window);
  // Whether such a window lies over the view now.
  bool windowOverView() const;
  // Where the view cube with its axes stands, in logical pixels of the
  // widget; null while it is hidden. Overlays at the right keep below it.
  QRect viewCubeArea() const;
  QJsonObject cameraToJson() const;
  // A record with a degenerate up direction, eye equal to centre or numbers
  // that give no finite camera is ignored.
  void cameraFromJson(const QJsonObject& record, bool animate);
  // The point of the plane under the widget position; false leaves `point`.
  bool pointOnPlane(const QPoint& widgetPos, const gp_Pln& plane, gp_Pnt& point) const;
  QPoint projectToWidget(const gp_Pnt& point) const;
  // The model length of one logical pixel.
  double pixelSize() const;
  // Calls `after` on the receiver's thread each time the window shows a frame
  // the view drew anew. The widget's frameSwapped comes after every
  // composition of the window, also one that the repaint of a widget over
  // the view caused: repainting that widget on each of them never ends.
  template <class F>
  void afterEachFrame(QObject* receiver, F after) {
    connect(this, &QOpenGLWidget::frameSwapped, receiver,
            [this, seen = framesDrawn, after = std::move(after)]() mutable {
              if (framesDrawn == seen) return;
              seen = framesDrawn;
              after();
            });
  }
  // The frame as shown, with the view cube; null while the view is not shown.
  QImage grabImage();
  // An offscreen rendering of the given pixel size without the view cube; the
  // shown frame when that is impossible or the size is beyond 16384 pixels a
  // side or 64 megapixels.
  QImage renderImage(int width, int height);

  // Controller callbacks.
  void handleViewRedraw(const Handle(AIS_InteractiveContext) & ctx, const Handle(V3d_View) & v) override;
  void OnSelectionChanged(const Handle(AIS_InteractiveContext) & ctx, const Handle(V3d_View) & v) override;
#if OCC_VERSION_HEX >= 0x070700
  void OnSubviewChanged(const Handle(AIS_InteractiveContext) &, const Handle(V3d_View) &,
                        const Handle(V3d_View) &) override {}
#endif

  // Window listener: the widget receives its events from Qt, not from here.
  void ProcessExpose() override {}
  void ProcessConfigure(bool) override {}
  void ProcessInput() override {}
  void ProcessFocus(bool activated) override;
  void ProcessClose() override {}

  // The kernel side. The scene, the panels and the editors work on these
  // directly. `context` hides QOpenGLWidget::context(), which the view itself
  // reaches by its full name.
  Handle(V3d_Viewer) v3dViewer;
  Handle(V3d_View) view;
  Handle(AIS_InteractiveContext) context;
  Handle(AIS_ViewCube) viewCube;
  // The cube's axis letters, shown and hidden with it.
  Handle(AIS_InteractiveObject) cubeAxisLabels;
  Handle(Graphic3d_ClipPlane) clipPlane;
  Handle(AIS_Shape) groundPlane;
  Handle(V3d_DirectionalLight) shadowLight;
  // The origin and datum planes' layer: drawn before the bodies, which cover
  // them, and picked only where no body lies under the cursor.
  Graphic3d_ZLayerId planeLayer = Graphic3d_ZLayerId_Default;

  // The editor that currently takes over the input, not owned; written
  // directly by the sketch editor.
  InputHandler* inputHandler = nullptr;
  int navigationStyle = 0;
  bool viewCubeVisible = true;
  // The height of the overlays along the bottom (the view bar); written by the window.
  int fitBottomInset = 0;
  // The same along the top (the sketch bar while a sketch is edited).
  int fitTopInset = 0;
  // The width of the panels along the left edge (the feature panel, a side panel).
  int fitLeftInset = 0;
  bool firstFrameDone = false;
  // Frames the view drew, so far.
  quint64 framesDrawn = 0;
  bool panMode = false;
  int renderMode = 0;
  // Frames requested since the last change while path tracing.
  int pathTracingFrames = 0;
  // Set once path tracing gave a black frame on the graphics in use: asking
  // for it then ray-traces (and says so again).
  bool pathTracingUnavailable = false;
  // Two-finger scrolling orbits (true) or zooms; written by the main window.
  bool touchpadOrbit = true;

  // Mouse capture and touch gestures.
  QPoint pressPos;
  Qt::MouseButton pressButton = Qt::NoButton;
  bool dragStarted = false;
  // 0 none, 1 left press in pan mode, 2 right press.
  int capturedButton = 0;
  // The left press fell on the view cube: its release turns the view, even
  // while an editor has the view.
  bool pressOnCube = false;
  QPointF touchStart, touchLast, pinchCentre, lastTapPos;
  qint64 lastTapTime = 0;  // ms since the epoch, 0 = none
  double pinchDistance = 0;
  bool touchMoved = false, touchForwarding = false, twoFingerActive = false, longPressFired = false;
  QTimer* longPressTimer = nullptr;

 Q_SIGNALS:
  void selectionChanged();
  void hovered();
  void contextMenuAt(QPoint globalPos);
  void initialized();
  // Path tracing gave a black frame; the view ray-traces instead.
  void pathTracingFailed();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void initializeGL() override;
  void resizeGL(int, int) override {}
  void paintGL() override;
  // The OpenGL context cannot be used: tells the user why, then ends the run
  // with exit code 1.
  void failOpenGl();

 private:
  // Fits the depth range to what is shown. Geometry too far out for the
  // depth range (a coordinate near the largest double) makes the kernel throw;
  // the camera then keeps the range it had instead of ending the program.
  void fitDepth();
  int legendCover() const;
  void setUpScene();
  void setUpViewCube();
  void displayViewCube();
  // Takes the cube and its letters out of the view: erased (kept for a later
  // display) or removed.
  void hideViewCube(bool remove);
  void rebuildGroundPlane();
  void switchLights();
  // Looks at an accumulated path-traced frame; a black one ends path tracing.
  void probePathTracing();
  Aspect_Drawable nativeWindow();
  // The kernel's default framebuffer wraps the one Qt has bound; null when
  // that fails.
  Handle(OpenGl_FrameBuffer) wrapQtFramebuffer();
  Graphic3d_Vec2i devicePoint(const QPointF& pos) const;
  // Whether the view cube lies under the widget position.
  bool viewCubeAt(const QPoint& pos) const;
  void panDevicePixels(double dx, double dy);
  void onLongPress();
  void tap(const QPointF& pos);
  // Animates from `start` to the view's current camera.
  void animateCamera(const Handle(Graphic3d_Camera) & start, double seconds);
  // Animated from the camera before `change`, or a plain redraw.
  template <typename Change>
  void changeCamera(bool animate, double seconds, Change change);

  // Where the camera stood before fitting moved the model beside the panels,
  // and where that fit put it; null while nothing was moved aside.
  Handle(Graphic3d_Camera) beforeCover_;
  Handle(Graphic3d_Camera) coveredAt_;
  // The part of the widget the shown windows of keepClearOfWindow leave
  // free; null while none lies over it.
  QRect besideWindowsOver() const;
  std::vector<QPointer<QWidget>> windowsOver_;
};

// The largest part of `view`, all in the same coordinates, that `tool`
// leaves free at one of its sides; the whole view when it covers none.
QRect freeBeside(const QRect& view, const QRect& tool);

// Black all over (a few bright pixels allowed): what a path tracer that cannot
// run on the graphics in use delivers.
bool isBlackPicture(const QImage& image);

}  // namespace tvk::app
