#include "app/tree/Browser.h"

#include "app/theme/Theme.h"
#include "model/Component.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"
#include "model/Mate.h"
#include "model/Origin.h"
#include "model/SketchVisibility.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <optional>
#include <set>

#include <utility>

namespace tvk::app {

namespace {

constexpr int kEyeColumn = 1;
constexpr int kEyeColumnWidth = 28;

// What a folder is remembered by: its label up to the first blank, so that
// "Körper (3)" and "Körper (4)" are one folder.
QString folderKey(const QTreeWidgetItem* item) {
  return item->text(0).section(QLatin1Char(' '), 0, 0);
}

bool hiddenByUser(const model::Document& document, int id) {
  const auto it = document.hidden.find(id);
  return it != document.hidden.end() && it->second;
}

}  // namespace

Browser::Browser(DocumentSource source, QWidget* parent) : QTreeWidget(parent), source(std::move(source)) {
  setColumnCount(2);
  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setSectionResizeMode(kEyeColumn, QHeaderView::Fixed);
  header()->resizeSection(kEyeColumn, kEyeColumnWidth);
  setIndentation(14);
  setIconSize(QSize(16, 16));
  setRootIsDecorated(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QTreeWidget::itemClicked, this, &Browser::onItemClicked);
  connect(this, &QTreeWidget::itemDoubleClicked, this, &Browser::onItemDoubleClicked);
  connect(this, &QWidget::customContextMenuRequested, this, &Browser::onContextMenu);
  connect(this, &QTreeWidget::itemCollapsed, this, &Browser::onCollapsed);
  connect(this, &QTreeWidget::itemExpanded, this, &Browser::onExpanded);
}

Browser::~Browser() = default;

QIcon Browser::cachedIcon(const QString& name, const QColor& color) {
  const QString key = name + QLatin1Char('/') + QString::number(color.rgba(), 16);
  auto it = icons.find(key);
  if (it == icons.end()) it = icons.insert(key, Theme::instance().icon(name, color));
  return *it;
}

QTreeWidgetItem* Browser::addRow(QTreeWidgetItem* parent, const QString& text, const QString& icon, int kind,
                                 int id, bool eye, bool shown) {
  const Theme& theme = Theme::instance();
  const QColor color = shown ? theme.textDim : theme.textMute;
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, text);
  item->setIcon(0, cachedIcon(icon, color));
  item->setData(0, kKindRole, kind);
  item->setData(0, kIdRole, id);
  if (!shown) item->setForeground(0, QBrush(theme.textMute));
  if (eye) {
    item->setIcon(kEyeColumn, cachedIcon(shown ? QStringLiteral("eye") : QStringLiteral("eye_off"), color));
    item->setData(kEyeColumn, Qt::UserRole, true);
    item->setToolTip(kEyeColumn, shown ? QStringLiteral("Ausblenden") : QStringLiteral("Einblenden"));
  }
  return item;
}

void Browser::setOriginVisible(bool on) {
  originVisible = on;
  refresh();
}

void Browser::refreshTitle() {
  if (QTreeWidgetItem* root = topLevelItem(0)) root->setText(0, source.title());
}

