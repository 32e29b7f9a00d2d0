#include "app/tree/Timeline.h"

#include "app/theme/Theme.h"
#include "model/Document.h"
#include "model/FeatureType.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

#include <utility>

namespace tvk::app {

namespace {

constexpr int kHeight = 46;
constexpr int kHintWidth = 400;
constexpr int kFirstChipX = 96;
constexpr int kChipPitch = 34;
constexpr int kChipTop = 8;
constexpr int kChipSize = 30;
// Chips behind the bar move this far right, leaving room for the bar.
constexpr int kRolledBackShift = 14;
// The hit area reaches this far left of a chip and ends at the next chip's gap.
constexpr int kHitMargin = 2;
constexpr int kFrontBarX = 90;
// The bar behind k active features stands this far right of 34·k.
constexpr int kBarOffset = 99;
constexpr int kGrabDistance = 7;
constexpr int kIconSize = 18;
constexpr int kIconInset = 6;
constexpr int kIconTop = 13;
constexpr int kTrackY = 23;

// Solid with square caps and bevel joins, as every line of the strip.
QPen pen(const QColor& color, double width) {
  return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

Timeline::Timeline(DocumentSource source, QWidget* parent) : QWidget(parent), source(std::move(source)) {
  setObjectName(QStringLiteral("Timeline"));
  setAttribute(Qt::WA_StyledBackground);
  setMouseTracking(true);
  setFixedHeight(kHeight);
}

Timeline::~Timeline() = default;

QSize Timeline::sizeHint() const {
  return {kHintWidth, kHeight};
}

int Timeline::featureCount() const {
  return int(source.document().features.size());
}

int Timeline::featureId(int index) const {
  return source.document().features[std::size_t(index)]->id;
}

int Timeline::documentBarPosition() const {
  const int n = featureCount();
  const int rollback = source.document().rollback;
  return rollback >= 0 && rollback < n ? rollback : n;
}

int Timeline::barPosition() const {
  return dragging ? dragPosition : documentBarPosition();
}

QRect Timeline::chipRect(int index) const {
  const int shift = index >= barPosition() ? kRolledBackShift : 0;
  return {kFirstChipX + kChipPitch * index + shift, kChipTop, kChipSize, kChipSize};
}

int Timeline::chipAt(const QPoint& pos) const {
  // Hit areas are 34 pixels wide and do not overlap, so the chip follows
  // from x alone: first among the active chips, then among those behind the bar.
  const int n = featureCount();
  const int b = barPosition();
  const auto candidate = [&](int left, int first, int end) {
    if (pos.x() < left) return -1;
    const int i = (pos.x() - left) / kChipPitch;
    return i >= first && i < end ? i : -1;
  };
  const int active = candidate(kFirstChipX - kHitMargin, 0, std::min(b, n));
  if (active >= 0) return active;
  return candidate(kFirstChipX - kHitMargin + kRolledBackShift, std::max(b, 0), n);
}

int Timeline::barX(int position) const {
  if (position < 1) return kFrontBarX;
  return kBarOffset + kChipPitch * position + (barPosition() < position ? kRolledBackShift : 0);
}

Timeline::ChipLook Timeline::chipLook(int index) const {
  const Theme& theme = Theme::instance();
  const model::Feature& feature = *source.document().features[std::size_t(index)];
  const bool active = feature.id == activeFeatureId;
  const bool greyed = index >= barPosition() || feature.suppressed;
  const bool failed = !feature.error.isEmpty();
  ChipLook look;
  look.border = failed                       ? theme.danger
                : !feature.warning.isEmpty() ? theme.warning
                : active                     ? theme.accent
                                             : theme.lineBright;
  look.borderWidth = active ? 1.6 : 1.0;
  look.fill = greyed                ? theme.bg1
              : active              ? Theme::mix(theme.bg2, theme.accent, 0.25)
              : index == hoverIndex ? theme.bg3
                                    : theme.bg2;
  look.iconColor = greyed ? theme.textMute : failed ? theme.danger : active ? theme.accent : theme.text;
  const model::FeatureType* type = model::findFeatureType(feature.type);
  look.icon = type ? type->icon : QStringLiteral("info");
  look.struck = feature.suppressed;
  return look;
}

QString Timeline::toolTipText(int index) const {
  const model::Feature& feature = *source.document().features[std::size_t(index)];
  const Theme& theme = Theme::instance();
  const auto coloured = [](const QColor& color, const QString& html) {
    return QStringLiteral("<br><span style='color:%1'>%2</span>").arg(color.name().toUpper(), html);
  };
  QString text = QStringLiteral("<b>") + feature.name.toHtmlEscaped() + QStringLiteral("</b>");
  if (feature.suppressed) text += QStringLiteral("<br>unterdrückt");
  if (!feature.error.isEmpty())
    text += coloured(theme.danger, feature.error.toHtmlEscaped());
  else if (!feature.warning.isEmpty())
    text += coloured(theme.warning, feature.warning.toHtmlEscaped());
  return text + coloured(theme.textMute, QStringLiteral("Doppelklick: bearbeiten"));
}

QString Timeline::footerText(int featureCount, double rebuildMs) {
  return QStringLiteral("%1 Features · %2 ms").arg(featureCount).arg(rebuildMs, 0, 'f', 0);
}

const QPixmap& Timeline::iconPixmap(const QString& name, const QColor& color) {
  const QString key = name + QLatin1Char('/') + QString::number(color.rgba(), 16) + QLatin1Char('/') +
                      QString::number(devicePixelRatioF());
  auto it = icons.find(key);
  if (it == icons.end()) it = icons.insert(key, Theme::instance().iconPixmap(name, kIconSize, color));
  return *it;
}

bool Timeline::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const int index = chipAt(help->pos());
  if (index >= 0)
    QToolTip::showText(help->globalPos(), toolTipText(index), this);
  else
    QToolTip::hideText();
  return true;
}

void Timeline::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int stored = documentBarPosition();
  const int storedX = stored < 1 ? kFrontBarX : kBarOffset + kChipPitch * stored;
  if (std::abs(pos.x() - storedX) <= kGrabDistance) {
    dragging = true;
    dragPosition = stored;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const int index = chipAt(pos);
  if (index < 0) return;
  activeFeatureId = featureId(index);
  Q_EMIT selected(activeFeatureId);
  update();
}

void Timeline::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (dragging) {
    // Candidates are placed for the current drag position; on equal
    // distance the lower position wins.
    int best = 0;
    int bestDistance = std::abs(x - kFrontBarX);
    for (int k = 1; k <= featureCount(); ++k) {
      const int distance = std::abs(x - barX(k));
      if (distance < bestDistance) {
        best = k;
        bestDistance = distance;
      }
    }
    if (best != dragPosition) {
      dragPosition = best;
      update();
    }
    return;
  }
  const int index = chipAt(event->position().toPoint());
  if (index != hoverIndex) {
    hoverIndex = index;
    update();
  }
  setCursor(std::abs(x - barX(barPosition())) < kGrabDistance + 1 ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void Timeline::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging) return;
  dragging = false;
  Q_EMIT rollbackRequested(dragPosition < featureCount() ? dragPosition : -1);
  update();
}

void Timeline::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index = chipAt(event->position().toPoint());
  if (index >= 0) Q_EMIT editRequested(featureId(index));
}

