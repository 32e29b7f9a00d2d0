// The document-wide dialogs as a module of the main window.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class DialogsModule : public DocumentDialogs {
 public:
  explicit DialogsModule(WindowContext& context) : context_(context) {}

  void addCommands() override;

  // Parameters change the model a sketch or a feature is being edited on:
  // refused while one is.
  void showParameters() override;
  // Accepted settings take effect at once.
  void showSettings() override;
  void showAbout() override;
  void showAppearance(int bodyId) override;
  // Until the mass properties come: "noch nicht verfügbar", or the lack of bodies.
  void showMass() override;
  void showRender() override;
  void showImportFailure(const io::ImportResult& result, const QString& path) override;

 private:
  WindowContext& context_;
};

}  // namespace tvk::app
