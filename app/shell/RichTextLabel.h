// A label for a short rich text that changes with nearly every edit, such as
// the sketch-mode bar's state. QLabel lays a new rich text out about ten times
// before it can report its size (once per size hint it works out and again to
// restore its width each time); this one lays it out once, at its natural
// width, and paints that very layout, so that it looks as QLabel would.
// Left-aligned text without links or selection, unwrapped unless given a
// width to wrap at.
#pragma once

#include <QLabel>
#include <QTextDocument>

namespace tvk::app {

class RichTextLabel : public QLabel {
 public:
  explicit RichTextLabel(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Wraps the text at this width and is then that wide, whatever the text:
  // what stands beside the label stays where it is. 0 leaves it unwrapped.
  void setWrapWidth(int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // QLabel::setText cannot be overridden: the layout follows the text and
  // font it was made for.
  const QTextDocument& laidOut() const;
  QRect documentRect() const;

  mutable QTextDocument document_;
  mutable QString text_;
  mutable QFont font_;
  mutable QSize size_;
  mutable bool valid_ = false;
  int wrapWidth_ = 0;
};

}  // namespace tvk::app
