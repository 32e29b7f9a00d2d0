// The assembly commands as a module of the main window: inserting components
// from files, fixing and moving them, starting mates, the parts list and the
// exploded view, the motion study, and Solid Edge assemblies opened as assembly documents.
// Every change of the component list is one commit with its German label.
#pragma once

#include "app/shell/WindowModule.h"
#include "io/SolidEdgeAssembly.h"
#include "model/Component.h"

#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace tvk::app {

// "%1:%2" for a component inserted from a file of that complete base name: n
// is one more than the components of that base (the name up to its first
// ":"), counted further up while a component already carries the name, so
// that a removal never brings a name back twice.
QString newComponentName(const std::vector<model::Component>& components, const QString& baseName);

// An occurrence's placement as stored, or the identity when its numbers are
// not all finite or its rotation is singular (the kernel would refuse it).
std::array<double, 12> usablePlacement(const std::array<double, 12>& placement);

using SolidEdgeAssemblyReader =
    std::function<std::vector<io::SolidEdgeOccurrence>(const QString& path, QString* error)>;
// Replaces the reader of Solid Edge assemblies (empty: the io reader).
void setSolidEdgeAssemblyReader(SolidEdgeAssemblyReader reader);

class MotionDialog;

class AssemblyModule : public AssemblyEditing {
 public:
  explicit AssemblyModule(WindowContext& context) : context_(context) {}

  void addCommands() override;
  void insertComponent(const QString& path) override;
  void startMate(const QString& kind) override;
  void toggleComponentFixed(int componentId) override;
  void moveComponent(int componentId) override;
  void showBom() override;
  void showExplode() override;
  bool openSolidEdgeAssembly(const QString& path) override;
  // The motion study, opened once and kept beside the window.
  void showMotion();
  // Asks where, beside the last folder used, then writes the assembly
  // instructions as PDF or Word and says how it went.
  void saveInstructions();

 private:
  // A sketch, a feature in the panel or an open mate panel is under way.
  bool editing() const;

  WindowContext& context_;
  QPointer<MotionDialog> motion_;
};

}  // namespace tvk::app
