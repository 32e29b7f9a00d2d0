// The user's preferences: mouse navigation, touchpad gesture, mesh quality of
// mesh exports, graphics output and the update check, kept in the per-user
// settings that the window, the export and start-up read.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

class SettingsDialog : public TvkDialog {
  Q_OBJECT

 public:
  // Reads the settings once; "Speichern" writes them and accepts, anything
  // else writes nothing. The caller runs the dialog modally and, when it was
  // accepted, applies navigation and touchpad to the window.
  explicit SettingsDialog(QWidget* parent);
};

}  // namespace tvk::app
