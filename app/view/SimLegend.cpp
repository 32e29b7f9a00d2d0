#include "app/view/SimLegend.h"

#include <QPainter>

#include <cmath>

#include "app/theme/Theme.h"
#include "app/view/ColorRamp.h"
#include "app/view/Viewer.h"
#include "drawing/NumberFormat.h"

namespace tvk::app {

SimLegend::SimLegend(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(185, 250);
  hide();
}

namespace {

constexpr int kMinHeight = 140;
constexpr int kMaxHeight = 250;
// From the view's right edge and, at the least, from its top and bottom.
constexpr int kRightGap = 16;
constexpr int kEdgeGap = 8;
// The strip along the bottom the view bar and its tool tips take.
constexpr int kBottomRoom = 80;

}  // namespace

void SimLegend::place() {
  const QWidget* area = parentWidget();
  if (!area) return;
  int top = kEdgeGap;
  if (const auto* viewer = area->findChild<const Viewer*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QRect cube = viewer->viewCubeArea();
    if (!cube.isNull()) top = viewer->mapToParent(cube.bottomLeft()).y() + 1 + kEdgeGap;
  }
  const int bottom = area->height() - kBottomRoom;
  setFixedHeight(std::clamp(bottom - top, kMinHeight, kMaxHeight));
  const int y =
      std::max(kEdgeGap, std::min(std::max(top, bottom - height()), area->height() - kEdgeGap - height()));
  move(area->width() - width() - kRightGap, y);
  raise();
}

void SimLegend::setRange(const QString& title_, const QString& unit_, double min, double max,
                         bool reversed_) {
  title = title_;
  unit = unit_;
  minValue = min;
  maxValue = max;
  reversed = reversed_;
  update();
}

void SimLegend::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::instance();
  const int w = width();
  const int h = height();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  QColor box = theme.bg1;
  box.setAlpha(225);
  p.setPen(QPen(theme.line, 1, Qt::SolidLine));
  p.setBrush(box);
  p.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), 8, 8, Qt::AbsoluteSize);

  QFont font = this->font();
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(theme.text);
  p.drawText(QRect(10, 6, w - 20, 18), Qt::AlignLeft, title);
  font.setWeight(QFont::Normal);
  p.setFont(font);

  const int rows = h - 44;
  for (int i = 0; i < rows; ++i) {
    double t = 1.0 - double(i) / rows;
    if (reversed) t = 1.0 - t;
    p.setPen(colorRamp(t));
    p.drawLine(12, 30 + i, 27, 30 + i);
  }

  p.setPen(theme.textDim);
  // A difference that is not a number falls to one decimal as well.
  const int decimals = std::abs(maxValue - minValue) < 10 ? 3 : 1;
  for (int k = 0; k <= 5; ++k) {
    const double f = k / 5.0;
    const int y = 30 + static_cast<int>(f * rows);
    p.drawLine(29, y, 33, y);
    const double v = maxValue - (maxValue - minValue) * f;
    p.drawText(QRect(37, y - 9, w - 39, 18), Qt::AlignLeft | Qt::AlignVCenter,
               tvk::drawing::formatNumber(v, decimals) + QLatin1Char(' ') + unit);
  }
}

}  // namespace tvk::app
