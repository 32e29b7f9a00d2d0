#include "app/review/CommentsDialog.h"

#include "app/files/ExcelExport.h"
#include "app/review/ReviewRecords.h"
#include "app/shell/DocumentController.h"
#include "app/view/ModelPointJson.h"
#include "model/Document.h"

#include <QBrush>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

constexpr int kIdRole = Qt::UserRole;

bool resolved(const QJsonObject& comment) {
  return comment.value(QLatin1String("status")).toString() == QLatin1String("erledigt");
}

}  // namespace

CommentsDialog::CommentsDialog(ReviewHost owner, QWidget* parent)
    : TvkDialog(QStringLiteral("Anmerkungen"), QStringLiteral("comment"), parent), owner_(std::move(owner)) {
  resize(760, 460);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);

  list = new QTreeWidget(body);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Status"), QStringLiteral("Von"),
                         QStringLiteral("Datum"), QStringLiteral("Anmerkung")});
  list->header()->setStretchLastSection(true);
  layout->addWidget(list, 1);

  auto* row = new QHBoxLayout;
  text = new QLineEdit(body);
  text->setPlaceholderText(QStringLiteral("Anmerkung am gewählten Element (oder am Modell) …"));
  // Return adds the comment; it must not reach the dialog's default button.
  text->installEventFilter(this);
  row->addWidget(text, 1);
  auto* add = new QPushButton(QStringLiteral("Hinzufügen"), body);
  add->setObjectName(QStringLiteral("Primary"));
  add->setAutoDefault(false);
  connect(add, &QPushButton::clicked, this, &CommentsDialog::addComment);
  row->addWidget(add);
  layout->addLayout(row);

  showInView = new QCheckBox(QStringLiteral("Im 3D-Fenster anzeigen"), body);
  showInView->setChecked(QSettings().value(QStringLiteral("comments/visible"), true).toBool());
  connect(showInView, &QCheckBox::toggled, this, &CommentsDialog::setShowInView);
  layout->addWidget(showInView);

  const std::pair<QString, void (CommentsDialog::*)()> actions[] = {
      {QStringLiteral("Erledigt / offen"), &CommentsDialog::toggleStatus},
      {QStringLiteral("Löschen"), &CommentsDialog::removeComment},
      {QStringLiteral("Als Excel …"), &CommentsDialog::exportExcel}};
  for (const auto& [label, action] : actions) {
    QPushButton* button = addButton(label, false);
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QPushButton::clicked, this, action);
  }
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);

  connect(owner_.document, &DocumentController::changed, this, &CommentsDialog::fillList);
  fillList();
}

CommentsDialog::~CommentsDialog() = default;

bool CommentsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      addComment();
      return true;
    }
  }
  return TvkDialog::eventFilter(watched, event);
}

void CommentsDialog::fillList() {
  list->clear();
  const QJsonArray& comments = owner_.document->document().comments;
  int n = 0;
  for (const QJsonValue& value : comments) {
    const QJsonObject comment = value.toObject();
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::number(++n));
    item->setText(1, comment.value(QLatin1String("status")).toString());
    item->setText(2, comment.value(QLatin1String("author")).toString());
    item->setText(3, comment.value(QLatin1String("date")).toString());
    item->setText(4, comment.value(QLatin1String("text")).toString());
    item->setForeground(
        1, QBrush(QColor(resolved(comment) ? QStringLiteral("#50c878") : QStringLiteral("#ff8c3c"))));
    item->setData(0, kIdRole, comment.value(QLatin1String("id")).toVariant());
  }
  for (int column = 0; column < 4; ++column) list->resizeColumnToContents(column);
}

void CommentsDialog::commitReview(const QString& label) {
  owner_.document->apply({Edit::Review, label, {}});
  fillList();
  if (owner_.redraw) owner_.redraw();
}

void CommentsDialog::addComment() {
  const QString t = text->text().trimmed();
  if (t.isEmpty()) return;
  model::Document& document = owner_.document->document();
  std::optional<gp_Pnt> anchor;
  if (owner_.selection)
    for (const Pick& pick : owner_.selection())
      if (!pick.shape.IsNull()) {
        anchor = anchorOfSelection(pick);
        break;
      }
  if (!anchor) anchor = anchorOfModel(document);
  const int id = ++document.nextId;
  document.comments.append(QJsonObject{{QStringLiteral("id"), id},
                                       {QStringLiteral("author"), currentUserName()},
                                       {QStringLiteral("date"), reviewTimeStamp()},
                                       {QStringLiteral("text"), t},
                                       {QStringLiteral("status"), QStringLiteral("offen")},
                                       {QStringLiteral("p"), pointToJson(*anchor)}});
  commitReview(QStringLiteral("Anmerkung hinzufügen"));
  text->clear();
}

int CommentsDialog::currentComment() {
  QTreeWidgetItem* item = list->currentItem();
  if (!item) return -1;
  const int row = list->indexOfTopLevelItem(item);
  const QJsonArray& comments = owner_.document->document().comments;
  if (row < 0 || row >= comments.size() ||
      comments.at(row).toObject().value(QLatin1String("id")).toVariant() != item->data(0, kIdRole)) {
    // The list was filled before another change of the comments.
    fillList();
    return -1;
  }
  return row;
}

void CommentsDialog::toggleStatus() {
  const int row = currentComment();
  if (row < 0) return;
  QJsonArray& comments = owner_.document->document().comments;
  QJsonObject comment = comments.at(row).toObject();
  if (resolved(comment)) {
    comment.insert(QStringLiteral("status"), QStringLiteral("offen"));
  } else {
    comment.insert(QStringLiteral("status"), QStringLiteral("erledigt"));
    comment.insert(QStringLiteral("resolvedBy"), currentUserName());
  }
  comments.replace(row, comment);
  commitReview(QStringLiteral("Anmerkung Status"));
}

void CommentsDialog::removeComment() {
  const int row = currentComment();
  if (row < 0) return;
  owner_.document->document().comments.removeAt(row);
  commitReview(QStringLiteral("Anmerkung löschen"));
}

void CommentsDialog::exportExcel() {
  std::vector<QVariantList> rows{{QStringLiteral("Nr."), QStringLiteral("Status"), QStringLiteral("Von"),
                                  QStringLiteral("Datum"), QStringLiteral("Anmerkung")}};
  int n = 0;
  for (const QJsonValue& value : owner_.document->document().comments) {
    const QJsonObject comment = value.toObject();
    rows.push_back({++n, comment.value(QLatin1String("status")).toString(),
                    comment.value(QLatin1String("author")).toString(),
                    comment.value(QLatin1String("date")).toString(),
                    comment.value(QLatin1String("text")).toString()});
  }
  const QString title = owner_.document->title();
  exportTableToExcel(this, title + QStringLiteral("_Anmerkungen"), QStringLiteral("Anmerkungen"),
                     QStringLiteral("Anmerkungen ") + title, rows);
}

void CommentsDialog::setShowInView(bool on) {
  QSettings().setValue(QStringLiteral("comments/visible"), on);
  if (owner_.redraw) owner_.redraw();
}

}  // namespace tvk::app
