// The example models in the main window: the menu rows of "Beispiele" and the
// command line's --demo both end here.
#pragma once

#include <QString>

namespace tvk::app {

class WindowContext;

// Replaces the open document with the example model of the key, without
// asking: a fresh document, the model, one undo entry "Beispiel", then tree,
// scene and an isometric view of the whole model. An unknown key leaves a new
// empty document.
void buildExample(WindowContext& context, const QString& key);

// Asks about unsaved changes first; "Abbrechen" changes nothing.
void openExample(WindowContext& context, const QString& key);

}  // namespace tvk::app
