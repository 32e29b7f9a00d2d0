// A rich-text label on one or more explicit lines (no word wrap) whose size
// hint comes from a single layout of its text. A plain QLabel lays its
// document out six times for one size hint, and the sketch-mode bar asks for
// it after every edit, since its text carries the degrees of freedom.
#pragma once

#include <QFont>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QTextDocument>

namespace tvk::app {

class RichTextLabel : public QLabel {
 public:
  explicit RichTextLabel(QWidget* parent = nullptr);

  // Equal to the QLabel's own hints for the same text, font and margins.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  mutable QTextDocument measure_;
  mutable QString measuredText_;
  mutable QFont measuredFont_;
  mutable QSize measured_;
  mutable bool valid_ = false;
};

}  // namespace tvk::app
