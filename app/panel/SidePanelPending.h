// The frame the stand-in side panels share until their subsystems bring the
// real panels: a heading, a close button and the signal the window listens to.
#pragma once

#include <QFrame>
#include <QString>

class QVBoxLayout;

namespace tvk::app {

class SidePanelPending : public QFrame {
  Q_OBJECT

 public:
  // Without a close button the panel stays until its owner removes it.
  SidePanelPending(const QString& heading, bool closable, QWidget* parent);

  QVBoxLayout* column = nullptr;

 Q_SIGNALS:
  // The user closed the panel; the owner deletes it.
  void closed();
};

}  // namespace tvk::app
