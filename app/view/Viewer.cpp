#include "app/view/Viewer.h"

#include "app/platform/CrashLog.h"
#include "app/platform/MessageBoxes.h"
#include "app/theme/Theme.h"
#include "app/view/GlRenderer.h"
#include "app/view/OcctColor.h"
#include "app/view/ViewCubeLetters.h"

#include <array>

#include <Aspect_DisplayConnection.hxx>
#include <Aspect_NeutralWindow.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Graphic3d_BSDF.hxx>
#include <Graphic3d_MaterialAspect.hxx>
#include <Graphic3d_TransformPers.hxx>
#include <Graphic3d_ZLayerSettings.hxx>
#include <OpenGl_Context.hxx>
#include <OpenGl_FrameBuffer.hxx>
#include <OpenGl_GraphicDriver.hxx>
#include <OpenGl_View.hxx>
#include <OpenGl_Window.hxx>
#include <Prs3d_ShadingAspect.hxx>
#include <Prs3d_Text.hxx>
#include <Prs3d_TextAspect.hxx>
#include <SelectMgr_Selection.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <V3d_AmbientLight.hxx>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tvk::app {

namespace {

// A click on the cube turns the camera and fits what is shown into the part
// of the view no overlay covers, as the fit command does.
class FittingViewCube : public AIS_ViewCube {
 public:
  explicit FittingViewCube(const Viewer& viewer) : viewer_(viewer) {}
  void viewFitAll(const Handle(V3d_View) & view, const Handle(Graphic3d_Camera) & camera) override {
    if (!viewer_.fitCamera(camera)) AIS_ViewCube::viewFitAll(view, camera);
  }

 private:
  const Viewer& viewer_;
};

// Makes the kernel draw into the framebuffer object QOpenGLWidget renders to,
// telling it that this target is no sRGB buffer.
// The letters at the cube's axis tips, drawn in a layer above the cube. Drawn
// inside the cube's own presentation, the letter of an axis pointing away from
// the viewer lies behind the box (Y in the isometric view) and cannot be read.
class CubeAxisLabels : public AIS_InteractiveObject {
 public:
  CubeAxisLabels(const Handle(AIS_ViewCube) & cube, const Quantity_Color& color) : cube_(cube) {
    myDrawer->SetTextAspect(makeAspect(color, cube->FontHeight()));
    // A letter behind the cube shows as faintly as the arrow seen through it.
    Quantity_Color faint;
    faint.SetValues(0.5 * color.Red() + 0.5 * cube->BoxColor().Red(),
                    0.5 * color.Green() + 0.5 * cube->BoxColor().Green(),
                    0.5 * color.Blue() + 0.5 * cube->BoxColor().Blue(), Quantity_TOC_RGB);
    faint_ = makeAspect(faint, cube->FontHeight());
    SetTransformPersistence(cube->TransformPersistence());
    SetInfiniteState(true);
  }

  // Where the cube ends its axis arrows, in its own pixel units.
  static gp_Pnt tip(const AIS_ViewCube& cube, const gp_Dir& axis) {
    const double corner = cube.Size() * 0.5 + cube.BoxFacetExtension() + cube.AxesPadding();
    const double length = cube.Size() + 2.0 * cube.BoxFacetExtension() + cube.AxesPadding();
    // The kernel's arrow head adds a fifth of the shaft; the letter sits a little beyond it.
    const double reach = length * 1.2 + kCubeLabelGap;
    return gp_Pnt(-corner, -corner, -corner).Translated(gp_Vec(axis) * reach);
  }

  // True when a letter went behind the cube or came out from behind it for
  // this camera, so that the letters are to be drawn anew.
  bool followCamera(const Graphic3d_Camera& camera) {
    const gp_Dir towardViewer = camera.Direction().Reversed();
    // A letter touching the cube's outline counts as behind it.
    const double half =
        cube_->Size() * 0.5 + cube_->BoxFacetExtension() + myDrawer->TextAspect()->Height() * 0.5;
    std::array<bool, 3> behind{};
    for (int i = 0; i < 3; ++i)
      behind[size_t(i)] = behindViewCube(tip(*cube_, kAxes[i].second), half, towardViewer);
    if (behind == behind_) return false;
    behind_ = behind;
    return true;
  }

