// The motion study: drives one angle or distance mate over a range so the
// solver moves the mechanism, checks the components for collisions at a
// position or over the whole range, and records the motion as an animated
// GIF. The driven mate's value is changed only for a while: it is put back
// before any state is recorded (commit, save), when another mate is chosen
// and when the dialog closes, so the study never edits the document.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QString>
#include <QStringList>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace tvk::model {
class Document;
}

namespace tvk::app {

class WindowContext;

// The components that overlap in the document's last build, one text per
// pair in ascending component order: "Lager ↔ Welle (100,0 mm³)", or
// "Lager ↔ Welle (nicht prüfbar)" when the kernel could not compute their
// common part. A component is named by its name before the first ":", one
// without record by its id.
QStringList componentCollisions(const model::Document& document);

// Whether a mate can drive the motion: an angle or distance mate, not
// suppressed, whose value evaluates.
bool hasDrivableMate(const model::Document& document);

// At most 12 report lines, then "<br>… n weitere".
QString collisionReport(const QStringList& lines);

class MotionDialog : public TvkDialog {
  Q_OBJECT

 public:
  // Offers the drivable mates and chooses the first; nothing moves yet.
  MotionDialog(WindowContext* context, QWidget* parent);
  ~MotionDialog() override;

  // Puts the saved value text back into the driven mate and rebuilds.
  void restoreMate();
  void selectMate();
  // Moves the mechanism to the fraction t (0 … 1) of the range.
  void applyPosition(double t);
  QStringList findCollisions() const;
  void step();
  void togglePlay();
  // The collision report over every position of the range.
  void checkRange();
  void exportGif();

  QComboBox* mateBox() const { return mateBox_; }
  QDoubleSpinBox* fromBox() const { return from_; }
  QDoubleSpinBox* toBox() const { return to_; }
  QSpinBox* stepsBox() const { return steps_; }
  QSlider* positionSlider() const { return position_; }
  QCheckBox* checkBox() const { return check_; }
  QLabel* statusLabel() const { return status_; }
  QPushButton* playButton() const { return playButton_; }
  const QTimer& playbackTimer() const { return timer_; }

 private:
  // The document the dialog was opened on is still the controller's.
  bool ownDocument() const;
  // Writes the driven value for t and rebuilds, without the collision check.
  void moveTo(double t);
  void stopPlay();
  void showCollisions(const QStringList& texts);
  // Writes the saved text back without rebuilding.
  void putBackSavedText();

  WindowContext* context_;
  const model::Document* document_;
  QComboBox* mateBox_ = nullptr;
  QDoubleSpinBox* from_ = nullptr;
  QDoubleSpinBox* to_ = nullptr;
  QSpinBox* steps_ = nullptr;
  QSlider* position_ = nullptr;
  QCheckBox* check_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer timer_;
  QPushButton* playButton_ = nullptr;
  QString savedText_;
  int drivenId_ = 0;
};

}  // namespace tvk::app
