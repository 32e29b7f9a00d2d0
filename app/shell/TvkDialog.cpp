#include "app/shell/TvkDialog.h"

#include "app/platform/MessageBoxes.h"
#include "app/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

constexpr int kHeaderIcon = 22;
// The button row sits in a column without spacing and would inherit none.
constexpr int kButtonGap = 8;

}  // namespace

TvkDialog::TvkDialog(const QString& title, const QString& icon, QWidget* parent)
    : QDialog(parent), body(new QWidget(this)), buttons(new QHBoxLayout) {
  setWindowTitle(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("CommandHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 12, 16, 12);
  Theme& theme = Theme::instance();
  auto* iconLabel = new QLabel(header);
  iconLabel->setPixmap(theme.iconPixmap(icon, kHeaderIcon, theme.accent));
  headerRow->addWidget(iconLabel);
  auto* heading = new QLabel(title, header);
  heading->setObjectName(QStringLiteral("PanelHeading"));
  headerRow->addWidget(heading, 1);
  column->addWidget(header);

  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(18, 14, 18, 8);
  inner->addWidget(body, 1);
  column->addLayout(inner, 1);

  buttons->setContentsMargins(18, 4, 18, 0);
  buttons->setSpacing(kButtonGap);
  buttons->addStretch();
  column->addLayout(buttons);
}

QPushButton* TvkDialog::addButton(const QString& text, bool primary) {
  auto* button = new QPushButton(text, this);
  if (primary) {
    button->setObjectName(QStringLiteral("Primary"));
    button->setDefault(true);
  } else {
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
  }
  buttons->addWidget(button);
  return button;
}

void TvkDialog::done(int result) {
  QDialog::done(result);
  giveKeysToWindowBehind(this);
}

}  // namespace tvk::app