  void Compute(const Handle(PrsMgr_PresentationManager) &, const Handle(Prs3d_Presentation) & presentation,
               const Standard_Integer mode) override {
    if (mode != 0) return;
    presentation->SetInfiniteState(true);
    for (int i = 0; i < 3; ++i) {
      const Handle(Graphic3d_Group) group = presentation->NewGroup();
      Prs3d_Text::Draw(group, behind_[size_t(i)] ? faint_ : myDrawer->TextAspect(),
                       TCollection_ExtendedString(kAxes[i].first), tip(*cube_, kAxes[i].second));
    }
  }
  void ComputeSelection(const Handle(SelectMgr_Selection) &, const Standard_Integer) override {}

 private:
  static Handle(Prs3d_TextAspect) makeAspect(const Quantity_Color& color, double height) {
    Handle(Prs3d_TextAspect) aspect = new Prs3d_TextAspect();
    aspect->SetColor(color);
    aspect->SetHeight(height);
    aspect->SetHorizontalJustification(Graphic3d_HTA_CENTER);
    aspect->SetVerticalJustification(Graphic3d_VTA_CENTER);
    aspect->Aspect()->SetStyle(Aspect_TOST_ANNOTATION);
    return aspect;
  }

  static constexpr double kCubeLabelGap = 4;
  static inline const std::pair<const char*, gp_Dir> kAxes[3] = {
      {"X", gp::DX()}, {"Y", gp::DY()}, {"Z", gp::DZ()}};
  Handle(AIS_ViewCube) cube_;
  Handle(Prs3d_TextAspect) faint_;
  std::array<bool, 3> behind_{};
};

class QtFrameBuffer : public OpenGl_FrameBuffer {
  DEFINE_STANDARD_RTTI_INLINE(QtFrameBuffer, OpenGl_FrameBuffer)
 public:
  void BindBuffer(const Handle(OpenGl_Context) & gl) override {
    OpenGl_FrameBuffer::BindBuffer(gl);
    gl->SetFrameBufferSRGB(true, false);
  }
  void BindDrawBuffer(const Handle(OpenGl_Context) & gl) override {
    OpenGl_FrameBuffer::BindDrawBuffer(gl);
    gl->SetFrameBufferSRGB(true, false);
  }
  void BindReadBuffer(const Handle(OpenGl_Context) & gl) override { OpenGl_FrameBuffer::BindReadBuffer(gl); }
};

constexpr int kViewCubeSize = 58;
// Labels fit on the faces, and the axes reach far enough past the box that
// the letter of the axis pointing away is not hidden behind it.
constexpr int kViewCubeFont = 10;
constexpr int kViewCubeAxesPadding = 24;
constexpr int kViewCubeCornerOffset = 90;
constexpr int kMsaaSamples = 4;
constexpr int kPathTracingFrames = 96;
// The accumulated frame looked at to tell whether path tracing runs at all.
constexpr int kPathTracingProbeFrame = 4;
// The light of the traced modes: a sun of about 3.4° across.
constexpr float kSunAngle = 0.06f;
constexpr float kSunIrradiance = 0.9f;

Handle(OpenGl_Context) glContextOf(const Handle(V3d_View) & view) {
  Handle(OpenGl_View) glView = Handle(OpenGl_View)::DownCast(view->View());
  return glView->GlWindow()->GetGlContext();
}

QString glString(QOpenGLFunctions* gl, GLenum name) {
  const auto* text = reinterpret_cast<const char*>(gl->glGetString(name));
  return text ? QString::fromLatin1(text) : QString();
}

// Nobody could close a message box on the offscreen platform or in a run that
// ends by itself once its image or file is written.
bool runsUnattended() {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
  static const QStringList ending = {QStringLiteral("screenshot"), QStringLiteral("render"),
                                     QStringLiteral("turntable"), QStringLiteral("drawing-export"),
                                     QStringLiteral("instructions")};
  for (const QString& arg : QCoreApplication::arguments()) {
    QString name = arg;
    while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    if (name.size() != arg.size() && ending.contains(name.section(QLatin1Char('='), 0, 0))) return true;
  }
  return false;
}

}  // namespace

