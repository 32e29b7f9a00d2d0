// The application style sheet with %NAME% placeholders for the theme's
// colours and families; Theme::styleSheet fills them in.
#pragma once

namespace tvk::app {

// UTF-8 text.
const char* styleTemplate();

}  // namespace tvk::app
