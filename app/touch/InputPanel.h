// The system's on-screen keyboard, shown and hidden only through here: the
// keypad and touch support decide when, and the counts let anyone who has no
// such keyboard (a server without a display, an offscreen test) see that the
// program asked.
#pragma once

namespace tvk::app::inputpanel {

// QInputMethod::show / hide of the application, each call counted.
void show();
void hide();

struct Calls {
  int shown = 0;
  int hidden = 0;
};
Calls calls();
void resetCalls();

}  // namespace tvk::app::inputpanel