Viewer::Viewer(QWidget* parent) : QOpenGLWidget(parent) {
  setUpScene();
  setUpViewCube();
  applyMouseGestures();
  SetRotationMode(AIS_RotationMode_PickLast);
  SetAllowDragging(false);
  SetStickToRayOnZoom(true);
  SetStickToRayOnRotation(true);

  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  longPressTimer = new QTimer(this);
  longPressTimer->setSingleShot(true);
  longPressTimer->setInterval(550);
  connect(longPressTimer, &QTimer::timeout, this, &Viewer::onLongPress);
  setBackgroundRole(QPalette::NoRole);
  setFocusPolicy(Qt::StrongFocus);
  setUpdatesEnabled(true);
  setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
  QSurfaceFormat format;
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setVersion(4, 5);
  format.setProfile(QSurfaceFormat::CoreProfile);
  setFormat(format);
}

void Viewer::setUpScene() {
  // The OpenGL context always comes from Qt, which also swaps the buffers.
  Handle(Aspect_DisplayConnection) display = new Aspect_DisplayConnection();
  Handle(OpenGl_GraphicDriver) driver = new OpenGl_GraphicDriver(display, false);
  driver->ChangeOptions().buffersNoSwap = true;
  driver->ChangeOptions().buffersOpaqueAlpha = true;
  driver->ChangeOptions().useSystemBuffer = false;

  v3dViewer = new V3d_Viewer(driver);
  v3dViewer->SetDefaultShadingModel(Graphic3d_TypeOfShadingModel_Phong);
  v3dViewer->AddLight(new V3d_AmbientLight(Quantity_Color(0.3, 0.33, 0.4, Quantity_TOC_RGB)));
  Handle(V3d_DirectionalLight) key =
      new V3d_DirectionalLight(gp_Dir(-0.25, 0.35, -1), Quantity_NOC_WHITE, true);
  key->SetIntensity(0.55f);
  v3dViewer->AddLight(key);
  Handle(V3d_DirectionalLight) fill =
      new V3d_DirectionalLight(gp_Dir(-0.4, -0.6, -1), Quantity_Color(0.8, 0.86, 1.0, Quantity_TOC_RGB));
  fill->SetIntensity(0.45f);
  v3dViewer->AddLight(fill);
  Handle(V3d_DirectionalLight) rim =
      new V3d_DirectionalLight(gp_Dir(0.6, 0.8, 0.3), Quantity_Color(0.55, 0.85, 1.0, Quantity_TOC_RGB));
  rim->SetIntensity(0.1f);
  v3dViewer->AddLight(rim);
  v3dViewer->SetLightOn();
  // The controller echoes the grid point under the last hover it saw while a
  // grid is active; the sketch editor takes every move once it has the view,
  // so that echo would stay where the plane was clicked. The editor draws its
  // own cursor and snap marks.
  v3dViewer->SetGridEcho(false);

  const Theme& theme = Theme::instance();
  const Quantity_Color accent = toOcctColor(theme.accent, Quantity_TOC_sRGB);
  const Quantity_Color accent3 = toOcctColor(theme.accent3, Quantity_TOC_sRGB);
  context = new AIS_InteractiveContext(v3dViewer);
  context->SetPixelTolerance(6);
  context->SetAutomaticHilight(true);
  const Handle(Prs3d_Drawer)& dynamic = context->HighlightStyle(Prs3d_TypeOfHighlight_Dynamic);
  dynamic->SetColor(accent);
  dynamic->SetDisplayMode(1);
  dynamic->SetTransparency(0.15f);
  const Handle(Prs3d_Drawer)& localDynamic = context->HighlightStyle(Prs3d_TypeOfHighlight_LocalDynamic);
  localDynamic->SetColor(accent);
  localDynamic->SetTransparency(0.25f);
  const Handle(Prs3d_Drawer)& selected = context->HighlightStyle(Prs3d_TypeOfHighlight_Selected);
  selected->SetColor(accent3);
  selected->SetDisplayMode(1);
  const Handle(Prs3d_Drawer)& localSelected = context->HighlightStyle(Prs3d_TypeOfHighlight_LocalSelected);
  localSelected->SetColor(accent3);
  localSelected->SetTransparency(0.1f);

  view = v3dViewer->CreateView();
  view->SetImmediateUpdate(false);
  Graphic3d_RenderingParams& params = view->ChangeRenderingParams();
  params.NbMsaaSamples = kMsaaSamples;
  params.IsAntialiasingEnabled = true;
  params.ToShowStats = false;
  params.Resolution = static_cast<unsigned int>(std::lround(96.0 * devicePixelRatioF()));
  view->SetShadingModel(Graphic3d_TypeOfShadingModel_Phong);
  setBackgroundGradient(toOcctColor(Theme::mix(theme.bg2, theme.bg3, 0.35), Quantity_TOC_sRGB),
                        toOcctColor(theme.bg0, Quantity_TOC_sRGB));
}

