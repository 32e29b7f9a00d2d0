// Stand-in for the feature command panel until it is built from the feature
// types' parameter definitions: the window sees whether it edits a feature
// and when it is done, with the panel's interface.
#pragma once

#include <QFrame>

namespace tvk::app {

class CommandPanelPending : public QFrame {
  Q_OBJECT

 public:
  explicit CommandPanelPending(QWidget* parent = nullptr);

  // Takes over the feature; shows the panel.
  void open(int feature);
  // Return and Esc: both end the editing.
  void apply();
  void cancel();
  // A feature clicked in the timeline while the panel edits one.
  void toggleFeature(int feature);

  // The feature being edited, 0 when none.
  int featureId = 0;

 Q_SIGNALS:
  void finished();
};

}  // namespace tvk::app
