// The seam through which an editor (the sketch editor) takes over the 3D
// view's input: the view offers left-button presses and releases, every move,
// double clicks and key presses to it first.
#pragma once

#include <Bnd_Box.hxx>

class QKeyEvent;
class QMouseEvent;

namespace tvk::app {

class InputHandler {
 public:
  virtual ~InputHandler() = default;

  // Each returns true when the event is consumed: the view then does nothing
  // further with it.
  virtual bool mousePress(QMouseEvent* event) = 0;
  virtual bool mouseMove(QMouseEvent* event) = 0;
  virtual bool mouseRelease(QMouseEvent* event) = 0;
  virtual bool mouseDoubleClick(QMouseEvent* event) = 0;
  virtual bool keyPress(QKeyEvent* event) = 0;
  // What the handler draws itself, beside the displayed objects, for fitting
  // the view onto everything (model coordinates).
  virtual void addToFitBox(Bnd_Box& box) const { (void)box; }
};

}  // namespace tvk::app