void Viewer::setUpViewCube() {
  const Theme& theme = Theme::instance();
  const Quantity_Color accent = toOcctColor(theme.accent, Quantity_TOC_sRGB);
  viewCube = new FittingViewCube(*this);
  viewCube->SetViewAnimation(ViewAnimation());
  viewCube->SetAutoStartAnimation(true);
  viewCube->SetFixedAnimationLoop(false);
  viewCube->SetSize(kViewCubeSize);
  viewCube->SetBoxColor(toOcctColor(Theme::mix(theme.bg2, theme.bg3, 0.6), Quantity_TOC_sRGB));
  viewCube->SetBoxTransparency(0.15);
  viewCube->SetFontHeight(kViewCubeFont);
  viewCube->SetAxesPadding(kViewCubeAxesPadding);
  viewCube->SetTextColor(accent);
  viewCube->SetBoxSideLabel(V3d_Xpos, "RECHTS");
  viewCube->SetBoxSideLabel(V3d_Ypos, "HINTEN");
  viewCube->SetBoxSideLabel(V3d_Zpos, "OBEN");
  viewCube->SetBoxSideLabel(V3d_Xneg, "LINKS");
  viewCube->SetBoxSideLabel(V3d_Yneg, "VORNE");
  viewCube->SetBoxSideLabel(V3d_Zneg, "UNTEN");
  viewCube->SetDrawAxes(true);
  // The letters are an object of their own (CubeAxisLabels).
  viewCube->SetAxesLabels("", "", "");
  viewCube->SetBoxEdgeGap(0);
  viewCube->SetRoundRadius(0.1);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int offset = static_cast<int>(kViewCubeCornerOffset * (screen ? screen->devicePixelRatio() : 1.0));
  viewCube->SetTransformPersistence(new Graphic3d_TransformPers(
      Graphic3d_TMF_TriedronPers, Aspect_TOTP_RIGHT_UPPER, Graphic3d_Vec2i(offset)));
  cubeAxisLabels = new CubeAxisLabels(viewCube, toOcctColor(theme.text, Quantity_TOC_sRGB));
  // A layer of their own, drawn after the whole scene: the see-through cube
  // is drawn after every opaque thing of the scene and would cover them.
  Graphic3d_ZLayerSettings letters;
  letters.SetName("Achsenbuchstaben");
  letters.SetImmediate(true);
  letters.SetEnableDepthTest(false);
  letters.SetEnableDepthWrite(false);
  letters.SetClearDepth(true);
  Graphic3d_ZLayerId lettersLayer = Graphic3d_ZLayerId_UNKNOWN;
  if (v3dViewer->InsertLayerAfter(lettersLayer, letters, Graphic3d_ZLayerId_Topmost))
    cubeAxisLabels->SetZLayer(lettersLayer);
  // The reference planes reach through the model: a face in front of or
  // behind one is what the user means to click, and it is what is shown. The
  // planes' layer comes before the bodies' and leaves the depth to them, so
  // that bodies cover the planes and the selector, which prefers a later
  // layer to any depth, takes a face over a plane.
  Graphic3d_ZLayerSettings planes = v3dViewer->ZLayerSettings(Graphic3d_ZLayerId_Default);
  planes.SetName("Bezugsebenen");
  planes.SetEnableDepthWrite(false);
  if (!v3dViewer->InsertLayerBefore(planeLayer, planes, Graphic3d_ZLayerId_Default))
    planeLayer = Graphic3d_ZLayerId_Default;
  const Handle(Prs3d_Drawer)& hover = viewCube->DynamicHilightAttributes();
  hover->SetColor(accent);
  if (!hover->ShadingAspect().IsNull()) hover->ShadingAspect()->SetColor(accent);
}

