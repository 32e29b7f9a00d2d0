// Outside drawings in the sketch: a DXF file's entities as sketch geometry,
// and a reference image under the sketch to trace. The image lives in the
// sketch feature's parameters, so it is committed and reverted with the
// document and kept out of the editor's own undo history.
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/TvkDialog.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/ReferenceImage.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Viewer.h"
#include "io/DxfDrawing.h"
#include "model/Document.h"
#include "model/ValueText.h"
#include "model/expr/Expression.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

// Reads DXF entities into the current sketch and keeps one tracing picture per sketch feature as a
// JSON block holding its encoded data, position, size and opacity. Every edit of the picture takes
// a copy through imageBlock, changes it and writes it back whole through setImageBlock, so a
// cancelled prompt leaves the stored block as it was. Moving and calibrating both arrive as
// clicks, which imageToolClick gathers until it has two. paintImage reads the same block at each
// paint and decodes the data again only when its key has changed.
const QString kImageKey = QStringLiteral("image");
constexpr double kDefaultWidth = 100;
constexpr double kDefaultOpacity = 0.55;
// The floor keeps the picture faintly visible: an entered 0 % is stored as 0.05.
constexpr double kMinOpacity = 0.05;
// Two clicks closer than this measure no usable length; calibrating divides by the distance
// between them.
constexpr double kTinyDistance = 1e-9;

// A missing or non-numeric entry gives kDefaultOpacity. The clamp is repeated here although
// setImageOpacity clamps too, because the block may come from a loaded document.
double opacityOf(const QJsonObject& block) {
  const double value = block.value(QStringLiteral("opacity")).toDouble(kDefaultOpacity);
  return std::clamp(value, kMinOpacity, 1.0);
}

// Where the picture lies on the plane; false when its numbers give no finite
// rectangle, such as a block from a damaged file.
bool imageRect(const QJsonObject& block, double& x, double& y, double& w, double& h) {
  // The point (x, y) is the corner with the smallest coordinates; w and h extend from it in sketch
  // units. A missing w or h reads as 0 and so fails the test below.
  x = block.value(QStringLiteral("x")).toDouble(0);
  y = block.value(QStringLiteral("y")).toDouble(0);
  w = block.value(QStringLiteral("w")).toDouble(0);
  h = block.value(QStringLiteral("h")).toDouble(0);
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// The file chosen in the open dialog, starting in the last folder, whose
// folder becomes the last one; empty when the dialog is cancelled.
QString chooseFile(QWidget* parent, const QString& caption, const QString& filter) {
  const QString file = platform::openFileName(parent, caption, platform::lastDir(), filter);
  if (!file.isEmpty()) platform::rememberDir(file);
  return file;
}

}  // namespace

// A given path skips the dialog; an empty one asks for the file, and cancelling ends the import
// without a message.
void SketchEditor::importDxf(const QString& path) {
  const QString file = path.isEmpty()
                           ? chooseFile(context_->parent(), QStringLiteral("DXF in die Skizze einfügen"),
                                        QStringLiteral("DXF (*.dxf *.DXF)"))
                           : path;
  if (file.isEmpty()) return;
  io::DxfDrawing drawing;
  QString error;
  // The file is read before the sketch is touched, so an unreadable one changes nothing and leaves
  // no undo step.
  if (!io::readDxfFile(file, &drawing, &error)) {
    context_->showToast(QStringLiteral("DXF: ") + error, true);
    return;
  }
  sketch::Sketch* s = sketch();
  if (!s) return;
  // The snapshot has to come before addToSketch, or undo would bring back a sketch that already
  // holds the import.
  pushUndo();
  const int added = drawing.addToSketch(*s, 0, 0);
  refresh();
  viewer_->fitAll(true);
  QString summary = QStringLiteral("DXF eingefügt: %1 Elemente").arg(added);
  // Each remark is added only for a count other than zero, so a plain import reports just the
  // number of elements.
  if (drawing.construction)
    summary +=
        QStringLiteral(", %1 als Konstruktionslinien (Strich-/Mittellinien)").arg(drawing.construction);
  if (drawing.skipped)
    summary += QStringLiteral(", %1 übersprungen (Texte, Bemaßungen …)").arg(drawing.skipped);
  if (drawing.hidden)
    summary += QStringLiteral(", %1 auf ausgeblendeten Layern nicht übernommen").arg(drawing.hidden);
  context_->showToast(summary, false);
}

