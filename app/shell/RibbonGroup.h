// One group of a ribbon page: a row of buttons over an upper-case caption.
#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tvk::app {

class RibbonGroup : public QWidget {
  Q_OBJECT

 public:
  RibbonGroup(const QString& title, QWidget* parent = nullptr);

  QHBoxLayout* row;  // the buttons, left to right
};

}  // namespace tvk::app