Viewer::~Viewer() {
  makeCurrent();
  context->RemoveAll(false);
  view->Remove();
  doneCurrent();
  shadowLight.Nullify();
  groundPlane.Nullify();
  clipPlane.Nullify();
  viewCube.Nullify();
  cubeAxisLabels.Nullify();
  context.Nullify();
  view.Nullify();
  v3dViewer.Nullify();
}

void Viewer::requestRedraw() {
  if (!view.IsNull()) view->Invalidate();
  pathTracingFrames = 0;
  update();
}

void Viewer::setViewCubeVisible(bool on) {
  viewCubeVisible = on;
  if (on)
    displayViewCube();
  else
    hideViewCube(true);
  update();
}

void Viewer::displayViewCube() {
  context->Display(viewCube, 0, 0, false);
  context->Display(cubeAxisLabels, 0, -1, false);
}

void Viewer::hideViewCube(bool remove) {
  for (const Handle(AIS_InteractiveObject) & part : {Handle(AIS_InteractiveObject)(viewCube), cubeAxisLabels})
    if (remove)
      context->Remove(part, false);
    else
      context->Erase(part, false);
}

void Viewer::setBackgroundGradient(const Quantity_Color& top, const Quantity_Color& bottom) {
  view->SetBgGradientColors(top, bottom, Aspect_GradientFillMethod_Vertical, false);
  // The kernel redraws a new background only into an invalidated view.
  requestRedraw();
}

Aspect_Drawable Viewer::nativeWindow() {
  return static_cast<Aspect_Drawable>(window()->winId());
}

void Viewer::initializeGL() {
  diagnostics::markStep("3D-Ansicht starten");
  // The test of the crash report: a fault the crash note records.
  if (qEnvironmentVariableIsSet("TARVIK_TEST_CRASH")) std::abort();

  if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
    QOpenGLFunctions* gl = current->functions();
    qApp->setProperty(kGlRendererProperty, glString(gl, GL_RENDERER));
    diagnostics::log(QStringLiteral("OpenGL: %1 | %2 | %3")
                         .arg(glString(gl, GL_VENDOR), glString(gl, GL_RENDERER), glString(gl, GL_VERSION)));
  }
  const qreal ratio = devicePixelRatioF();
  const int width = static_cast<int>(this->width() * ratio);
  const int height = static_cast<int>(this->height() * ratio);
  const Aspect_Drawable native = nativeWindow();

  Handle(OpenGl_Context) gl = new OpenGl_Context();
  if (!gl->Init(true)) {
    failOpenGl();
    return;
  }
  Handle(Aspect_NeutralWindow) neutral = Handle(Aspect_NeutralWindow)::DownCast(view->Window());
  const bool first = neutral.IsNull();
  if (first) {
    neutral = new Aspect_NeutralWindow();
    neutral->SetVirtual(true);
  }
  neutral->SetNativeHandle(native);
  neutral->SetSize(width, height);
  view->SetWindow(neutral, gl->RenderingContext());
  diagnostics::markStep("3D-Ansicht zeichnen");

  if (first) {
    if (viewCubeVisible) displayViewCube();
    Q_EMIT initialized();
  }
}