// A positive widthMm is taken as it is and skips the prompt. Zero, a negative number or NaN asks
// for the width.
void SketchEditor::insertImage(const QString& path, double widthMm) {
  const QString file =
      path.isEmpty() ? chooseFile(context_->parent(), QStringLiteral("Bild zum Nachzeichnen"),
                                  QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff)"))
                     : path;
  if (file.isEmpty()) return;
  QString refusal;
  const QImage image = readReferenceImageFile(file, &refusal);
  if (image.isNull()) {
    context_->showToast(refusal.isEmpty() ? QStringLiteral("Bild nicht lesbar") : refusal, true);
    return;
  }
  double width = widthMm;
  // Written as a negation so that NaN, which compares false with everything, also leads to the
  // prompt.
  if (!(width > 0)) {
    bool ok = false;
    const QString answer =
        promptText(context_->parent(), QStringLiteral("Bild nachzeichnen"),
                   QStringLiteral("Breite des Bildes in mm (später mit „Kalibrieren“ genau einstellen)"),
                   QStringLiteral("100"), &ok);
    if (!ok) return;
    // An infinite width would place the picture nowhere.
    const std::optional<double> value = context_->document()->document().tryEvalFinite(answer);
    // Text that does not evaluate, or a value of 0 or less, falls back to 100 rather than stopping
    // the import; the size can be corrected later by calibrating.
    width = value && *value > 0 ? *value : kDefaultWidth;
  }
  // Encoding comes before the block is written, so a failure here keeps a picture already in the
  // sketch.
  const QString data = encodeReferenceImage(image);
  if (data.isEmpty()) {
    context_->showToast(QStringLiteral("Bild nicht lesbar"), true);
    return;
  }
  const double pixelWidth = image.width() < 2 ? 1 : image.width();
  // The height follows from the pixel proportions: 2000 x 1000 pixels at width 100 give height 50.
  // The corner then lies at (-50, -25), which centres the picture on the sketch origin.
  const double height = width * image.height() / pixelWidth;
  setImageBlock(QJsonObject{{QStringLiteral("data"), data},
                            {QStringLiteral("x"), -width / 2},
                            {QStringLiteral("y"), -height / 2},
                            {QStringLiteral("w"), width},
                            {QStringLiteral("h"), height},
                            {QStringLiteral("opacity"), kDefaultOpacity}});
  refresh();
  viewer_->fitAll(true);
  context_->showToast(
      QStringLiteral("Bild eingefügt – mit „Kalibrieren“ eine bekannte Strecke auf die wahre Länge bringen"),
      false);
}

// Returns a copy, so changes to it reach the feature only through setImageBlock. An empty object
// stands for both no feature and no picture.
QJsonObject SketchEditor::imageBlock() const {
  const model::Feature* feature = sketchFeature();
  return feature ? feature->params.value(kImageKey).toObject() : QJsonObject();
}

// Replaces the whole block, so callers must pass every entry they want to keep. An empty block
// removes the key altogether, which is how removeImage works. No undo snapshot is taken here.
void SketchEditor::setImageBlock(const QJsonObject& block) {
  model::Feature* feature = sketchFeature();
  if (!feature) return;
  if (block.isEmpty())
    feature->params.remove(kImageKey);
  else
    feature->params.insert(kImageKey, block);
  repaint();
}

// Guards the commands that need a picture: the toast explains the refusal, so a caller just
// returns on false.
bool SketchEditor::hasImageOrSaysSo() {
  if (!imageBlock().isEmpty()) return true;
  context_->showToast(QStringLiteral("Die Skizze hat kein Bild – zuerst „Bild einfügen …“"), true);
  return false;
}

void SketchEditor::setImageOpacity() {
  if (!hasImageOrSaysSo()) return;
  QJsonObject block = imageBlock();
  // A small tolerance, so that 0.29 shows as 29 and not as 28.
  const int percent = int(std::floor(opacityOf(block) * 100 + 1e-6));
  bool ok = false;
  const QString answer = promptText(context_->parent(), QStringLiteral("Bild"),
                                    QStringLiteral("Deckkraft in %"), QString::number(percent), &ok);
  if (!ok) return;
  // Read as every value field reads ("30,5" is 30.5 %); what is no number changes nothing.
  QString error;
  const std::optional<double> value = context_->document()->document().tryEvalFinite(answer, &error);
  if (!value) {
    context_->showToast(QStringLiteral("Deckkraft: ") + error, true);
    return;
  }
  // The entry is in percent, the stored value a fraction: 30.5 becomes 0.305, while 250 is held to
  // 1.0 and 2 to 0.05.
  block.insert(QStringLiteral("opacity"), std::clamp(*value / 100, kMinOpacity, 1.0));
  setImageBlock(block);
  refresh();
}

void SketchEditor::removeImage() {
  if (!hasImageOrSaysSo()) return;
  setImageBlock({});
  refresh();
}

