#include "app/review/PmiDialog.h"

#include "app/files/ExcelExport.h"
#include "app/review/ReviewRecords.h"
#include "app/shell/DocumentController.h"
#include "app/view/ModelPointJson.h"
#include "drawing/NumberFormat.h"
#include "model/Document.h"

#include <BRepExtrema_DistShapeShape.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

constexpr int kIdRole = Qt::UserRole;

struct Kind {
  const char* key;
  const char* listLabel;
  const char* choiceLabel;
};

const Kind kKinds[] = {{"note", "Hinweis", "Hinweis"},
                       {"dim", "Maß", "Maß (zwei Elemente)"},
                       {"gdt", "Form/Lage", "Form-/Lagetoleranz"},
                       {"surface", "Oberfläche", "Oberfläche (Rauheit)"}};

const QString kRoot = QStringLiteral("√");

}  // namespace

QString pmiKindLabel(const QString& kind) {
  for (const Kind& k : kKinds)
    if (kind == QLatin1String(k.key)) return QString::fromUtf8(k.listLabel);
  return kind;
}

PmiDialog::PmiDialog(ReviewHost owner, QWidget* parent)
    : TvkDialog(QStringLiteral("3D-Beschriftung (PMI)"), QStringLiteral("pmi"), parent),
      owner_(std::move(owner)) {
  resize(560, 520);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* hint = new QLabel(
      QStringLiteral(
          "Fertigungsinformationen direkt am 3D-Modell: Hinweise, Maße zwischen zwei gewählten Elementen, "
          "Form-/Lagetoleranzen und Rauheiten. Element(e) im 3D-Fenster wählen, dann hinzufügen."),
      body);
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* form = new QFormLayout;
  kind = new QComboBox(body);
  for (const Kind& k : kKinds) kind->addItem(QString::fromUtf8(k.choiceLabel), QString::fromUtf8(k.key));
  form->addRow(QStringLiteral("Art"), kind);
  text = new QLineEdit(body);
  text->setPlaceholderText(
      QStringLiteral("z. B. „Gehärtet 58 HRC“, „⏥ 0,05“, „Ra 1,6“ – beim Maß leer = Messwert"));
  form->addRow(QStringLiteral("Text"), text);
  layout->addLayout(form);

  auto* add = new QPushButton(QStringLiteral("Aus Auswahl hinzufügen"), body);
  add->setObjectName(QStringLiteral("Primary"));
  connect(add, &QPushButton::clicked, this, &PmiDialog::addFromSelection);
  layout->addWidget(add);

  list = new QTreeWidget(body);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({QStringLiteral("Art"), QStringLiteral("Text")});
  layout->addWidget(list, 1);

  showInView = new QCheckBox(QStringLiteral("Im 3D-Fenster anzeigen"), body);
  showInView->setChecked(QSettings().value(QStringLiteral("pmi/visible"), true).toBool());
  connect(showInView, &QCheckBox::toggled, this, &PmiDialog::setShowInView);
  layout->addWidget(showInView);

  QPushButton* remove = addButton(QStringLiteral("Löschen"), false);
  disconnect(remove, nullptr, this, nullptr);
  connect(remove, &QPushButton::clicked, this, &PmiDialog::removeSelected);
  QPushButton* excel = addButton(QStringLiteral("Als Excel …"), false);
  disconnect(excel, nullptr, this, nullptr);
  connect(excel, &QPushButton::clicked, this, &PmiDialog::exportExcel);
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);

  connect(owner_.document, &DocumentController::changed, this, &PmiDialog::fillList);
  fillList();
}

PmiDialog::~PmiDialog() = default;

void PmiDialog::fillList() {
  list->clear();
  for (const QJsonValue& value : owner_.document->document().pmi) {
    const QJsonObject record = value.toObject();
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, pmiKindLabel(record.value(QLatin1String("kind")).toString()));
    item->setText(1, record.value(QLatin1String("text")).toString());
    item->setData(0, kIdRole, record.value(QLatin1String("id")).toVariant());
  }
}

void PmiDialog::addFromSelection() {
  QList<Pick> picks;
  if (owner_.selection)
    for (const Pick& pick : owner_.selection())
      if (!pick.shape.IsNull()) picks.append(pick);
  const QString key = kind->currentData().toString();
  const bool dim = key == QLatin1String("dim");
  if (picks.isEmpty() || (dim && picks.size() < 2)) {
    owner_.toast(dim ? QStringLiteral("Zwei Elemente wählen (Flächen, Kanten oder Ecken)")
                     : QStringLiteral("Ein Element im 3D-Fenster wählen"),
                 true);
    return;
  }
  model::Document& document = owner_.document->document();
  const int id = ++document.nextId;
  QJsonObject record{{QStringLiteral("id"), id}, {QStringLiteral("kind"), key}};
  QString t = text->text().trimmed();
  if (!dim) {
    record.insert(QStringLiteral("p"), pointToJson(anchorOfSelection(picks[0])));
    record.insert(QStringLiteral("ref"), model::Document::faceRef(picks[0].id, picks[0].shape));
    if (t.isEmpty()) {
      owner_.toast(QStringLiteral("Text eingeben"), true);
      return;
    }
    if (key == QLatin1String("surface") && !t.startsWith(kRoot)) t = kRoot + QLatin1Char(' ') + t;
  } else {
    BRepExtrema_DistShapeShape distance(picks[0].shape, picks[1].shape);
    if (!distance.IsDone() || distance.NbSolution() < 1) return;
    record.insert(QStringLiteral("p"), pointToJson(distance.PointOnShape1(1)));
    record.insert(QStringLiteral("q"), pointToJson(distance.PointOnShape2(1)));
    if (t.isEmpty()) t = drawing::formatNumber(distance.Value(), 2) + QStringLiteral(" mm");
  }
  record.insert(QStringLiteral("text"), t);
  document.pmi.append(record);
  owner_.document->apply({Edit::Review, QStringLiteral("Anmerkung PMI"), {}});
  text->clear();
  fillList();
  if (owner_.redraw) owner_.redraw();
}

void PmiDialog::removeSelected() {
  QTreeWidgetItem* item = list->currentItem();
  if (!item) return;
  const int row = list->indexOfTopLevelItem(item);
  QJsonArray& pmi = owner_.document->document().pmi;
  if (row < 0 || row >= pmi.size()) return;
  if (pmi.at(row).toObject().value(QLatin1String("id")).toVariant() != item->data(0, kIdRole)) {
    // The list was filled before another change of the annotations.
    fillList();
    return;
  }
  pmi.removeAt(row);
  owner_.document->apply({Edit::Review, QStringLiteral("Anmerkung PMI löschen"), {}});
  fillList();
  if (owner_.redraw) owner_.redraw();
}

void PmiDialog::exportExcel() {
  std::vector<QVariantList> rows{{QStringLiteral("Nr."), QStringLiteral("Art"), QStringLiteral("Text")}};
  int n = 0;
  for (const QJsonValue& value : owner_.document->document().pmi) {
    const QJsonObject record = value.toObject();
    rows.push_back({++n, record.value(QLatin1String("kind")).toString(),
                    record.value(QLatin1String("text")).toString()});
  }
  const QString title = owner_.document->title();
  exportTableToExcel(this, title + QStringLiteral("_PMI"), QStringLiteral("PMI"),
                     QStringLiteral("3D-Beschriftungen ") + title, rows);
}

void PmiDialog::setShowInView(bool on) {
  QSettings().setValue(QStringLiteral("pmi/visible"), on);
  if (owner_.redraw) owner_.redraw();
}

}  // namespace tvk::app
