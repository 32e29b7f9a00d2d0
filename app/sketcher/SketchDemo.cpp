// A fixed showcase of the editor's extra operations for preview pictures: an
// ellipse, splines, a mirrored copy kept symmetric, copies by translation, an
// offset contour, text as curves, and optionally a DXF drawing and a
// reference image. Each step goes through the editor's own operation, so the
// undo steps and messages are those a user would see.
#include "app/sketcher/SketchEditor.h"
#include "app/view/Viewer.h"
#include "sketch/CurveChains.h"

#include <QFileInfo>

namespace tvk::app {

namespace {

constexpr double kImageWidth = 160;
constexpr double kOffset = 3;

bool isFile(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

void SketchEditor::demoExtras(const QString& dxfPath, const QString& imagePath) {
  using sketch::Vec2;
  if (!sketch()) return;
  if (isFile(imagePath)) insertImage(imagePath, kImageWidth);

  // The sketch is looked up after each operation that rebuilds the document.
  sketch::Sketch* s = sketch();
  if (!s) return;
  s->addEllipse(Vec2{-45, 20}, Vec2{-25, 28}, 9);
  const int closed =
      s->addSpline(std::vector<Vec2>{{-10, 0}, {5, 18}, {25, 8}, {35, 25}, {20, 35}, {0, 30}}, true);
  const int axis = s->addLine(Vec2{50, -5}, Vec2{50, 40}, true);
  const int open = s->addSpline(std::vector<Vec2>{{55, 0}, {62, 15}, {58, 28}, {68, 38}}, false);

  selectedEntities_ = {open};
  startMirror();
  mirrorAbout(axis);

  s = sketch();
  if (!s) return;
  const int circle = s->addCircle(Vec2{-45, -20}, 3);
  selectedEntities_ = {circle};
  for (const double dx : {10.0, 20.0})
    copyEntities(
        {circle},
        [dx](Vec2 p) {
          return Vec2{p.x + dx, p.y};
        },
        false, nullptr);
  sketch::offsetCurves(*s, {closed}, kOffset);

  text() = QStringLiteral("TVK");
  textHeight() = 12;
  textBold() = true;
  placeText(Vec2{-20, -35});

  if (isFile(dxfPath)) importDxf(dxfPath);

  selectedEntities_.clear();
  refresh();
  viewer_->fitAll(true);
}

}  // namespace tvk::app
