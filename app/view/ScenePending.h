// Stands in for the scene of the document's presentations until it is built:
// what the tools that switch render modes need of it. The real scene redoes
// its presentations in rebuild (body edges exist only in render mode 0).
#pragma once

#include <QObject>

namespace tvk::app {

class ScenePending : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void rebuild() { Q_EMIT rebuilt(); }

 Q_SIGNALS:
  void rebuilt();
};

}  // namespace tvk::app
