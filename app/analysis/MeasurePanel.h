// The small box over the 3D view that measures the selection: the area,
// diameter, length or coordinates of one element; the distance of two, with
// the angle between them where both have a direction.
#pragma once

#include "app/view/Pick.h"

#include <QFrame>

#include <vector>

class QLabel;
class gp_Dir;

namespace tvk::app {

class MeasurePanel : public QFrame {
  Q_OBJECT

 public:
  explicit MeasurePanel(QWidget* parent);

  // Replaces the text by the measures of the first one or two picks.
  void updateSelection(const std::vector<Pick>& picks);

  QLabel* resultLabel = nullptr;
};

// The outward normal of a planar face or the direction of a straight edge;
// false for every other shape.
bool directionOf(const TopoDS_Shape& shape, gp_Dir& direction);

// The lines the panel shows for the picks, without the hint.
QStringList measureLines(const std::vector<Pick>& picks);

}  // namespace tvk::app
