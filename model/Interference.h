// Mutual interference of the bodies of a build state: every unordered pair
// whose common part has a volume worth reporting. The kernel work is done
// here so that the window only presents the result.
#pragma once

#include "model/SharedMap.h"

#include <TopoDS_Compound.hxx>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tvk::model {

struct Body;

struct InterferenceHit {
  int first = 0;   // the lower body id
  int second = 0;  // the higher body id
  double volume = 0;
};

struct InterferenceResult {
  // In the order of ascending ids: (1, 2), (1, 3), (2, 3) …
  std::vector<InterferenceHit> hits;
  // The common parts of all hits.
  TopoDS_Compound common;
  // Pairs with overlapping boxes whose common part the kernel could not
  // compute: they may collide, so they are never passed off as free.
  int unchecked = 0;
};

// Volumes at or below this (mm³) are touching faces, not collisions.
constexpr double kInterferenceVolume = 1e-6;

bool isInterferenceVolume(double volume);

// The common part of two shapes; nothing when it cannot be computed.
using CommonPart = std::function<std::optional<TopoDS_Shape>(const TopoDS_Shape&, const TopoDS_Shape&)>;
// The kernel's Boolean common with default options; a failure or exception gives nothing.
std::optional<TopoDS_Shape> kernelCommon(const TopoDS_Shape& a, const TopoDS_Shape& b);

// Every pair of bodies, hidden ones included; only pairs with overlapping
// bounding boxes reach the common part.
InterferenceResult findInterferences(const SharedMap<int, Body>& bodies,
                                     const CommonPart& common = kernelCommon);

// The same test on groups of bodies, such as the bodies of one assembly
// component: one box around each group, and for each pair of groups whose
// boxes overlap the summed common volume of their bodies. `groupOf` gives a
// body's group; bodies it gives a negative group take no part.
struct GroupInterference {
  int first = 0;   // the lower group
  int second = 0;  // the higher group
  double volume = 0;
  // A common part of the pair could not be computed: the volume is a lower bound.
  bool unchecked = false;
};
// Every pair of groups with overlapping boxes, in ascending group order,
// including those whose volume is zero; the callers judge the volume.
std::vector<GroupInterference> findGroupInterferences(const SharedMap<int, Body>& bodies,
                                                      const std::function<int(int)>& groupOf,
                                                      const CommonPart& common = kernelCommon);

// "A ↔ B: 1.234,568 mm³".
QString interferenceLine(const QString& first, const QString& second, double volume);

// The lines of the collision report, bodies named by `name`, with the count of
// unchecked pairs last when there are any; empty without hits.
QStringList interferenceReport(const InterferenceResult& result, const std::function<QString(int)>& name);
// The message when nothing collides, naming unchecked pairs.
QString noInterferenceText(int unchecked);

}  // namespace tvk::model
