// Sketch mode as a module of the main window.
#pragma once

#include "app/shell/WindowModule.h"

namespace tvk::app {

class SketchModule : public SketchEditing {
 public:
  explicit SketchModule(WindowContext& context);
  ~SketchModule() override;

  void openEditor(int featureId) override;
  int closeEditor() override;
  // Undo and redo on the editor's own history and the sketch-mode bar's text
  // from its status and hint.
  void refreshStatus() override;
  bool fillViewerMenu(QMenu* menu, const QPoint& globalPos) override;

 private:
  // The projection tool takes model edges and faces from the 3D selection.
  bool projectSelection();
  void markTool();

  WindowContext& context_;
};

}  // namespace tvk::app
