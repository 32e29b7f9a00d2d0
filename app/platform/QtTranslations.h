// Qt's own dialogs and widgets (file dialogs, standard buttons, the context
// menus of text fields) speak the program's language, German.
#pragma once

class QCoreApplication;

namespace tvk::app::platform {

// Installs Qt's German translations ("qtbase_de") from Qt's translations
// folder; false, and nothing installed, when they are missing there.
bool installGermanQtTranslations(QCoreApplication& app);

}  // namespace tvk::app::platform
