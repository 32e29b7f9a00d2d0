// The colour legend that floats over the 3D view while a coloured result is
// shown: the result's name, a vertical bar of the false-colour scale and six
// labelled ticks. It only paints; mouse events pass through to the view.
#pragma once

#include <QString>
#include <QWidget>

namespace tvk::app {

class SimLegend : public QWidget {
  Q_OBJECT

 public:
  // Fixed at 185 × 250 px and hidden until the owner shows it; the owner
  // may change the height, the drawing follows it.
  explicit SimLegend(QWidget* parent);

  // Stored as given; `reversed` puts red at the bottom for quantities whose
  // small values are the critical ones.
  void setRange(const QString& title, const QString& unit, double min, double max, bool reversed);
  // At the right edge of its parent, the view's container: below the view
  // cube and its axes, above the strip the view bar keeps at the bottom, as
  // high as the room between them allows (140 to 250 px). Where the view is
  // too low for that, it keeps the bottom clear rather than the cube.
  void place();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title;
  QString unit;
  double minValue = 0;
  double maxValue = 1;
  bool reversed = false;
};

}  // namespace tvk::app
