#include "app/panel/SidePanel.h"
#include "app/panel/SidePanelRows.h"

#include "app/theme/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

namespace tvk::app {

namespace {

constexpr int kSidePanelWidth = 300;

}  // namespace

SidePanel::SidePanel(const QString& heading, bool closable, QWidget* parent, Spot spot)
    : QFrame(parent), spot(spot) {
  setAttribute(Qt::WA_StyledBackground);
  setFixedWidth(kSidePanelWidth);
  const Theme& theme = Theme::instance();
  setStyleSheet(
      QStringLiteral("QFrame#SidePanelFrame { background: %1; border: 1px solid %2; border-radius: 10px; }")
          .arg(theme.bg1.name(), theme.lineBright.name()));
  setObjectName(QStringLiteral("SidePanelFrame"));

  column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(14, 10, 10, 10);
  auto* title = new QLabel(heading);
  title->setObjectName(QStringLiteral("PanelHeading"));
  header->addWidget(title, 1);
  if (closable) {
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("TitleButton"));
    close->setIcon(theme.icon(QStringLiteral("cancel")));
    close->setToolTip(QStringLiteral("Schließen"));
    connect(close, &QToolButton::clicked, this, &SidePanel::closed);
    header->addWidget(close);
  }
  column->addLayout(header);
  column->addStretch(1);
}

QVBoxLayout* scrollingRows(SidePanel& panel, QScrollArea** area) {
  // The closing stretch gives way to the scroll area, which takes the room.
  QVBoxLayout* column = panel.column;
  delete column->takeAt(column->count() - 1);
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("SidePanelRows"));
  rows->setStyleSheet(QStringLiteral("QWidget#SidePanelRows { background: transparent; }"));
  auto* layout = new QVBoxLayout(rows);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(rows);
  column->addWidget(scroll, 1);
  if (area) *area = scroll;
  return layout;
}

}  // namespace tvk::app
