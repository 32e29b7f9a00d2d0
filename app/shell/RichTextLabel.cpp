#include "app/shell/RichTextLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyleOption>
#include <QtMath>

namespace tvk::app {

RichTextLabel::RichTextLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  // Without interaction QLabel never lays its own copy of the text out for
  // the mouse, which would repeat the work this label saves.
  setTextInteractionFlags(Qt::NoTextInteraction);
  // Set up once, as QLabel sets up its document, so that a new text costs a
  // single layout: no margin around the root frame, no wrapping.
  document_.setUndoRedoEnabled(false);
  document_.setDocumentMargin(0);
  QTextOption option = document_.defaultTextOption();
  option.setAlignment(alignment());
  option.setWrapMode(QTextOption::ManualWrap);
  document_.setDefaultTextOption(option);
}

const QTextDocument& RichTextLabel::laidOut() const {
  const QString now = text();
  const QFont font = this->font();
  if (valid_ && now == text_ && font == font_) return document_;
  if (!valid_ || font != font_) document_.setDefaultFont(font);
  document_.setHtml(now);
  const QSizeF natural = document_.documentLayout()->documentSize();
  const QMargins margins = contentsMargins();
  const int width = wrapWidth_ > 0 ? wrapWidth_ : qCeil(natural.width());
  size_ = QSize(width + 2 * margin() + margins.left() + margins.right(),
                qCeil(natural.height()) + 2 * margin() + margins.top() + margins.bottom())
              .expandedTo(minimumSize());
  text_ = now;
  font_ = font;
  valid_ = true;
  return document_;
}

void RichTextLabel::setWrapWidth(int width) {
  width = qMax(width, 0);
  if (width == wrapWidth_) return;
  wrapWidth_ = width;
  QTextOption option = document_.defaultTextOption();
  option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
  document_.setDefaultTextOption(option);
  document_.setTextWidth(width > 0 ? width : -1);
  valid_ = false;
  updateGeometry();
  update();
}

QSize RichTextLabel::sizeHint() const {
  ensurePolished();
  laidOut();
  return size_;
}

// Unwrapped, the smallest size is the natural one, as with QLabel.
QSize RichTextLabel::minimumSizeHint() const {
  return sizeHint();
}

QRect RichTextLabel::documentRect() const {
  return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

void RichTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QTextDocument& document = laidOut();
  const QRect area = documentRect();
  // Centred vertically; the layout does not do that itself.
  const qreal height = document.documentLayout()->documentSize().height();
  const QRect layout =
      QRectF(area.x(), area.y() + qMax((area.height() - height) / 2, qreal(0)), area.width(), area.height())
          .toAlignedRect();
  QStyleOption option;
  option.initFrom(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = option.palette;
  if (foregroundRole() != QPalette::Text && isEnabled())
    context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
  painter.translate(layout.topLeft());
  painter.setClipRect(QRect(QPoint(0, 0), layout.size()));
  document.documentLayout()->draw(&painter, context);
}

}  // namespace tvk::app
