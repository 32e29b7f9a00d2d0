// Copying the selected bodies to the desktop clipboard and pasting them back
// as an "import" feature, in this document, another one or another instance.
#include "app/automation/ClipboardBodies.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/ClipboardPaste.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/tree/Browser.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <SelectMgr_EntityOwner.hxx>
#include <SelectMgr_Selection.hxx>
#include <SelectMgr_SensitiveEntity.hxx>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <set>

namespace tvk::app {

void MainWindow::copyBodies() {
  if (sketchEditor) return;
  // Faces, edges and vertices stand for their body; each body counts once.
  std::set<int> ids;
  for (const Pick& pick : scene->selection())
    if (pick.kind >= Pick::Face && pick.kind <= Pick::Body) ids.insert(pick.id);
  const CopiedBodies copied = copyBodiesJson(documentController->document(), ids);
  if (copied.count == 0) {
    showToast(QStringLiteral("Zuerst einen Körper auswählen"), true);
    return;
  }
  QGuiApplication::clipboard()->setMimeData(bodiesMimeData(copied));
  showToast(QStringLiteral("%1 Körper kopiert – mit Strg+V einfügen").arg(copied.count), false);
}

namespace {

// The owners a click on the body could select under the current filter:
// the whole body when bodies are picked, else its faces, edges or vertices.
std::vector<Handle(SelectMgr_EntityOwner)> clickableOwners(const Handle(AIS_InteractiveObject) & object) {
  std::vector<Handle(SelectMgr_EntityOwner)> owners;
  for (const int mode : {AIS_Shape::SelectionMode(TopAbs_SHAPE), AIS_Shape::SelectionMode(TopAbs_FACE),
                         AIS_Shape::SelectionMode(TopAbs_EDGE), AIS_Shape::SelectionMode(TopAbs_VERTEX)}) {
    const Handle(SelectMgr_Selection) selection = object->Selection(mode);
    if (selection.IsNull() || selection->GetSelectionState() != SelectMgr_SOS_Activated) continue;
    std::set<const SelectMgr_EntityOwner*> seen;
    for (const Handle(SelectMgr_SensitiveEntity) & entity : selection->Entities()) {
      const Handle(SelectMgr_EntityOwner)& owner = entity->BaseSensitive()->OwnerId();
      if (!owner.IsNull() && seen.insert(owner.get()).second) owners.push_back(owner);
    }
    if (!owners.empty()) break;
  }
  return owners;
}

// The copy lies on its original; selected, it is what "Verschieben" takes.
void selectPastedBodies(Scene& scene, Viewer& viewer, const std::vector<int>& ids) {
  scene.flush();
  const Handle(AIS_InteractiveContext)& context = viewer.context;
  context->ClearSelected(false);
  for (const int id : ids) {
    const Handle(AIS_InteractiveObject) object = scene.bodyObject(id);
    if (object.IsNull()) continue;
    for (const Handle(SelectMgr_EntityOwner) & owner : clickableOwners(object))
      context->AddOrRemoveSelected(owner, false);
  }
  viewer.requestRedraw();
  // Told as a click tells it: the status line and the modules follow.
  Q_EMIT viewer.selectionChanged();
}

}  // namespace

PasteOutcome pasteBodiesInto(DocumentController& controller, const QMimeData* mime) {
  const QString format = QString::fromLatin1(kBodiesMimeType);
  if (!mime || !mime->hasFormat(format)) return {PasteOutcome::NoBodies};
  const QByteArray data = mime->data(format);
  if (data.size() > kMaxClipboardBodiesBytes) return {PasteOutcome::TooLarge};
  std::optional<QJsonObject> params = pastedImportParams(data);
  if (!params) return {PasteOutcome::Ignored};

  // Built before it is committed: data that makes no body leaves no feature
  // and no undo step behind.
  model::Document& document = controller.document();
  // Pasting next to the original, or twice, would give two bodies one name.
  const QJsonValue names = params->value(QStringLiteral("names"));
  if (names.isArray()) params->insert(QStringLiteral("names"), freeBodyNames(document, names.toArray()));
  model::Feature* feature = document.addFeature(QStringLiteral("import"), *params, -1);
  feature->name = QStringLiteral("Eingefügt");
  const int featureId = feature->id;
  document.recompute();
  int position = 0;
  while (document.features[std::size_t(position)]->id != featureId) ++position;
  const model::BuildState before = document.stateBefore(position);
  const model::BuildState after = document.stateBefore(position + 1);
  std::vector<int> made;
  for (const auto& entry : after.bodies)
    if (before.bodies.find(entry.first) == before.bodies.end()) made.push_back(entry.first);
  if (!feature->error.isEmpty() || made.empty()) {
    controller.revert();
    return {PasteOutcome::Damaged};
  }
  // The commit's recompute finds the feature's result in the cache.
  controller.commit(QStringLiteral("Einfügen"));
  return {PasteOutcome::Pasted, int(made.size()), made};
}

void MainWindow::pasteBodies() {
  if (tools->holdsCommands()) return;
  const PasteOutcome outcome = pasteBodiesInto(*documentController, QGuiApplication::clipboard()->mimeData());
  switch (outcome.kind) {
    case PasteOutcome::NoBodies:
      showToast(QStringLiteral("Die Zwischenablage enthält keine Tarvik-Körper"), true);
      break;
    case PasteOutcome::TooLarge:
      showToast(QStringLiteral("Die Zwischenablage enthält zu viele Daten"), true);
      break;
    case PasteOutcome::Ignored:
      break;
    case PasteOutcome::Damaged:
      showToast(QStringLiteral("Die Körper in der Zwischenablage sind beschädigt"), true);
      break;
    case PasteOutcome::Pasted:
      browser->refresh();
      selectPastedBodies(*scene, *viewer, outcome.bodyIds);
      showToast(QStringLiteral("%1 Körper eingefügt – mit „Verschieben“ positionieren").arg(outcome.bodies),
                false);
      break;
  }
}

}  // namespace tvk::app