void Timeline::contextMenuEvent(QContextMenuEvent* event) {
  const int index = chipAt(event->pos());
  if (index >= 0) Q_EMIT contextRequested(featureId(index), event->globalPos());
}

void Timeline::paintEvent(QPaintEvent* event) {
  const Theme& theme = Theme::instance();
  const int n = featureCount();
  const int b = barPosition();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  painter.setFont(theme.uiFont(10, 600));
  painter.setPen(theme.textMute);
  painter.drawText(QRectF(12, 0, 79, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ZEITACHSE"));

  if (n > 0) {
    painter.setPen(pen(theme.line, 2));
    painter.drawLine(QPointF(chipRect(0).left(), kTrackY), QPointF(chipRect(n - 1).left() + 29, kTrackY));
  }

  // Only chips inside the repainted area: long histories reach far beyond the widget.
  const QRect area = event->rect();
  const int first = std::max(0, (area.left() - kFirstChipX - kRolledBackShift - kChipSize) / kChipPitch);
  const int last = std::min(n - 1, (area.right() - kFirstChipX) / kChipPitch);
  for (int i = first; i <= last; ++i) {
    const ChipLook look = chipLook(i);
    const QRect chip = chipRect(i);
    painter.setPen(pen(look.border, look.borderWidth));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(chip.left() + 0.5, chip.top() + 0.5, 29, 29), 6, 6);
    painter.drawPixmap(QPointF(chip.left() + kIconInset, kIconTop), iconPixmap(look.icon, look.iconColor));
    if (look.struck) {
      painter.setPen(pen(theme.textMute, 1.4));
      painter.drawLine(QPointF(chip.left() + 5, 13), QPointF(chip.left() + 24, 32));
    }
  }

  const int x = barX(b);
  painter.setPen(pen(theme.accent3, 2.4));
  painter.drawLine(QPointF(x, 6), QPointF(x, 40));
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.accent3);
  const QPointF tip[] = {{x - 6.0, 4}, {x + 6.0, 4}, {double(x), 11}};
  painter.drawPolygon(tip, 3);

  painter.setFont(theme.uiFont(11, 400));
  painter.setPen(theme.textMute);
  painter.drawText(QRectF(0, 0, width() - 14, height()), Qt::AlignRight | Qt::AlignVCenter,
                   footerText(n, source.rebuildMs()));
}

}  // namespace tvk::app
