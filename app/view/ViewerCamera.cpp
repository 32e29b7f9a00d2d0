// Camera operations of the view: fitting, standard views, looking at a plane,
// camera records, the mapping between widget pixels and model space, images.
#include "app/view/Viewer.h"

#include "app/view/InputHandler.h"
#include "app/view/RenderLimits.h"
#include "app/view/SimLegend.h"

#include <AIS_AnimationCamera.hxx>
#include <AIS_ListOfInteractive.hxx>
#include <Image_PixMap.hxx>
#include <IntAna_IntConicQuad.hxx>
#include <V3d_ImageDumpOptions.hxx>
#include <gp_Lin.hxx>

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvk::app {

namespace {

constexpr double kFitMargin = 0.12;
// The margin inside the clear area, and the room of the view cube (it sits a
// corner offset from the top right corner, its axes and their letters around it).
constexpr double kClearMargin = 0.06;
constexpr int kClearEdge = 12;
constexpr int kCubeRoom = 186;
// How far down the cube's axes and their letters reach.
constexpr int kCubeDepth = 206;
// The narrowest part of the view a model is fitted into.
constexpr int kMinFitPart = 120;
// The view of an empty document: 260 mm around the origin.
constexpr double kEmptyViewSize = 260.0;
constexpr double kMinPlaneDistance = 50.0;
constexpr double kFitSeconds = 0.35;
constexpr double kStandardViewSeconds = 0.4;
constexpr double kRecordSeconds = 0.4;
constexpr double kPlaneSeconds = 0.45;

Handle(Graphic3d_Camera) copyOf(const Handle(Graphic3d_Camera) & camera) {
  Handle(Graphic3d_Camera) copy = new Graphic3d_Camera();
  copy->Copy(camera);
  return copy;
}

QJsonArray toArray(double x, double y, double z) {
  return QJsonArray{x, y, z};
}

// Eye, centre, up and scale alike, to a thousandth of a pixel's worth.
bool sameCamera(const Handle(Graphic3d_Camera) & a, const Handle(Graphic3d_Camera) & b) {
  const double tolerance = 1e-6 * std::max(1.0, a->Scale());
  return a->Eye().Distance(b->Eye()) <= tolerance && a->Center().Distance(b->Center()) <= tolerance &&
         a->Up().IsEqual(b->Up(), 1e-6) && std::abs(a->Scale() - b->Scale()) <= tolerance;
}

gp_XYZ fromArray(const QJsonValue& value) {
  const QJsonArray array = value.toArray();
  return gp_XYZ(array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble());
}

}  // namespace

void Viewer::animateCamera(const Handle(Graphic3d_Camera) & start, double seconds) {
  Handle(Graphic3d_Camera) end = copyOf(view->Camera());
  view->Camera()->Copy(start);
  const Handle(AIS_AnimationCamera)& animation = ViewAnimation();
  animation->SetView(view);
  animation->SetCameraStart(start);
  animation->SetCameraEnd(end);
  animation->SetOwnDuration(seconds);
  animation->StartTimer(0.0, 1.0, true);
  update();
}

template <typename Change>
void Viewer::changeCamera(bool animate, double seconds, Change change) {
  const Handle(Graphic3d_Camera) start = animate ? copyOf(view->Camera()) : Handle(Graphic3d_Camera)();
  // A change during a turn (a fit right after turning onto a sketch plane)
  // builds on where the turn ends, not on the frame shown at this moment.
  const Handle(AIS_AnimationCamera)& running = ViewAnimation();
  if (!running.IsNull() && !running->IsStopped() && !running->CameraEnd().IsNull()) {
    const Handle(Graphic3d_Camera) end = copyOf(running->CameraEnd());
    running->Stop();
    view->Camera()->Copy(end);
  }
  change();
  if (animate)
    animateCamera(start, seconds);
  else
    requestRedraw();
}

Bnd_Box Viewer::fitBox() const {
  Bnd_Box box = view->View()->MinMaxValues(false);
  if (inputHandler) inputHandler->addToFitBox(box);
  return box;
}

void Viewer::fitAll(bool animate) {
  fitInto(QRect(), animate);
}

void Viewer::fitInto(const QRect& area, bool animate) {
  if (view->Window().IsNull()) return;
  const Bnd_Box box = fitBox();
  if (box.IsVoid() || box.SquareExtent() < 1e-6) {
    AIS_ListOfInteractive shown;
    context->DisplayedObjects(shown);
    const bool onlyCube = std::all_of(
        shown.cbegin(), shown.cend(),
        [this](const Handle(AIS_InteractiveObject) & o) { return o == viewCube || o == cubeAxisLabels; });
    if (onlyCube) {
      view->Camera()->SetCenter(gp::Origin());
      view->SetSize(kEmptyViewSize);
      fitDepth();
      requestRedraw();
      return;
    }
  }
  changeCamera(animate, kFitSeconds, [this, area] {
    if (!fitCamera(view->Camera(), area)) view->FitAll(kFitMargin, false);
    fitDepth();
  });
}

void Viewer::fitWhenCovered() {
  if (view.IsNull() || view->Window().IsNull()) return;
  const Handle(AIS_AnimationCamera)& running = ViewAnimation();
  const bool turning = !running.IsNull() && !running->IsStopped();
  if (!turning && showsWhole(clearArea())) return;
  // A panel opening beside one that already moved the model keeps the view
  // from before the first.
  const Handle(Graphic3d_Camera) before = settledCamera();
  if (coveredAt_.IsNull() || !sameCamera(before, coveredAt_)) beforeCover_ = before;
  fitAll(true);
  coveredAt_ = settledCamera();
}

void Viewer::giveRoomBack() {
  const Handle(Graphic3d_Camera) back = beforeCover_, movedTo = coveredAt_;
  beforeCover_.Nullify();
  coveredAt_.Nullify();
  returnTo(back, movedTo);
}

void Viewer::returnTo(const Handle(Graphic3d_Camera) & camera, const Handle(Graphic3d_Camera) & movedTo) {
  if (camera.IsNull() || movedTo.IsNull() || view.IsNull() || !sameCamera(settledCamera(), movedTo)) return;
  changeCamera(true, kFitSeconds, [this, &camera] {
    const Handle(Graphic3d_Camera)& now = view->Camera();
    now->SetEyeAndCenter(camera->Eye(), camera->Center());
    now->SetUp(camera->Up());
    now->SetScale(camera->Scale());
    fitDepth();
  });
}

Handle(Graphic3d_Camera) Viewer::settledCamera() const {
  const Handle(AIS_AnimationCamera)& running = ViewAnimation();
  if (!running.IsNull() && !running->IsStopped() && !running->CameraEnd().IsNull())
    return copyOf(running->CameraEnd());
  return copyOf(view->Camera());
}

void Viewer::setStandardView(V3d_TypeOfOrientation orientation, bool animate) {
  changeCamera(animate, kStandardViewSeconds, [this, orientation] {
    view->SetProj(orientation, false);
    if (!fitCamera(view->Camera())) view->FitAll(kFitMargin, false);
    fitDepth();
  });
}

bool Viewer::showsWhole(const QRect& area) const {
  const Bnd_Box box = view->View()->MinMaxValues(false);
  if (box.IsVoid() || view->Window().IsNull()) return true;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  for (int corner = 0; corner < 8; ++corner) {
    const QPoint p =
        projectToWidget(gp_Pnt(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0));
    if (!(area.isNull() ? rect() : area).contains(p)) return false;
  }
  return true;
}

// A colour legend at the view's right edge (analysis and simulation results)
// takes the strip it stands in.
int Viewer::legendCover() const {
  int cover = 0;
  if (!parentWidget()) return cover;
  for (const SimLegend* legend : parentWidget()->findChildren<SimLegend*>(Qt::FindDirectChildrenOnly)) {
    const int left = mapFromParent(legend->pos()).x();
    if (legend->isVisible() && left > width() / 2) cover = std::max(cover, width() - left + kClearEdge);
  }
  return cover;
}

QRect Viewer::viewCubeArea() const {
  if (!viewCubeVisible) return {};
  return QRect(width() - kCubeRoom, 0, kCubeRoom, kCubeDepth);
}

QRect Viewer::clearArea() const {
  const int cube = std::max(viewCubeVisible ? kCubeRoom : kClearEdge, legendCover());
  const int top = std::max(kClearEdge, fitTopInset);
  // A panel wider than most of the view leaves the model the whole width
  // rather than a sliver.
  const int left = fitLeftInset > 0 && fitLeftInset < width() / 2 ? fitLeftInset : kClearEdge;
  const QRect clear(left, top, std::max(1, width() - left - cube),
                    std::max(1, height() - top - std::max(kClearEdge, fitBottomInset)));
  // A window over the view that leaves too little beside it leaves the model
  // the view, as a wide panel does.
  const QRect beside = clear.intersected(besideWindowsOver());
  return beside.width() >= kMinFitPart && beside.height() >= kMinFitPart ? beside : clear;
}

void Viewer::keepClearOfWindow(QWidget* window) {
  std::erase_if(windowsOver_, [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
  windowsOver_.emplace_back(window);
}

bool Viewer::windowOverView() const {
  return !besideWindowsOver().isNull();
}

QRect Viewer::besideWindowsOver() const {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  const QRect view(origin, size());
  QRect free = view;
  for (const QPointer<QWidget>& window : windowsOver_)
    if (window && window->isVisible() && window->frameGeometry().intersects(view))
      free = free.intersected(freeBeside(view, window->frameGeometry()));
  return free == view ? QRect() : free.translated(-origin);
}

QRect freeBeside(const QRect& view, const QRect& tool) {
  const QRect covered = view.intersected(tool);
  if (covered.isEmpty()) return view;
  const QRect sides[] = {
      QRect(QPoint(view.left(), view.top()), QPoint(covered.left() - 1, view.bottom())),
      QRect(QPoint(covered.right() + 1, view.top()), QPoint(view.right(), view.bottom())),
      QRect(QPoint(view.left(), view.top()), QPoint(view.right(), covered.top() - 1)),
      QRect(QPoint(view.left(), covered.bottom() + 1), QPoint(view.right(), view.bottom())),
  };
  QRect best;
  for (const QRect& side : sides)
    if (side.isValid() && qint64(side.width()) * side.height() > qint64(best.width()) * best.height())
      best = side;
  return best;
}

// The kernel fits the box into the whole view; the box is then scaled and
// moved so that its projection fills the clear area, twice, since under a
// perspective camera moving changes the projected size a little.
bool Viewer::fitCamera(const Handle(Graphic3d_Camera) & camera, const QRect& within) const {
  const Bnd_Box box = fitBox();
  if (box.IsVoid() || box.SquareExtent() < 1e-12 || width() < 1 || height() < 1) return false;
  if (!view->FitMinMax(camera, box, kFitMargin)) return false;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const QRect clear = clearArea();
  const QRect part = within.isNull() ? clear : clear.intersected(within);
  // A part too small to show anything by leaves the whole clear area.
  const QRectF area = part.width() < kMinFitPart || part.height() < kMinFitPart ? clear : part;
  const double w = width(), h = height();
  // The box's projection in widget pixels (y down).
  const auto projected = [&] {
    double left = 0, right = 0, top = 0, bottom = 0;
    for (int corner = 0; corner < 8; ++corner) {
      const gp_Pnt ndc =
          camera->Project(gp_Pnt(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0));
      const double px = (ndc.X() + 1) / 2 * w, py = (1 - ndc.Y()) / 2 * h;
      left = corner == 0 ? px : std::min(left, px);
      right = corner == 0 ? px : std::max(right, px);
      top = corner == 0 ? py : std::min(top, py);
      bottom = corner == 0 ? py : std::max(bottom, py);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
  };
  for (int pass = 0; pass < 2; ++pass) {
    const QRectF before = projected();
    const double grow = std::min(area.width() / std::max(before.width(), 1e-9),
                                 area.height() / std::max(before.height(), 1e-9)) *
                        (1 - kClearMargin);
    camera->SetScale(camera->Scale() / grow);
    // Then the box's centre onto the area's centre: right on screen is
    // Direction × Up, and pixels count downwards.
    const QRectF now = projected();
    const double unit = camera->ViewDimensions().Y() / h;
    const gp_Vec right(gp_Vec(camera->Direction()).Crossed(gp_Vec(camera->Up())));
    const gp_Vec shift = right * (-(area.center().x() - now.center().x()) * unit) +
                         gp_Vec(camera->Up()) * ((area.center().y() - now.center().y()) * unit);
    camera->SetEyeAndCenter(camera->Eye().Translated(shift), camera->Center().Translated(shift));
  }
  return true;
}

void Viewer::setCamera(const gp_Ax3& plane, bool animate) {
  changeCamera(animate, kPlaneSeconds, [this, &plane] {
    const Handle(Graphic3d_Camera)& camera = view->Camera();
    const gp_XYZ normal = plane.Direction().XYZ();
    const gp_XYZ centre = camera->Center().XYZ();
    const double height = (centre - plane.Location().XYZ()).Dot(normal);
    const gp_XYZ onPlane = centre - height * normal;
    const double distance = std::max(camera->Distance(), kMinPlaneDistance);
    camera->SetEyeAndCenter(gp_Pnt(onPlane + distance * normal), gp_Pnt(onPlane));
    camera->SetUp(plane.YDirection());
    fitDepth();
  });
}

void Viewer::setPerspective(bool on) {
  view->Camera()->SetProjectionType(on ? Graphic3d_Camera::Projection_Perspective
                                       : Graphic3d_Camera::Projection_Orthographic);
  fitDepth();
  requestRedraw();
}

bool Viewer::isPerspective() const {
  return view->Camera()->ProjectionType() == Graphic3d_Camera::Projection_Perspective;
}

QJsonObject Viewer::cameraToJson() const {
  const Handle(Graphic3d_Camera)& camera = view->Camera();
  const gp_Pnt eye = camera->Eye();
  const gp_Pnt centre = camera->Center();
  const gp_Dir up = camera->Up();
  return QJsonObject{{QStringLiteral("eye"), toArray(eye.X(), eye.Y(), eye.Z())},
                     {QStringLiteral("center"), toArray(centre.X(), centre.Y(), centre.Z())},
                     {QStringLiteral("up"), toArray(up.X(), up.Y(), up.Z())},
                     {QStringLiteral("scale"), camera->Scale()},
                     {QStringLiteral("perspective"), isPerspective()}};
}

void Viewer::cameraFromJson(const QJsonObject& record, bool animate) {
  const gp_XYZ up = fromArray(record.value(QStringLiteral("up")));
  const gp_XYZ eye = fromArray(record.value(QStringLiteral("eye")));
  const gp_XYZ centre = fromArray(record.value(QStringLiteral("center")));
  const QJsonValue scale = record.value(QStringLiteral("scale"));
  // Records come from files: numbers too large for the camera's arithmetic
  // count as no camera at all.
  const double distance = (centre - eye).Modulus();
  if (!std::isfinite(up.Modulus()) || !std::isfinite(distance) || !std::isfinite(eye.Modulus()) ||
      !std::isfinite(centre.Modulus()) || !std::isfinite(scale.toDouble(0)))
    return;
  if (up.Modulus() < 1e-9 || distance < 1e-9) return;
  const bool perspective = record.value(QStringLiteral("perspective")).toBool(false);

  const Handle(Graphic3d_Camera) start = animate ? copyOf(view->Camera()) : Handle(Graphic3d_Camera)();
  const Handle(Graphic3d_Camera)& camera = view->Camera();
  camera->SetProjectionType(perspective ? Graphic3d_Camera::Projection_Perspective
                                        : Graphic3d_Camera::Projection_Orthographic);
  camera->SetEyeAndCenter(gp_Pnt(eye), gp_Pnt(centre));
  camera->SetUp(gp_Dir(up));
  if (scale.isDouble() && scale.toDouble() > 0) camera->SetScale(scale.toDouble());
  fitDepth();
  if (animate)
    animateCamera(start, kRecordSeconds);
  else
    requestRedraw();
}

bool Viewer::pointOnPlane(const QPoint& widgetPos, const gp_Pln& plane, gp_Pnt& point) const {
  const Graphic3d_Vec2i device = devicePoint(QPointF(widgetPos));
  double px = 0, py = 0, pz = 0, dx = 0, dy = 0, dz = 0;
  view->ConvertWithProj(device.x(), device.y(), px, py, pz, dx, dy, dz);
  const gp_Vec direction(dx, dy, dz);
  if (direction.Magnitude() < gp::Resolution()) return false;
  const IntAna_IntConicQuad hit(gp_Lin(gp_Pnt(px, py, pz), gp_Dir(direction)), plane, 1e-9);
  if (!hit.IsDone() || hit.IsInQuadric() || hit.IsParallel() || hit.NbPoints() < 1) return false;
  point = hit.Point(1);
  return true;
}

QPoint Viewer::projectToWidget(const gp_Pnt& point) const {
  int x = 0, y = 0;
  view->Convert(point.X(), point.Y(), point.Z(), x, y);
  const qreal ratio = devicePixelRatioF();
  return QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
}

double Viewer::pixelSize() const {
  return view->Convert(1) * devicePixelRatioF();
}

QImage Viewer::grabImage() {
  // A view that is not shown has no frame; grabbing one would set up OpenGL
  // on a window that is not mapped, which the kernel cannot draw into once
  // the view is shown.
  if (!isVisible()) return QImage();
  const QImage frame = grabFramebuffer();
  // A path tracer that cannot run delivers black: the picture is ray-traced.
  if (renderMode != 2 || !isBlackPicture(frame)) return frame;
  fallBackFromPathTracing();
  return grabFramebuffer();
}

QImage Viewer::renderImage(int width, int height) {
  if (view.IsNull() || width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide ||
      qint64(width) * height > kMaxRenderPixels || view->Window().IsNull())
    return grabImage();
  makeCurrent();
  // Qt may have replaced its framebuffer since the last frame; the kernel
  // binds it again when the dump is done.
  if (wrapQtFramebuffer().IsNull()) {
    doneCurrent();
    return grabImage();
  }
  // Hidden from this view only: erasing it and showing it again would change
  // the displayed set, which makes the ray-traced modes rebuild their scene
  // for every picture.
  const bool hideCube = viewCubeVisible && context->IsDisplayed(viewCube);
  const auto showCubeHere = [this](bool on) {
    for (const Handle(AIS_InteractiveObject) & part :
         {Handle(AIS_InteractiveObject)(viewCube), cubeAxisLabels})
      context->SetViewAffinity(part, view, on);
  };
  if (hideCube) showCubeHere(false);

  Image_PixMap pixels;
  V3d_ImageDumpOptions options;
  options.Width = width;
  options.Height = height;
  options.BufferType = Graphic3d_BT_RGB;
  options.StereoOptions = V3d_SDO_MONO;
  options.TileSize = 0;
  options.ToAdjustAspect = true;
  const bool rendered = view->ToPixMap(pixels, options);

  QImage image;
  if (rendered) {
    image = QImage(width, height, QImage::Format_RGB888);
    image.fill(Qt::black);
    const int columns = std::min<int>(width, static_cast<int>(pixels.SizeX()));
    const int rows = std::min<int>(height, static_cast<int>(pixels.SizeY()));
    for (int row = 0; row < rows; ++row) {
      uchar* line = image.scanLine(row);
      if (pixels.Format() == Image_Format_RGB) {
        // Eight bits per channel already are the rounded values.
        std::memcpy(line, pixels.Row(row), static_cast<size_t>(columns) * 3);
        continue;
      }
      for (int column = 0; column < columns; ++column) {
        const Quantity_ColorRGBA colour = pixels.PixelColor(column, row, false);
        const NCollection_Vec4<float>& rgba = colour;
        for (int channel = 0; channel < 3; ++channel)
          line[column * 3 + channel] =
              static_cast<uchar>(std::clamp(rgba[channel], 0.0f, 1.0f) * 255.0f + 0.5f);
      }
    }
  }
  if (hideCube) showCubeHere(true);
  doneCurrent();
  requestRedraw();
  if (rendered && renderMode == 2 && isBlackPicture(image)) {
    fallBackFromPathTracing();
    return renderImage(width, height);
  }
  return rendered ? image : grabImage();
}

}  // namespace tvk::app
