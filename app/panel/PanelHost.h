// What the feature panel needs of the window around it: the document with its
// undo history and the scene. The panel sits below the shell, so the window
// hands these in as calls; a call left empty does nothing (tests without a
// 3D view leave the scene ones out).
#pragma once

#include "app/view/Pick.h"
#include "model/LongWork.h"

#include <TopoDS_Shape.hxx>

#include <QList>
#include <QString>

#include <functional>

namespace tvk::model {
class Document;
}

namespace tvk::app {

struct PanelHost {
  std::function<model::Document&()> document;
  // One undo step with the label; back to the last undo step; recompute and
  // tell every view.
  std::function<void(const QString&)> commit;
  std::function<void()> revert;
  std::function<void()> rebuild;

  std::function<void()> sceneRebuild;
  std::function<void(int)> setSelectionFilter;
  std::function<QList<Pick>()> selection;
  std::function<void()> clearSelection;
  std::function<void(const TopoDS_Shape&, const QString&)> showBooleanPreview;
  std::function<void()> clearBooleanPreview;
  std::function<void(const QList<TopoDS_Shape>&)> showFeaturePreview;
  std::function<void()> redraw;
  // The answer long work inside a build the panel starts itself asks whether
  // to go on (the window's progress dialog); may be empty.
  std::function<model::LongWorkAnswer()> longWorkAnswer;
};

}  // namespace tvk::app