void Viewer::failOpenGl() {
  const QString text = QStringLiteral(
      "OpenGL konnte nicht initialisiert werden.\nBitte Grafiktreiber prüfen (OpenGL 3.3 oder neuer).");
  if (runsUnattended()) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
  } else {
    showErrorBox(nullptr, text);
  }
  QCoreApplication::exit(1);
}

void Viewer::paintGL() {
  if (view->Window().IsNull()) return;
  diagnostics::markPainting(true);
  struct PaintingEnds {
    ~PaintingEnds() { diagnostics::markPainting(false); }
  } paintingEnds;

  // Qt recreates the native window, for example when a screen goes away.
  if (view->Window()->NativeHandle() != nativeWindow()) {
    initializeGL();
    return;
  }
  const Handle(OpenGl_FrameBuffer) frameBuffer = wrapQtFramebuffer();
  if (frameBuffer.IsNull()) return;

  const Graphic3d_Vec2i frameSize = frameBuffer->GetVPSize();
  Handle(Aspect_NeutralWindow) neutral = Handle(Aspect_NeutralWindow)::DownCast(view->Window());
  Graphic3d_Vec2i windowSize;
  neutral->Size(windowSize.x(), windowSize.y());
  if (frameSize != windowSize) {
    neutral->SetSize(frameSize.x(), frameSize.y());
    view->MustBeResized();
    view->Invalidate();
  }
  view->InvalidateImmediate();
  // Only a full redraw traces another sample; without it the path tracer
  // showed its first, single sample for good.
  if (renderMode == 2 && pathTracingFrames < kPathTracingFrames) view->Invalidate();
  FlushViewEvents(context, view, true);
  ++framesDrawn;

  if (renderMode == 2 && pathTracingFrames < kPathTracingFrames) {
    ++pathTracingFrames;
    if (pathTracingFrames == kPathTracingProbeFrame)
      QTimer::singleShot(0, this, [this] { probePathTracing(); });
    QTimer::singleShot(0, this, [this] { update(); });
  }
  if (!firstFrameDone) {
    firstFrameDone = true;
    QSettings().remove(QStringLiteral("glStartPending"));
    diagnostics::markStep("Bereit");
  }
}

Handle(OpenGl_FrameBuffer) Viewer::wrapQtFramebuffer() {
  const Handle(OpenGl_Context) gl = glContextOf(view);
  Handle(OpenGl_FrameBuffer) frameBuffer = gl->DefaultFrameBuffer();
  if (frameBuffer.IsNull()) {
    frameBuffer = new QtFrameBuffer();
    gl->SetDefaultFrameBuffer(frameBuffer);
  }
  return frameBuffer->InitWrapper(gl) ? frameBuffer : Handle(OpenGl_FrameBuffer)();
}

void Viewer::fitDepth() {
  try {
    view->ZFitAll(1.0);
  } catch (const Standard_Failure& failure) {
    diagnostics::log(QStringLiteral("Tiefenbereich nicht angepasst: %1")
                         .arg(QString::fromUtf8(failure.GetMessageString())));
  }
}

