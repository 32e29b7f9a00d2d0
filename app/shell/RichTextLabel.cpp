#include "app/shell/RichTextLabel.h"

#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextOption>

#include <cmath>

namespace tvk::app {

RichTextLabel::RichTextLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  measure_.setUndoRedoEnabled(false);
}

QSize RichTextLabel::sizeHint() const {
  // Word wrap, a pixmap or an indent size the label in ways measured here
  // not at all: those are left to QLabel.
  if (wordWrap() || textFormat() != Qt::RichText || indent() > 0 || frameWidth() > 0) return QLabel::sizeHint();
  ensurePolished();
  const QString& shown = text();
  const QFont& shownFont = font();
  if (!valid_ || shown != measuredText_ || shownFont != measuredFont_) {
    // Laid out as QLabel lays out its document: the label's font, no margin
    // around the text, lines only where the text breaks them.
    measure_.setDefaultFont(shownFont);
    measure_.setHtml(shown);
    QTextOption option = measure_.defaultTextOption();
    option.setWrapMode(QTextOption::ManualWrap);
    measure_.setDefaultTextOption(option);
    QTextFrameFormat frame = measure_.rootFrame()->frameFormat();
    frame.setMargin(0);
    measure_.rootFrame()->setFrameFormat(frame);
    measure_.setTextWidth(-1);
    const QSizeF size = measure_.size();
    measured_ = QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    measuredText_ = shown;
    measuredFont_ = shownFont;
    valid_ = true;
  }
  const QMargins around = contentsMargins();
  return (measured_ + QSize(2 * margin() + around.left() + around.right(), 2 * margin() + around.top() + around.bottom()))
      .expandedTo(minimumSize());
}

// Without word wrap QLabel's smallest size is its preferred one.
QSize RichTextLabel::minimumSizeHint() const {
  return sizeHint();
}

}  // namespace tvk::app
