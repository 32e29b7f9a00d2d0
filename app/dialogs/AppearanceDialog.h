// Sets the material and display colour of one body, or of all bodies, in one
// undo step. The last choice wins: a material brings its library colour, a
// swatch or custom colour picked afterwards overrides it.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QColor>

class QComboBox;
class QLabel;

namespace tvk::app {

class DocumentController;

class AppearanceDialog : public TvkDialog {
  Q_OBJECT

 public:
  // bodyId 0 stands for all bodies; the caller runs the dialog modally.
  AppearanceDialog(DocumentController* controller, int bodyId, QWidget* parent);
  ~AppearanceDialog() override;

  // The colour written on "Übernehmen". Held with 16 bits per channel, so
  // stored fractions are multiples of 1/65535.
  const QColor& color() const { return color_; }

 private:
  void setColor(const QColor& color);
  void materialChosen(int index);
  void pickCustomColor();
  void apply();

  DocumentController* controller_;
  QComboBox* bodies_;
  QComboBox* materials_;
  QLabel* preview_;
  QColor color_;
};

}  // namespace tvk::app
