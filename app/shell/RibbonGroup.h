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
  QString title;     // as given; the caption shows it in upper case
};

}  // namespace tvk::app
