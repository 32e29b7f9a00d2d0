// The side panel that adds one mate between elements of two components: the
// user picks a face, edge or vertex of each, the panel keeps a working mate in
// the document and rebuilds so the solver shows the result at once, and OK
// records it as one undo step; Cancel and Escape take everything back.
#pragma once

#include "app/view/Pick.h"
#include "model/Mate.h"

#include <QFrame>
#include <QString>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tvk::app {

class WindowContext;

class MatePanel : public QFrame {
  Q_OBJECT

 public:
  // Preselects the type key (planar when it is none of the five) and lets
  // the view pick faces, edges and vertices only.
  MatePanel(WindowContext* context, const QString& type, QWidget* parent);
  ~MatePanel() override;

  // The 3D selection changed: its last pick fills the active slot.
  void acceptPick();
  // Records the working mate (OK, Return, Enter); without one, takes back.
  void apply();
  // Takes back every change since the last undo entry (Abbrechen, Escape).
  void cancel();
  void updatePreview();
  // The component element a pick names, with "Fläche · Welle:1"; false for a
  // pick that is no face, edge or vertex of a component's body.
  bool describePick(const Pick& pick, model::MateRef& element, QString& text) const;

 Q_SIGNALS:
  void finished();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setHint(const QString& text, const char* style);
  void fitHeight();
  void selectSlot(int slot);
  void close(bool keep);

  WindowContext* context_;
  QComboBox* typeBox_ = nullptr;
  QPushButton* firstButton_ = nullptr;
  QPushButton* secondButton_ = nullptr;
  QLineEdit* valueEdit_ = nullptr;
  QCheckBox* flipBox_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* okButton_ = nullptr;
  int activeSlot_ = 0;
  bool firstPresent_ = false;
  bool secondPresent_ = false;
  model::MateRef first_;
  model::MateRef second_;
  int workingMateId_ = 0;
  // The value field holds what cannot be solved for (its reason is the hint).
  bool valueRefused_ = false;
  bool closing_ = false;
};

// Re-applies the style sheet after a change of object name or property.
void repolish(QWidget* widget);

}  // namespace tvk::app
