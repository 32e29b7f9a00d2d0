#include "app/assembly/AssemblyModule.h"
#include "app/assembly/AssemblyInstructions.h"
#include "app/assembly/BomDialog.h"
#include "app/assembly/ExplodeDialog.h"
#include "app/assembly/MatePanel.h"
#include "app/assembly/MotionDialog.h"
#include "app/assembly/MoveComponentDialog.h"
#include "app/dialogs/DialogPlacement.h"

#include "app/platform/FileDialogs.h"
#include "app/platform/MessageBoxes.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/OverlayPlacement.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowContext.h"
#include "app/shell/WindowTools.h"
#include "app/tree/Browser.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/ComponentBodies.h"
#include "model/ComponentLoader.h"
#include "model/Document.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QSettings>

#include <cmath>

namespace tvk::app {

namespace {

const QString kInsertFilter = QStringLiteral(
    "Bauteile und Baugruppen (*.tvpart *.tvasm *.par *.psm *.asm *.f3d *.f3z *.step *.stp *.iges *.igs *.stl "
    "*.obj *.x_b *.brep);;Alle Dateien (*)");
const QString kChooseComponent = QStringLiteral("Zuerst eine Komponente im Modell oder Browser wählen");

SolidEdgeAssemblyReader& readerOverride() {
  static SolidEdgeAssemblyReader reader;
  return reader;
}

// The wait cursor for as long as it lives.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Where a further component goes: to the right of the placed components, by
// their length in X times 0.15 plus 10 mm; the identity when either has no extent.
std::array<double, 12> besideAssembly(const model::Document& document,
                                      const std::vector<model::NamedShape>& shapes) {
  std::array<double, 12> placement = model::Component().m;
  Bnd_Box assembly;
  for (const auto& [id, body] : document.finalState.bodies)
    if (id >= model::kComponentBodyBase && !body.shape.IsNull()) BRepBndLib::Add(body.shape, assembly, true);
  Bnd_Box part;
  for (const model::NamedShape& shape : shapes)
    if (!shape.shape.IsNull()) BRepBndLib::Add(shape.shape, part, true);
  if (assembly.IsVoid() || part.IsVoid()) return placement;
  double ax0, ay0, az0, ax1, ay1, az1, bx0, by0, bz0, bx1, by1, bz1;
  assembly.Get(ax0, ay0, az0, ax1, ay1, az1);
  part.Get(bx0, by0, bz0, bx1, by1, bz1);
  placement[3] = (ax1 - bx0) + 0.15 * (ax1 - ax0) + 10.0;
  return placement;
}

// The part suffixes Solid Edge writes before the instance number.
QString componentNameOf(const QString& occurrenceName) {
  QString name = occurrenceName;
  for (const char* suffix : {".par:", ".psm:", ".asm:"})
    name.replace(QLatin1String(suffix), QStringLiteral(":"));
  return name;
}

}  // namespace

QString newComponentName(const std::vector<model::Component>& components, const QString& baseName) {
  int n = 1;
  for (const model::Component& c : components)
    if (c.name.section(u':', 0, 0) == baseName) ++n;
  const auto taken = [&components](const QString& name) {
    return std::any_of(components.begin(), components.end(),
                       [&name](const model::Component& c) { return c.name == name; });
  };
  // Filled in one pass, so that a percent sign in the base stays as it is.
  const auto name = [&baseName](int number) {
    return QStringLiteral("%1:%2").arg(baseName, QString::number(number));
  };
  while (taken(name(n))) ++n;
  return name(n);
}

std::array<double, 12> usablePlacement(const std::array<double, 12>& m) {
  const std::array<double, 12> identity = model::Component().m;
  for (const double value : m)
    if (!std::isfinite(value)) return identity;
  const double determinant = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                             m[2] * (m[4] * m[9] - m[5] * m[8]);
  if (!std::isfinite(determinant) || std::abs(determinant) < 1e-9) return identity;
  return m;
}

void setSolidEdgeAssemblyReader(SolidEdgeAssemblyReader reader) {
  readerOverride() = std::move(reader);
}

void AssemblyModule::addCommands() {
  const auto connect = [this](const QString& id, std::function<void()> run) {
    addCommand(context_, id, std::move(run));
  };
  connect(QStringLiteral("asm_insert"), [this] { insertComponent({}); });
  connect(QStringLiteral("asm_move"), [this] { moveComponent(0); });
  connect(QStringLiteral("asm_ground"), [this] {
    const int component = context_.selectedComponent();
    if (component == 0)
      context_.showToast(kChooseComponent, true);
    else
      toggleComponentFixed(component);
  });
  for (const char* kind : {"planar", "flush", "concentric", "angle", "point"})
    connect(QStringLiteral("mate_") + QLatin1String(kind),
            [this, kind] { startMate(QString::fromLatin1(kind)); });
  connect(QStringLiteral("asm_bom"), [this] { showBom(); });
  connect(QStringLiteral("asm_explode"), [this] { showExplode(); });
  connect(QStringLiteral("motion"), [this] { showMotion(); });
  connect(QStringLiteral("instructions"), [this] { saveInstructions(); });
}

void AssemblyModule::saveInstructions() {
  const QString proposed =
      QDir(platform::lastDir()).filePath(context_.document()->title() + QStringLiteral("_Montage.pdf"));
  const QString path = platform::saveFileName(context_.parent(), QStringLiteral("Montageanleitung"), proposed,
                                              QStringLiteral("PDF (*.pdf);;Word-Dokument (*.docx)"));
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString error = writeAssemblyInstructions(context_, path);
  QApplication::restoreOverrideCursor();
  if (error.isEmpty())
    context_.showToast(QStringLiteral("Montageanleitung gespeichert: ") + QFileInfo(path).fileName(), false);
  else
    context_.showToast(error, true);
}

bool AssemblyModule::editing() const {
  return context_.tools().holdsCommands();
}

void AssemblyModule::insertComponent(const QString& chosen) {
  if (editing()) return;
  QString path = chosen;
  if (path.isEmpty()) {
    path = platform::openFileName(context_.parent(), QStringLiteral("Komponente einfügen"),
                                  QSettings().value(QStringLiteral("lastDir")).toString(), kInsertFilter);
    if (path.isEmpty()) return;
    platform::rememberDir(path);
  }

  DocumentController& controller = *context_.document();
  model::Document& document = controller.document();
  const QString absolute = QFileInfo(path).absoluteFilePath();
  model::Component component;
  component.id = document.nextId + 1;
  component.name = newComponentName(document.components, QFileInfo(path).completeBaseName());
  component.path = document.folder.isEmpty() ? absolute : QDir(document.folder).relativeFilePath(absolute);
  component.grounded = document.components.empty();

  QString error;
  std::vector<model::NamedShape> shapes;
  // The document's own file would contain itself once saved again.
  if (!controller.path().isEmpty() &&
      QFileInfo(controller.path()).canonicalFilePath() == QFileInfo(absolute).canonicalFilePath()) {
    error = model::selfReferenceText();
  } else {
    const WaitCursor wait;
    shapes = document.componentShape(component, &error);
  }
  if (shapes.empty()) {
    showWarningBox(context_.parent(),
                   QStringLiteral("Die Datei enthält keine verwendbare Geometrie:\n") + error,
                   QStringLiteral("Komponente einfügen"));
    return;
  }
  if (!document.components.empty()) component.m = besideAssembly(document, shapes);

  document.nextId = component.id;
  document.components.push_back(component);
  controller.commit(QStringLiteral("Komponente einfügen"));
  context_.browser()->refresh();
  context_.ribbon()->setCurrentPage(context_.ribbonPages().assemblyPage);
  context_.showToast(
      QStringLiteral("„%1“ eingefügt%2")
          .arg(component.name, component.grounded ? QStringLiteral(" und fixiert")
                                                  : QStringLiteral(" – mit Beziehungen ausrichten")),
      false);
}

void AssemblyModule::startMate(const QString& kind) {
  if (editing()) return;
  if (context_.document()->document().components.size() < 2) {
    context_.showToast(
        QStringLiteral("Für Beziehungen werden mindestens zwei Komponenten benötigt (Baugruppe → Einfügen)"),
        true);
    return;
  }
  context_.scene()->clearSelection();
  auto* panel = new MatePanel(&context_, kind, context_.viewerArea());
  openMatePanelTool(
      context_, panel, [panel] { panel->acceptPick(); },
      [panel](QKeyEvent* event) {
        switch (event->key()) {
          case Qt::Key_Return:
          case Qt::Key_Enter:
            panel->apply();
            return true;
          case Qt::Key_Escape:
            panel->cancel();
            return true;
          default:
            return false;
        }
      },
      [panel] { panel->cancel(); });
  WindowContext* const context = &context_;
  QObject::connect(panel, &MatePanel::finished, panel, [context, panel] {
    // Hidden at once, so that fitting and the view bar have the view again.
    panel->hide();
    context->layoutOverlays();
    context->browser()->refresh();
    context->refreshStatus();
  });
  // Above the side panels; "Alles zeigen" frames the model beside it.
  context_.overlays().add(panel, {.rank = 70, .panel = true});
  panel->show();
  // Both components must stay in reach of a click.
  context_.frameBesideOverlays();
  panel->raise();
}

void AssemblyModule::toggleComponentFixed(int componentId) {
  model::Component* component = context_.document()->document().findComponent(componentId);
  if (!component) return;
  const bool wasGrounded = component->grounded;
  component->grounded = !wasGrounded;
  // The record is not read past the commit, which rebuilds the document.
  const QString name = component->name;
  context_.document()->apply(
      {Edit::Assembly,
       wasGrounded ? QStringLiteral("Fixierung lösen") : QStringLiteral("Komponente fixieren"),
       {}});
  context_.showToast(
      name + (wasGrounded ? QStringLiteral(" ist frei beweglich") : QStringLiteral(" ist fixiert")), false);
}

void AssemblyModule::moveComponent(int componentId) {
  const int id = componentId != 0 ? componentId : context_.selectedComponent();
  if (id == 0) {
    context_.showToast(kChooseComponent, true);
    return;
  }
  if (const model::Component* component = context_.document()->document().findComponent(id);
      component && component->grounded) {
    context_.showToast(QStringLiteral("Die Komponente ist fixiert – zuerst lösen"), true);
    return;
  }
  MoveComponentDialog dialog(context_.document(), id, context_.parent());
  dialog.exec();
}

void AssemblyModule::showBom() {
  if (context_.document()->document().components.empty()) {
    context_.showToast(QStringLiteral("Die Stückliste gibt es für Baugruppen"), true);
    return;
  }
  BomDialog dialog(context_.document(), context_.parent());
  dialog.exec();
}

void AssemblyModule::showExplode() {
  if (context_.document()->document().components.empty()) {
    context_.showToast(QStringLiteral("Die Explosionsansicht gibt es für Baugruppen"), true);
    return;
  }
  ExplodeDialog dialog(context_.scene(), context_.parent());
  // The parts it moves stay in sight.
  placeKeepingModelInSight(dialog, *context_.viewer());
  dialog.exec();
}

void AssemblyModule::showMotion() {
  if (context_.document()->document().mates.empty()) {
    context_.showToast(QStringLiteral("Bewegung braucht eine Baugruppe mit Beziehungen"), true);
    return;
  }
  // Without one the animation would run and move nothing.
  if (!hasDrivableMate(context_.document()->document())) {
    context_.showToast(
        QStringLiteral("Bewegung braucht eine Winkel- oder Abstandsbeziehung (Winkel, Planar oder Bündig)"),
        true);
    return;
  }
  if (motion_) {
    motion_->raise();
    motion_->activateWindow();
    return;
  }
  motion_ = new MotionDialog(&context_, context_.parent());
  motion_->setAttribute(Qt::WA_DeleteOnClose);
  // The mechanism it moves stays in sight.
  placeKeepingModelInSight(*motion_, *context_.viewer());
  motion_->show();
}

bool AssemblyModule::openSolidEdgeAssembly(const QString& path) {
  const QString title = QStringLiteral("Solid-Edge-Baugruppe");
  QString error;
  std::vector<io::SolidEdgeOccurrence> occurrences;
  {
    const WaitCursor wait;
    occurrences = readerOverride() ? readerOverride()(path, &error) : io::readSolidEdgeAssembly(path, &error);
  }
  if (occurrences.empty()) {
    showWarningBox(context_.parent(), QStringLiteral("Die Baugruppe konnte nicht gelesen werden:\n") + error,
                   title);
    return false;
  }

  auto document = std::make_unique<model::Document>();
  const QFileInfo file(path);
  document->name = file.completeBaseName();
  document->folder = file.absolutePath();
  const QDir folder(document->folder);
  QStringList missing;
  for (const io::SolidEdgeOccurrence& occurrence : occurrences) {
    model::Component component;
    component.id = ++document->nextId;
    component.name = componentNameOf(occurrence.name);
    component.path = folder.relativeFilePath(QFileInfo(occurrence.path).absoluteFilePath());
    component.m = usablePlacement(occurrence.placement);
    component.grounded = true;
    document->components.push_back(component);
    if (!QFileInfo::exists(occurrence.path)) missing << QFileInfo(occurrence.path).fileName();
  }

  // An editor left open would work on a document that is gone.
  context_.closeBusyEditors();
  {
    QProgressDialog progress(context_.parent());
    progress.setLabelText(QStringLiteral("Bauteile werden geladen …"));
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QCoreApplication::processEvents();
    // Opened as a file is opened: nothing to undo, nothing to save yet.
    context_.document()->openDocument(std::move(document));
    progress.close();
  }
  context_.browser()->refresh();
  context_.scene()->flush();
  context_.viewer()->fitAll(false);
  context_.addRecentFile(path);

  missing.removeDuplicates();
  const int count = int(occurrences.size());
  // A file that is there but gives no geometry (not a part, an assembly
  // naming itself) leaves its components empty, marked in the browser: the
  // message must not call them loaded.
  QStringList unreadable;
  QString cause;
  int loaded = 0;
  for (const model::Component& component : context_.document()->document().components) {
    if (component.error.isEmpty()) {
      ++loaded;
      continue;
    }
    const QFileInfo source(folder.absoluteFilePath(component.path));
    if (!source.exists()) continue;
    unreadable << source.fileName();
    if (cause.isEmpty()) cause = component.error;
  }
  unreadable.removeDuplicates();
  if (!missing.isEmpty())
    showInfoBox(
        context_.parent(), title,
        QStringLiteral("%1 Komponenten geladen. Nicht gefunden (bitte neben die Baugruppe legen):\n%2")
            .arg(QString::number(loaded), missing.join(u'\n')));
  else if (!unreadable.isEmpty())
    context_.showToast(QStringLiteral("%1 von %2 Komponenten aus Solid Edge geladen – nicht lesbar: %3 (%4)")
                           .arg(QString::number(loaded), QString::number(count),
                                unreadable.join(QStringLiteral(", ")), cause),
                       true);
  else
    context_.showToast(QStringLiteral("%1 Komponenten aus Solid Edge geladen").arg(count), false);
  context_.ribbon()->setCurrentPage(context_.ribbonPages().assemblyPage);
  return true;
}

}  // namespace tvk::app
