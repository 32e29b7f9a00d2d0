// The order in which an assembly goes together, as its mates tell it: the base
// part first, then always the part held by the most mates to what is placed
// already, each with the mates that hold it worded for the fitter.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tvk::model {

class Document;

struct AssemblyStep {
  int componentId = 0;
  // The component's name up to its first ":".
  QString name;
  // One per mate to a component placed before, in mate order; the single
  // text "ohne Beziehung – nach Zeichnung ausrichten" for a component no such
  // mate holds; empty for the base.
  QStringList texts;
};

// One step per component; empty without components. Suppressed mates count
// nowhere.
std::vector<AssemblyStep> assemblySteps(const Document& document);

}  // namespace tvk::model
