#include "app/review/ApprovalDialog.h"

#include "app/platform/MessageBoxes.h"
#include "app/review/ReviewRecords.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"

#include <QDate>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

// The name of the last review step taken in the dialog.
constexpr char kNameKey[] = "approval/name";

QString text(const QJsonObject& record, const char* key) {
  return record.value(QLatin1String(key)).toString();
}

QString status(const QJsonObject& record) {
  return record.value(QLatin1String("status")).toString(QStringLiteral("draft"));
}

// Whether the document was changed since it was last released: a revocation
// (a "draft" entry) follows the last release in the history.
bool revokedSinceRelease(const QJsonArray& history) {
  bool released = false;
  bool revoked = false;
  for (const QJsonValue& entry : history) {
    const QString s = text(entry.toObject(), "status");
    if (s == QLatin1String("released")) {
      released = true;
      revoked = false;
    } else if (s == QLatin1String("draft") && released) {
      revoked = true;
    }
  }
  return revoked;
}

}  // namespace

QString nextRevision(const QString& in) {
  QString out = in;
  for (qsizetype i = out.size() - 1; i >= 0; --i) {
    if (out[i] != QLatin1Char('Z')) {
      out[i] = QChar(char16_t(out[i].unicode() + 1));
      return out;
    }
    out[i] = QLatin1Char('A');
  }
  return QLatin1Char('A') + out;
}

QString approvalStatusLabel(const QString& status) {
  static const std::pair<const char*, const char*> labels[] = {{"draft", "In Arbeit"},
                                                               {"review", "In Prüfung"},
                                                               {"released", "Freigegeben"},
                                                               {"obsolete", "Ungültig"}};
  for (const auto& [key, label] : labels)
    if (status == QLatin1String(key)) return QString::fromUtf8(label);
  return status;
}

ApprovalDialog::ApprovalDialog(ReviewHost owner, QWidget* parent)
    : TvkDialog(QStringLiteral("Prüfung und Freigabe"), QStringLiteral("approval"), parent),
      owner_(std::move(owner)) {
  resize(700, 460);
  const model::Document& document = owner_.document->document();
  const QJsonObject record = document.approval;
  statusAtOpening_ = status(record);

  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  // Revision and status come from the file: shown as text, never as markup.
  const QString revision = record.value(QLatin1String("revision")).toString(QStringLiteral("–"));
  header =
      new QLabel(QStringLiteral("<span style='font-size:16px'><b>Revision %1</b> · %2</span>")
                     .arg(revision.toHtmlEscaped(), approvalStatusLabel(statusAtOpening_).toHtmlEscaped()),
                 body);
  header->setTextFormat(Qt::RichText);
  layout->addWidget(header);

  for (const QJsonValue& comment : document.comments)
    if (text(comment.toObject(), "status") != QLatin1String("erledigt")) ++openComments_;
  if (openComments_ > 0) {
    warning = new QLabel(
        QStringLiteral("%1 offene Anmerkung(en) – vor der Freigabe klären.").arg(openComments_), body);
    warning->setObjectName(QStringLiteral("WarnText"));
    layout->addWidget(warning);
  }

  auto* form = new QFormLayout;
  // Who signed last time signs again, unless the name is changed.
  const QString lastName = QSettings().value(QLatin1String(kNameKey)).toString().trimmed();
  name = new QLineEdit(lastName.isEmpty() ? currentUserName() : lastName, body);
  form->addRow(QStringLiteral("Name"), name);
  note = new QLineEdit(body);
  note->setPlaceholderText(QStringLiteral("Bemerkung (z. B. „Bohrbild an Gegenstück angepasst“)"));
  form->addRow(QStringLiteral("Bemerkung"), note);
  layout->addLayout(form);

  history = new QTreeWidget(body);
  history->setRootIsDecorated(false);
  history->setHeaderLabels({QStringLiteral("Rev."), QStringLiteral("Status"), QStringLiteral("Datum"),
                            QStringLiteral("Von"), QStringLiteral("Bemerkung")});
  for (const QJsonValue& value : record.value(QLatin1String("history")).toArray()) {
    const QJsonObject entry = value.toObject();
    auto* item = new QTreeWidgetItem(history);
    item->setText(0, text(entry, "rev"));
    item->setText(1, approvalStatusLabel(text(entry, "status")));
    item->setText(2, text(entry, "date"));
    item->setText(3, text(entry, "by"));
    item->setText(4, text(entry, "note"));
  }
  for (int column = 0; column < 4; ++column) history->resizeColumnToContents(column);
  layout->addWidget(history, 1);

  const std::pair<QString, QString> steps[] = {{QStringLiteral("Zur Prüfung"), QStringLiteral("review")},
                                               {QStringLiteral("Ungültig"), QStringLiteral("obsolete")}};
  for (const auto& [label, key] : steps) {
    QPushButton* button = addButton(label, false);
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QPushButton::clicked, this, [this, key = key] { setStatus(key, false); });
  }
  connect(addButton(QStringLiteral("Freigeben"), true), &QPushButton::clicked, this,
          &ApprovalDialog::release);
}

ApprovalDialog::~ApprovalDialog() = default;

void ApprovalDialog::setStatus(const QString& newStatus, bool raiseRevision) {
  QJsonObject a = owner_.document->document().approval;
  QString rev = a.value(QLatin1String("revision")).toString();
  if (raiseRevision) rev = rev.isEmpty() ? QStringLiteral("A") : nextRevision(rev);
  if (rev.isEmpty()) rev = QStringLiteral("A");
  a.insert(QStringLiteral("status"), newStatus);
  a.insert(QStringLiteral("revision"), rev);
  const QString by = name->text().trimmed();
  if (!by.isEmpty()) QSettings().setValue(QLatin1String(kNameKey), by);
  if (newStatus == QLatin1String("released")) {
    a.insert(QStringLiteral("releasedBy"), by);
    a.insert(QStringLiteral("releasedAt"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  }
  if (newStatus == QLatin1String("review")) a.insert(QStringLiteral("reviewer"), by);
  QJsonArray entries = a.value(QLatin1String("history")).toArray();
  entries.append(QJsonObject{{QStringLiteral("rev"), rev},
                             {QStringLiteral("status"), newStatus},
                             {QStringLiteral("date"), reviewTimeStamp()},
                             {QStringLiteral("by"), by},
                             {QStringLiteral("note"), note->text().trimmed()}});
  a.insert(QStringLiteral("history"), entries);
  owner_.document->apply({Edit::Review, QStringLiteral("Freigabe: ") + newStatus,
                          [a](model::Document& document) { document.approval = a; }});
  accept();
}

void ApprovalDialog::release() {
  if (openComments_ > 0 && !askYesNo(this, QStringLiteral("Freigabe"),
                                     QStringLiteral("Es gibt offene Anmerkungen. Trotzdem freigeben?")))
    return;
  const QJsonArray entries = owner_.document->document().approval.value(QLatin1String("history")).toArray();
  // A release after a change since the last one gets a new revision, also
  // when the document went to review in between: two released states never
  // share a revision.
  const bool raise =
      (statusAtOpening_ == QLatin1String("draft") && !entries.isEmpty()) || revokedSinceRelease(entries);
  setStatus(QStringLiteral("released"), raise);
}

}  // namespace tvk::app
