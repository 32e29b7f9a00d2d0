// The context menus of the 3D view, the model tree and the timeline, and the
// edits only they lead to: renaming a body, exporting one body and removing a
// component. Menu entries that run commands are the registry's rows, so they
// show their enabled states and run their handlers (the 3D view's menu shows
// their texts and shortcuts too).
#include "app/shell/MainWindow.h"

#include "app/panel/CommandPanel.h"
#include "app/platform/ProgramLauncher.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/FacePlane.h"
#include "app/shell/TvkDialog.h"
#include "app/shell/WindowModule.h"
#include "app/theme/Theme.h"
#include "app/tree/Browser.h"
#include "app/view/Pick.h"
#include "app/view/Scene.h"
#include "model/Document.h"
#include "model/Origin.h"

#include <TopoDS.hxx>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace tvk::app {

namespace {

QAction* addEntry(QMenu& menu, const QString& icon, const QColor& color, const QString& text,
                  std::function<void()> effect) {
  QAction* action = menu.addAction(Theme::instance().icon(icon, color), text);
  QObject::connect(action, &QAction::triggered, &menu, std::move(effect));
  return action;
}

QAction* addEntry(QMenu& menu, const QString& icon, const QString& text, std::function<void()> effect) {
  return addEntry(menu, icon, QColor(), text, std::move(effect));
}

// An entry under the menu's own words for a command of the registry: its
// icon, its enabling and its handler, so that the menu runs what the ribbon runs.
void addCommandEntry(QMenu& menu, const CommandRegistry& commands, const QString& id, const QString& text) {
  QAction* command = commands.action(id);
  if (!command) return;
  QAction* entry = menu.addAction(command->icon(), text);
  entry->setEnabled(command->isEnabled());
  QObject::connect(entry, &QAction::triggered, command, &QAction::trigger);
}

// Shows the menu at the position and waits until it is closed; nothing when it is empty.
void run(QMenu& menu, const QPoint& globalPos) {
  if (!menu.isEmpty()) menu.exec(globalPos);
}

}  // namespace

void MainWindow::showViewerContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  const Theme& theme = Theme::instance();
  for (const auto& module : modules->all())
    if (module->fillViewerMenu(&menu, globalPos)) {
      run(menu, globalPos);
      return;
    }
  if (commandPanel->featureId != 0) {
    addEntry(menu, QStringLiteral("finish"), theme.success, QStringLiteral("OK"),
             [this] { commandPanel->apply(); });
    addEntry(menu, QStringLiteral("cancel"), QStringLiteral("Abbrechen"), [this] { commandPanel->cancel(); });
    run(menu, globalPos);
    return;
  }
  const Pick detected = scene->detected();
  if (detected.kind == Pick::Face && planeOfPlanarFace(detected.shape)) {
    const QJsonObject face = model::Document::faceRef(detected.id, TopoDS::Face(detected.shape));
    addEntry(menu, QStringLiteral("sketch"), QStringLiteral("Skizze auf Fläche"),
             [this, face] { startSketch(face); });
  }
  if (detected.kind == Pick::Face || detected.kind == Pick::Edge) {
    const int body = detected.id;
    addEntry(menu, QStringLiteral("appearance"), QStringLiteral("Material und Farbe …"),
             [this, body] { showAppearanceDialog(body); });
    addEntry(menu, QStringLiteral("eye_off"), QStringLiteral("Körper ausblenden"),
             [this, body] { toggleHidden(body); });
    menu.addSeparator();
  }
  if (detected.kind == Pick::OriginPlane) {
    const int origin = detected.id;
    addEntry(menu, QStringLiteral("sketch"), QStringLiteral("Skizze auf ") + model::originName(origin),
             [this, origin] { startSketch(model::datumRef(origin)); });
  }
  for (const char* id : {"sketch", "f_extrude", "f_fillet", "", "fit", "view_iso", "measure"}) {
    if (!*id)
      menu.addSeparator();
    else if (QAction* action = commands->action(QString::fromLatin1(id)))
      menu.addAction(action);
  }
  run(menu, globalPos);
}

