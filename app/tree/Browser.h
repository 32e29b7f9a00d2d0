// The model tree of the side panel: the document with its origin, user
// parameters, components and mates, bodies, sketches and construction
// features, each row carrying its kind and id, and an eye in the second
// column for what can be hidden. It never changes the document: clicks,
// double clicks and context-menu requests become signals, and the tree shows
// their outcome when it is refreshed.
#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QTreeWidget>

#include "app/view/DocumentSource.h"

namespace tvk::app {

class Browser : public QTreeWidget {
  Q_OBJECT

 public:
  // The row kinds, stored in column 0 under Qt::UserRole.
  enum RowKind : int {
    DocumentRow = 1,
    OriginFolder = 2,
    ParametersRow = 3,
    BodiesFolder = 4,
    BodyRow = 5,
    SketchesFolder = 6,
    SketchRow = 7,
    ConstructionFolder = 8,
    DatumPlaneRow = 9,
    DatumAxisRow = 10,
    OriginPlaneRow = 11,
    OriginAxisRow = 12,
    ComponentsFolder = 13,
    ComponentRow = 14,
    MatesFolder = 15,
    MateRow = 16,
  };
  static constexpr int kKindRole = Qt::UserRole;
  static constexpr int kIdRole = Qt::UserRole + 1;

  // The tree stays empty until the first refresh.
  explicit Browser(DocumentSource source, QWidget* parent = nullptr);
  ~Browser() override;

  // Builds every row anew from the document; folders the user collapsed stay collapsed.
  void refresh();
  // Only the document row's name, after the file was saved under another one.
  void refreshTitle();
  // Also refreshes when the state is unchanged.
  void setOriginVisible(bool on);
  // Appends a row; hidden rows are grey, and a row with an eye gets the
  // toggle in column 1.
  QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& text, const QString& icon, int kind, int id,
                          bool eye, bool shown);

 Q_SIGNALS:
  void toggleVisible(int kind, int id);
  void editRequested(int kind, int id);
  void contextRequested(int kind, int id, const QPoint& global);
  void bodySelected(int id);
  void originToggled(bool on);

 private:
  void onItemClicked(QTreeWidgetItem* item, int column);
  void onItemDoubleClicked(QTreeWidgetItem* item, int column);
  void onContextMenu(const QPoint& position);
  void onCollapsed(QTreeWidgetItem* item);
  void onExpanded(QTreeWidgetItem* item);
  // One rendering per icon name and colour: a refresh of a large model
  // reuses the icons of its first rows.
  QIcon cachedIcon(const QString& name, const QColor& color);

  DocumentSource source;
  bool originVisible = false;
  // Keys (first word of the label) of the folders the user collapsed.
  QSet<QString> collapsed;
  // Set while refresh builds the rows, whose expanding is no user action.
  bool building = false;
  QHash<QString, QIcon> icons;
};

}  // namespace tvk::app
