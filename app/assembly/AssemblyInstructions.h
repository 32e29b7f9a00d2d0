// Assembly instructions of the open assembly: one page per step with a
// picture of the parts placed so far, the new one highlighted, after the
// parts list; as DOCX or PDF by the target's suffix.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "model/AssemblySteps.h"
#include "model/BomRow.h"

namespace tvk::app {

class WindowContext;

// What the file shows once the step pictures are made.
struct AssemblyInstructionsContent {
  QString title;  // "Montageanleitung " and the document's title
  QString date;   // dd.MM.yyyy
  std::vector<model::AssemblyStep> steps;
  std::vector<model::BomRow> rows;
  std::vector<QImage> images;  // one per step; a null one shows no picture
};

// Empty when written, otherwise the German reason. ".docx" in any letter case
// gives DOCX, every other name a PDF under exactly that path. The document,
// its hidden bodies and the scene are as before afterwards; the view looks
// isometric onto the whole model (as before, when the user cancelled).
QString writeAssemblyInstructions(WindowContext* context, const QString& path);

// The file alone, DOCX or PDF by the suffix as above; empty when written.
QString saveAssemblyInstructions(const AssemblyInstructionsContent& content, const QString& path);

}  // namespace tvk::app