void Viewer::handleViewRedraw(const Handle(AIS_InteractiveContext) & ctx, const Handle(V3d_View) & v) {
  // The camera has its new orientation here, before the frame is drawn.
  auto* letters = dynamic_cast<CubeAxisLabels*>(cubeAxisLabels.get());
  if (letters && viewCubeVisible && letters->followCamera(*v->Camera()))
    ctx->Redisplay(cubeAxisLabels, false);
  // The kernel fits the depth range again as it draws (see fitDepth); a frame
  // it cannot draw is left out, and the program and the user's work live on.
  try {
    AIS_ViewController::handleViewRedraw(ctx, v);
  } catch (const Standard_Failure& failure) {
    diagnostics::log(
        QStringLiteral("Bild nicht gezeichnet: %1").arg(QString::fromUtf8(failure.GetMessageString())));
  }
  // A running camera animation asks for its next frame.
  if (toAskNextFrame()) update();
}

void Viewer::OnSelectionChanged(const Handle(AIS_InteractiveContext) &, const Handle(V3d_View) &) {
  Q_EMIT selectionChanged();
}

void Viewer::ProcessFocus(bool activated) {
  // No button may stay logically pressed when the release goes elsewhere.
  if (!activated) ResetViewInput();
}

void Viewer::closeEvent(QCloseEvent* event) {
  QOpenGLWidget::closeEvent(event);
}

bool isBlackPicture(const QImage& image) {
  if (image.isNull()) return false;
  // A picture of the scene has its background gradient at the least; a few
  // bright pixels (the view cube drawn over it) do not make it a picture.
  constexpr int kDarkest = 4;
  constexpr int kSamples = 64;
  int bright = 0;
  for (int j = 0; j < kSamples; ++j)
    for (int i = 0; i < kSamples; ++i) {
      const QRgb p =
          image.pixel(i * (image.width() - 1) / (kSamples - 1), j * (image.height() - 1) / (kSamples - 1));
      if (std::max({qRed(p), qGreen(p), qBlue(p)}) > kDarkest) ++bright;
    }
  return bright * 50 < kSamples * kSamples;
}

void Viewer::probePathTracing() {
  if (renderMode != 2 || !isVisible() || !isBlackPicture(grabFramebuffer())) return;
  fallBackFromPathTracing();
}

void Viewer::fallBackFromPathTracing() {
  pathTracingUnavailable = true;
  const Graphic3d_RenderingParams& params = view->RenderingParams();
  // Ray tracing with the same switches, and the word that it does.
  setRenderMode(2, params.IsShadowEnabled, params.IsReflectionEnabled);
}

void Viewer::setRenderMode(int mode, bool shadows, bool reflections) {
  const bool fallBack = mode == 2 && pathTracingUnavailable;
  if (fallBack) mode = 1;
  renderMode = mode;
  if (!groundPlane.IsNull()) {
    context->Remove(groundPlane, false);
    groundPlane.Nullify();
  }
  if (mode > 0) rebuildGroundPlane();
  if (shadowLight.IsNull()) {
    shadowLight = new V3d_DirectionalLight(gp_Dir(-0.35, -0.45, -1), Quantity_NOC_WHITE, false);
    shadowLight->SetSmoothAngle(kSunAngle);
    v3dViewer->AddLight(shadowLight);
  }
  // The ray tracer takes the intensity for the light falling on a surface;
  // the path tracer for the radiance of the sun's disc, which lights a
  // surface only by the disc's solid angle. With 0.9 there the disc gave a
  // hundredth of the light, and the path tracer drops so small a
  // contribution: the picture stayed black but for a few specks.
  const float discSolidAngle = float(2 * M_PI * (1 - std::cos(double(kSunAngle))));
  shadowLight->SetIntensity(mode == 2 ? kSunIrradiance / discSolidAngle : kSunIrradiance);
  switchLights();

  Graphic3d_RenderingParams& params = view->ChangeRenderingParams();
  if (mode > 0) {
    params.Method = Graphic3d_RM_RAYTRACING;
    params.RaytracingDepth = 4;
    params.IsShadowEnabled = shadows;
    params.IsReflectionEnabled = reflections;
    params.IsAntialiasingEnabled = true;
    params.IsTransparentShadowEnabled = true;
    params.SamplesPerPixel = mode == 2 ? 1 : 0;
    params.ToneMappingMethod = Graphic3d_ToneMappingMethod_Filmic;
    params.Exposure = 0.0f;
    params.WhitePoint = 1.0f;
    params.CoherentPathTracingMode = false;
    params.IsGlobalIlluminationEnabled = mode == 2;
  } else {
    params.Method = Graphic3d_RM_RASTERIZATION;
    params.IsGlobalIlluminationEnabled = false;
  }
  requestRedraw();
  if (fallBack) Q_EMIT pathTracingFailed();
}

