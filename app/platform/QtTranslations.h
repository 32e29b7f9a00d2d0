// Qt's own dialogs and widgets (file dialogs, standard buttons, the context
// menus of text fields) speak the program's language, German.
#pragma once

class QCoreApplication;

namespace tvk::app::platform {

// Installs Qt's German translations ("qtbase_de") from Qt's translations
// folder; false, and nothing installed, when they are missing there.
bool installGermanQtTranslations(QCoreApplication& app);

// Every widget that shows or reads a number (spin boxes, Qt's own dialogs)
// writes "85,00" and reads "30,5" as the program's own fields do. Without
// group separators either way: the program's reader takes "1.000" for one,
// so a spin box must not read it as a thousand.
void useGermanNumbers();

}  // namespace tvk::app::platform