// Serves both picture tools. The first click is only recorded; the second moves the picture by the
// vector between the two, or asks for the true length of that stretch and scales the picture to
// match.
void SketchEditor::imageToolClick(sketch::Vec2 position) {
  std::vector<sketch::Vec2>& clicks = clickPoints();
  clicks.push_back(position);
  // One snap is stored per click, so the two lists stay the same length.
  clickSnaps().push_back(currentSnap_);
  if (clicks.size() < 2) {
    repaint();
    Q_EMIT toolChanged();
    return;
  }
  // Copied by value because clicks refers to the tool's own list, which resetToolState is about to
  // reset.
  const sketch::Vec2 a = clicks[0], b = clicks[1];
  resetToolState();
  // The tool is noted before the signal goes out, so a listener that switches tools cannot change
  // which branch runs below.
  const Tool current = tool_;
  Q_EMIT toolChanged();
  QJsonObject block = imageBlock();
  if (block.isEmpty()) {
    repaint();
    return;
  }
  double x = block.value(QStringLiteral("x")).toDouble(0);
  double y = block.value(QStringLiteral("y")).toDouble(0);
  double w = block.value(QStringLiteral("w")).toDouble(0);
  double h = block.value(QStringLiteral("h")).toDouble(0);
  if (current == ImageMove) {
    x += b.x - a.x;
    y += b.y - a.y;
  } else {
    const double measured = (b - a).length();
    if (measured < kTinyDistance) {
      repaint();
      return;
    }
    const QString shown = model::formatValueComma(measured, 2);
    bool ok = false;
    const QString answer =
        promptText(context_->parent(), QStringLiteral("Bild kalibrieren"),
                   QStringLiteral("Wahre Länge der Strecke (gemessen %1 mm)").arg(shown), shown, &ok);
    if (!ok) return;
    QString error;
    const std::optional<double> length = context_->document()->document().tryEvalFinite(answer, &error);
    if (!length || !(*length > 0)) {
      context_->showToast(QStringLiteral("Kalibrieren: ") +
                              (length ? QStringLiteral("Die Länge muss größer als 0 sein") : error),
                          true);
      repaint();
      return;
    }
    // Scaling about the first click keeps the picture detail under it in place. With 50 measured
    // and 100 entered, s is 2; for a.x = 10, x = -50 and w = 100, x becomes 10 + 2 * (-60) = -110
    // and w becomes 200. The click lies at 60 % of the width before and after.
    const double s = *length / measured;
    x = a.x + s * (x - a.x);
    y = a.y + s * (y - a.y);
    w *= s;
    h *= s;
  }
  block.insert(QStringLiteral("x"), x);
  block.insert(QStringLiteral("y"), y);
  block.insert(QStringLiteral("w"), w);
  block.insert(QStringLiteral("h"), h);
  setImageBlock(block);
  // A finished move or calibration returns to selection, so the next click does not start another
  // one.
  setTool(Select);
  refresh();
}

void SketchEditor::paintImage(QPainter* painter) {
  const QJsonObject block = imageBlock();
  if (block.isEmpty()) return;
  const QString data = block.value(QStringLiteral("data")).toString();
  const QByteArray key = referenceImageKey(data);
  // Decoding at each paint would be slow, so the image is kept until the key differs. A failed
  // decode is kept as well and is not tried again for the same data.
  if (key != imageKey_) {
    imageCache_ = decodeReferenceImage(data);
    imageKey_ = key;
  }
  double x = 0, y = 0, w = 0, h = 0;
  if (imageCache_.isNull() || !imageRect(block, x, y, w, h)) return;
  // The corners must be listed in the same order as pixels below. Pixel rows count downwards while
  // sketch y counts upwards, so the bottom-left pixel corner (0, H) pairs with (x, y); another
  // pairing would flip or twist the picture.
  const QPolygonF corners{toScreen({x, y}), toScreen({x + w, y}), toScreen({x + w, y + h}),
                          toScreen({x, y + h})};
  const double W = imageCache_.width(), H = imageCache_.height();
  const QPolygonF pixels{QPointF(0, H), QPointF(W, H), QPointF(W, 0), QPointF(0, 0)};
  QTransform transform;
  // Projected corners can collapse, for instance when the plane is seen edge-on; then no mapping
  // exists and nothing is drawn.
  if (!QTransform::quadToQuad(pixels, corners, transform)) return;
  painter->save();
  // Combined with the painter's present transform instead of replacing it. The image can then be
  // drawn at its own pixel size from (0, 0), and restore undoes transform, opacity and hint
  // together.
  painter->setTransform(transform, true);
  painter->setOpacity(opacityOf(block));
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter->drawImage(QPointF(0, 0), imageCache_);
  painter->restore();
}

}  // namespace tvk::app
