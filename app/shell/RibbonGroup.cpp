#include "app/shell/RibbonGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvk::app {

RibbonGroup::RibbonGroup(const QString& title, QWidget* parent)
    : QWidget(parent), row(new QHBoxLayout), title(title) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 2);
  column->setSpacing(1);
  row->setSpacing(1);
  column->addLayout(row, 1);
  auto* caption = new QLabel(title.toUpper(), this);
  caption->setObjectName(QStringLiteral("GroupLabel"));
  column->addWidget(caption, 0, Qt::AlignHCenter);
}

}  // namespace tvk::app