void Viewer::rebuildGroundPlane() {
  const Bnd_Box box = view->View()->MinMaxValues(false);
  if (box.IsVoid()) return;
  double xmin, ymin, zmin, xmax, ymax, zmax;
  box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
  const double extent = std::max({xmax - xmin, ymax - ymin, zmax - zmin});
  const double half = extent < 10.0 ? 30.0 : 3.0 * extent;
  const gp_Pln plane(gp_Pnt((xmin + xmax) / 2, (ymin + ymax) / 2, zmin - 0.01), gp::DZ());
  const TopoDS_Shape face = BRepBuilderAPI_MakeFace(plane, -half, half, -half, half).Shape();
  groundPlane = new AIS_Shape(face);

  Graphic3d_MaterialAspect material(Graphic3d_NameOfMaterial_UserDefined);
  const Quantity_Color diffuse(0.92, 0.93, 0.95, Quantity_TOC_sRGB);
  material.SetDiffuseColor(diffuse);
  material.SetAmbientColor(Quantity_Color(diffuse.Rgb() * 0.6f));
  material.SetSpecularColor(Quantity_Color(0.02, 0.02, 0.02, Quantity_TOC_RGB));
  material.SetShininess(0.05f);
  material.SetTransparency(0.0f);
  material.SetBSDF(Graphic3d_BSDF::CreateDiffuse(Graphic3d_Vec3(0.75f, 0.76f, 0.78f)));
  groundPlane->SetMaterial(material);
  groundPlane->Attributes()->SetFaceBoundaryDraw(false);
  // Never pickable: no selection mode at all.
  context->Display(groundPlane, AIS_Shaded, -1, false);
  context->Deactivate(groundPlane);
}

void Viewer::switchLights() {
  for (V3d_ListOfLightIterator it(v3dViewer->DefinedLightIterator()); it.More(); it.Next()) {
    const Handle(V3d_Light)& light = it.Value();
    if (light == shadowLight) continue;
    // The ray-traced modes light the scene from above with the shadow light;
    // a head light and light from below would flatten the shadows.
    const bool fromBelow =
        light->Type() == Graphic3d_TypeOfLightSource_Directional && light->Direction().Z() > 0;
    const bool on = renderMode == 0 || !(light->IsHeadlight() || fromBelow);
    if (on)
      v3dViewer->SetLightOn(light);
    else
      v3dViewer->SetLightOff(light);
  }
  if (renderMode > 0)
    v3dViewer->SetLightOn(shadowLight);
  else
    v3dViewer->SetLightOff(shadowLight);
  view->UpdateLights();
}

void Viewer::setClipPlane(const gp_Pln* plane) {
  const bool changed = plane || !clipPlane.IsNull();
  if (!clipPlane.IsNull()) {
    view->RemoveClipPlane(clipPlane);
    clipPlane.Nullify();
  }
  if (plane) {
    clipPlane = new Graphic3d_ClipPlane(*plane);
    clipPlane->SetCapping(true);
    clipPlane->SetCappingColor(toOcctColor(Theme::instance().accent3, Quantity_TOC_sRGB));
    clipPlane->SetUseObjectMaterial(false);
    clipPlane->SetCappingHatch(Aspect_HS_DIAGONAL_45);
    clipPlane->SetCappingHatchOn();
    view->AddClipPlane(clipPlane);
  }
  // A section changes what the kernel draws: only an invalidated view shows it.
  if (changed)
    requestRedraw();
  else
    update();
}

}  // namespace tvk::app