void MainWindow::showBrowserContextMenu(int kind, int id, const QPoint& globalPos) {
  model::Document& document = documentController->document();
  const QColor danger = Theme::instance().danger;
  QMenu menu(this);
  switch (kind) {
    case Browser::ParametersRow:
      addCommandEntry(menu, *commands, QStringLiteral("parameters"),
                      QStringLiteral("Parameter bearbeiten …"));
      break;
    case Browser::BodyRow:
      addEntry(menu, QStringLiteral("appearance"), QStringLiteral("Material und Farbe …"),
               [this, id] { showAppearanceDialog(id); });
      addEntry(menu, QStringLiteral("edit"), QStringLiteral("Umbenennen …"), [this, id] { renameBody(id); });
      addEntry(menu, QStringLiteral("export"), QStringLiteral("Als STEP/STL exportieren …"),
               [this, id] { exportBodies(id); });
      addCommandEntry(menu, *commands, QStringLiteral("mass"), QStringLiteral("Masseeigenschaften"));
      break;
    case Browser::SketchRow:
    case Browser::DatumPlaneRow:
    case Browser::DatumAxisRow:
      showTimelineContextMenu(id, globalPos);
      return;
    case Browser::OriginPlaneRow:
      addEntry(menu, QStringLiteral("sketch"), QStringLiteral("Skizze auf dieser Ebene"),
               [this, id] { startSketch(model::datumRef(id)); });
      break;
    case Browser::ComponentRow: {
      const model::Component* component = document.findComponent(id);
      if (!component) return;
      addEntry(menu, QStringLiteral("ground"),
               component->grounded ? QStringLiteral("Fixierung lösen") : QStringLiteral("Fixieren"),
               [this, id] { toggleComponentFixed(id); });
      addEntry(menu, QStringLiteral("move"), QStringLiteral("Bewegen …"), [this, id] { moveComponent(id); });
      addEntry(menu, component->hidden ? QStringLiteral("eye") : QStringLiteral("eye_off"),
               component->hidden ? QStringLiteral("Einblenden") : QStringLiteral("Ausblenden"),
               [this, id] { onBrowserToggleVisible(Browser::ComponentRow, id); });
      if (!component->path.isEmpty()) {
        const QString path = QFileInfo(document.resolvePath(component->path)).absoluteFilePath();
        addEntry(menu, QStringLiteral("open"), QStringLiteral("In neuem Fenster öffnen"),
                 [path] { platform::startDetached(QCoreApplication::applicationFilePath(), {path}); });
      }
      menu.addSeparator();
      addEntry(menu, QStringLiteral("delete"), danger, QStringLiteral("Entfernen"),
               [this, id] { removeComponent(id); });
      break;
    }
    case Browser::MateRow:
      addEntry(menu, QStringLiteral("eye_off"), QStringLiteral("Unterdrücken / aktivieren"), [this, id] {
        model::Document& doc = documentController->document();
        const auto mate = std::find_if(doc.mates.begin(), doc.mates.end(),
                                       [id](const model::Mate& m) { return m.id == id; });
        if (mate == doc.mates.end()) return;
        mate->suppressed = !mate->suppressed;
        documentController->commit(QStringLiteral("Beziehung unterdrücken"));
      });
      addEntry(menu, QStringLiteral("delete"), danger, QStringLiteral("Löschen"), [this, id] {
        model::Document& doc = documentController->document();
        const auto removed = std::remove_if(doc.mates.begin(), doc.mates.end(),
                                            [id](const model::Mate& m) { return m.id == id; });
        if (removed == doc.mates.end()) return;
        doc.mates.erase(removed, doc.mates.end());
        documentController->commit(QStringLiteral("Beziehung löschen"));
      });
      break;
    default:
      return;
  }
  run(menu, globalPos);
}

void MainWindow::showTimelineContextMenu(int featureId, const QPoint& globalPos) {
  const model::Feature* feature = documentController->document().findFeature(featureId);
  if (!feature) return;
  QMenu menu(this);
  addEntry(menu, QStringLiteral("edit"),
           feature->type == QLatin1String("sketch") ? QStringLiteral("Skizze bearbeiten")
                                                    : QStringLiteral("Feature bearbeiten"),
           [this, featureId] { editFeature(featureId); });
  addEntry(menu, QStringLiteral("rollback"), QStringLiteral("Zeitachse hierher zurückrollen"),
           [this, featureId] {
             const int index = documentController->document().featureIndex(featureId);
             if (index >= 0) rollbackTo(index + 1);
           });
  const QString suppressLabel =
      feature->suppressed ? QStringLiteral("Unterdrückung aufheben") : QStringLiteral("Unterdrücken");
  addEntry(menu, feature->suppressed ? QStringLiteral("eye") : QStringLiteral("eye_off"), suppressLabel,
           [this, featureId, suppressLabel] {
             model::Feature* target = documentController->document().findFeature(featureId);
             if (!target) return;
             target->suppressed = !target->suppressed;
             documentController->commit(suppressLabel);
           });
  addEntry(menu, QStringLiteral("edit"), QStringLiteral("Umbenennen …"), [this, featureId] {
    const model::Feature* target = documentController->document().findFeature(featureId);
    if (!target) return;
    bool ok = false;
    const QString name =
        promptText(this, QStringLiteral("Umbenennen"), QStringLiteral("Name"), target->name, &ok).trimmed();
    // The prompt ran its own event loop: look the feature up again.
    model::Feature* renamed = documentController->document().findFeature(featureId);
    if (!ok || name.isEmpty() || !renamed) return;
    renamed->name = name;
    documentController->commit(QStringLiteral("Umbenennen"));
  });
  menu.addSeparator();
  addEntry(menu, QStringLiteral("delete"), Theme::instance().danger, QStringLiteral("Löschen"),
           [this, featureId] { deleteFeature(featureId); });
  run(menu, globalPos);
}

void MainWindow::renameBody(int bodyId) {
  model::Document& document = documentController->document();
  bool ok = false;
  const QString name = promptText(this, QStringLiteral("Körper umbenennen"), QStringLiteral("Name"),
                                  document.bodyName(bodyId), &ok)
                           .trimmed();
  if (!ok || name.isEmpty()) return;
  documentController->document().bodyNames[bodyId] = name;
  documentController->commit(QStringLiteral("Körper umbenennen"));
}

void MainWindow::removeComponent(int componentId) {
  model::Document& document = documentController->document();
  if (!document.findComponent(componentId)) return;
  std::erase_if(document.mates, [componentId](const model::Mate& m) {
    return m.a.comp == componentId || m.b.comp == componentId;
  });
  std::erase_if(document.components,
                [componentId](const model::Component& c) { return c.id == componentId; });
  documentController->commit(QStringLiteral("Komponente entfernen"));
}

}  // namespace tvk::app
