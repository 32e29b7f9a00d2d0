// One kind of presentation in the 3D view (bodies, origin, datums, sketches,
// thread marks, the exploded view, and the displays of analyses, results,
// toolpaths or motion), registered with the scene. The scene redraws a layer
// when one of the marks it follows is set, or when the layer itself is
// marked; everything a layer displays goes through the scene's add calls, so
// that the scene can take it away again before the next draw and turn a pick
// on it back into the entity it shows. GUI thread only.
#pragma once

#include "app/view/Pick.h"

#include <SelectMgr_EntityOwner.hxx>

#include <QString>

namespace tvk::app {

class Scene;
class SceneLayer;

// The model entity a pickable presentation shows, and the layer that drew it.
struct SceneOwner {
  int kind = Pick::None;
  int id = 0;
  int entity = 0;
  double u = 0;
  double v = 0;
  const SceneLayer* layer = nullptr;
};

class SceneLayer {
 public:
  // What changed since the scene was last brought up to date.
  enum Mark : int {
    Document = 1,    // the build state: bodies, planes, axes, sketches, threads
    Visibility = 2,  // hidden bodies and elements, the model hidden as a whole
    Colours = 4,     // appearance, display mode, the view's render mode
    Filter = 8,      // what can be picked
    Explode = 16,
    Origin = 32,
    Sketch = 64,  // the sketch open in the sketch editor
    All = 127,
  };

  virtual ~SceneLayer() = default;

  // For messages and tests.
  virtual QString name() const = 0;
  // The marks after which the layer draws again; 0 when it only draws once
  // it is marked itself (Scene::markDirty(layer)).
  virtual int marks() const { return Document; }
  // Displays the layer with Scene::addOwned and Scene::addUnpickable; the
  // scene removes what was added before it calls draw again.
  virtual void draw(Scene& scene) = 0;
  // Whether a presentation the layer added with the owner can be picked
  // under the selection filter (Scene::FilterBit).
  virtual bool pickable(const SceneOwner& /*owner*/, int /*filter*/) const { return false; }
  // The model entity a pick on a presentation of the layer stands for; by
  // default the one recorded when it was added.
  virtual Pick pickBack(const SceneOwner& owner, const Handle(SelectMgr_EntityOwner) & /*picked*/) const {
    return ownerPick(owner);
  }
  // A part of the model, erased while an analysis hides the model; the
  // displays of other tools stay.
  virtual bool partOfModel() const { return false; }

  static Pick ownerPick(const SceneOwner& owner) {
    Pick pick;
    pick.kind = owner.kind;
    pick.id = owner.id;
    pick.entity = owner.entity;
    pick.u = owner.u;
    pick.v = owner.v;
    return pick;
  }
};

}  // namespace tvk::app