void Browser::refresh() {
  const Theme& theme = Theme::instance();
  const model::Document& document = source.document();
  building = true;
  // The rows are made anew on every change: the row the user picked (for
  // instance the component just fixed) and the scroll position stay.
  std::set<std::pair<int, int>> picked;
  for (QTreeWidgetItem* item : selectedItems())
    picked.emplace(item->data(0, kKindRole).toInt(), item->data(0, kIdRole).toInt());
  std::optional<std::pair<int, int>> current;
  if (QTreeWidgetItem* item = currentItem())
    current.emplace(item->data(0, kKindRole).toInt(), item->data(0, kIdRole).toInt());
  const int scrolled = verticalScrollBar()->value();
  clear();

  // The rows are built under a detached document item and enter the tree in
  // one step: far cheaper for large models than one insertion per row.
  auto* root = new QTreeWidgetItem;
  root->setText(0, source.title());
  root->setIcon(0, cachedIcon(QStringLiteral("component"), theme.accent));
  root->setData(0, kKindRole, int(DocumentRow));
  root->setFont(0, theme.uiFont(13, 600));

  QTreeWidgetItem* origin = addRow(root, QStringLiteral("Ursprung"), QStringLiteral("origin"), OriginFolder,
                                   0, true, originVisible);
  for (int id : {model::OriginXY, model::OriginXZ, model::OriginYZ})
    addRow(origin, model::originName(id), QStringLiteral("plane"), OriginPlaneRow, id, false, true);
  for (int id : {model::OriginAxisX, model::OriginAxisY, model::OriginAxisZ})
    addRow(origin, model::originName(id), QStringLiteral("axis"), OriginAxisRow, id, false, true);

  addRow(root, QStringLiteral("Parameter (%1)").arg(document.parameters.size()), QStringLiteral("parameters"),
         ParametersRow, 0, false, true);

  if (!document.components.empty()) {
    QTreeWidgetItem* folder = addRow(root, QStringLiteral("Komponenten (%1)").arg(document.components.size()),
                                     QStringLiteral("assembly"), ComponentsFolder, 0, false, true);
    for (const model::Component& component : document.components) {
      QTreeWidgetItem* row = addRow(
          folder, component.name, component.grounded ? QStringLiteral("ground") : QStringLiteral("component"),
          ComponentRow, component.id, true, !component.hidden);
      QString tip = component.path.isEmpty() ? component.name : component.path;
      if (component.grounded) tip += QStringLiteral("\nfixiert");
      if (!component.error.isEmpty()) {
        row->setIcon(0, cachedIcon(QStringLiteral("warning"), theme.warning));
        tip += QLatin1Char('\n') + component.error;
      }
      row->setToolTip(0, tip);
    }
  }

  if (!document.mates.empty()) {
    QTreeWidgetItem* folder = addRow(root, QStringLiteral("Beziehungen (%1)").arg(document.mates.size()),
                                     QStringLiteral("mate"), MatesFolder, 0, false, true);
    for (const model::Mate& mate : document.mates) {
      const QString name = mate.name.isEmpty() ? model::mateTypes(mate.type) : mate.name;
      QTreeWidgetItem* row =
          addRow(folder, name, QStringLiteral("mate"), MateRow, mate.id, false, !mate.suppressed);
      // A mate's name joins two components and is often wider than the tree.
      QString tip = name;
      if (!mate.error.isEmpty()) {
        row->setIcon(0, cachedIcon(QStringLiteral("error"), theme.danger));
        tip += QLatin1Char('\n') + mate.error;
      }
      row->setToolTip(0, tip);
    }
  }

  // Bodies that components place belong to their part files and are not listed.
  std::vector<const model::Body*> bodies;
  for (const auto& [id, body] : document.finalState.bodies)
    if (model::componentOfBody(id) < 0) bodies.push_back(&body);
  if (!bodies.empty() || document.components.empty()) {
    QTreeWidgetItem* folder = addRow(root, QStringLiteral("Körper (%1)").arg(bodies.size()),
                                     QStringLiteral("bodies"), BodiesFolder, 0, false, true);
    for (const model::Body* body : bodies) {
      const QString name = document.bodyName(body->id);
      QTreeWidgetItem* row =
          addRow(folder, name, body->isSheet ? QStringLiteral("sheet_base") : QStringLiteral("body"), BodyRow,
                 body->id, true, !hiddenByUser(document, body->id));
      const QString material = document.appearance(body->id).material;
      row->setToolTip(0, material.isEmpty() ? name : name + QStringLiteral(" · ") + material);
    }
  }

  std::vector<const model::Feature*> sketches;
  std::vector<const model::Feature*> datums;
  for (const auto& feature : document.features) {
    if (feature->type == QLatin1String("sketch")) sketches.push_back(feature.get());
    if (feature->type == QLatin1String("plane") || feature->type == QLatin1String("axis"))
      datums.push_back(feature.get());
  }
  if (!sketches.empty()) {
    QTreeWidgetItem* folder = addRow(root, QStringLiteral("Skizzen (%1)").arg(sketches.size()),
                                     QStringLiteral("folder"), SketchesFolder, 0, false, true);
    const std::set<int> used = model::usedSketchIds(document);
    for (const model::Feature* sketch : sketches) {
      QTreeWidgetItem* row = addRow(folder, sketch->name, QStringLiteral("sketch"), SketchRow, sketch->id,
                                    true, model::sketchShown(document, sketch->id, used));
      if (!sketch->error.isEmpty() || !sketch->warning.isEmpty()) {
        row->setIcon(0, cachedIcon(QStringLiteral("warning"), theme.warning));
        row->setToolTip(0, sketch->error.isEmpty() ? sketch->warning : sketch->error);
      }
    }
  }
  if (!datums.empty()) {
    QTreeWidgetItem* folder = addRow(root, QStringLiteral("Konstruktion"), QStringLiteral("folder"),
                                     ConstructionFolder, 0, false, true);
    for (const model::Feature* datum : datums) {
      const bool plane = datum->type == QLatin1String("plane");
      addRow(folder, datum->name, datum->type, plane ? DatumPlaneRow : DatumAxisRow, datum->id, true,
             !hiddenByUser(document, datum->id));
    }
  }

  addTopLevelItem(root);
  root->setExpanded(true);
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* child = root->child(i);
    if (child != origin && !collapsed.contains(folderKey(child))) child->setExpanded(true);
  }
  if (!picked.empty() || current) {
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
      const std::pair<int, int> key{(*it)->data(0, kKindRole).toInt(), (*it)->data(0, kIdRole).toInt()};
      if (current && key == *current) setCurrentItem(*it, 0, QItemSelectionModel::NoUpdate);
      if (picked.count(key)) (*it)->setSelected(true);
    }
  }
  verticalScrollBar()->setValue(scrolled);
  building = false;
}

void Browser::onItemClicked(QTreeWidgetItem* item, int column) {
  const int kind = item->data(0, kKindRole).toInt();
  const int id = item->data(0, kIdRole).toInt();
  if (column == kEyeColumn && item->data(kEyeColumn, Qt::UserRole).toBool()) {
    if (kind == OriginFolder) {
      originVisible = !originVisible;
      Q_EMIT originToggled(originVisible);
    } else {
      Q_EMIT toggleVisible(kind, id);
    }
    return;
  }
  if (kind == BodyRow) Q_EMIT bodySelected(id);
}

void Browser::onItemDoubleClicked(QTreeWidgetItem* item, int column) {
  if (column == kEyeColumn) return;
  Q_EMIT editRequested(item->data(0, kKindRole).toInt(), item->data(0, kIdRole).toInt());
}

void Browser::onContextMenu(const QPoint& position) {
  QTreeWidgetItem* item = itemAt(position);
  if (!item) return;
  Q_EMIT contextRequested(item->data(0, kKindRole).toInt(), item->data(0, kIdRole).toInt(),
                          viewport()->mapToGlobal(position));
}

void Browser::onCollapsed(QTreeWidgetItem* item) {
  if (!building) collapsed.insert(folderKey(item));
}

void Browser::onExpanded(QTreeWidgetItem* item) {
  if (!building) collapsed.remove(folderKey(item));
}

}  // namespace tvk::app
