// The strip below the 3D view: the document's features as square chips in
// build order and the rollback bar between them, which tells how many
// features take part in the recompute. It changes nothing itself: clicks,
// double clicks, context menus and bar drags become signals for the main
// window, which edits the document and tells the timeline to repaint.
#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/view/DocumentSource.h"

namespace tvk::app {

class Timeline : public QWidget {
  Q_OBJECT

 public:
  // How one chip is drawn; decided apart from painting so that the rules can
  // be read and checked as a whole.
  struct ChipLook {
    QColor border;
    double borderWidth = 1.0;
    QColor fill;
    QColor iconColor;
    QString icon;         // a name of the icon table
    bool struck = false;  // suppressed: a diagonal stroke over the icon
  };

  explicit Timeline(DocumentSource source, QWidget* parent = nullptr);
  ~Timeline() override;

  QSize sizeHint() const override;

  // The number of active features: the drag position while the bar is
  // dragged, else the document's rollback index, else all features.
  int barPosition() const;
  // Chip i in widget pixels; chips behind the bar sit 14 pixels further right.
  QRect chipRect(int index) const;
  // The chip whose hit area holds the point's x, −1 for none.
  int chipAt(const QPoint& pos) const;
  // Where the bar stands at position k, with the chips placed for the current bar position.
  int barX(int position) const;

  ChipLook chipLook(int index) const;
  // Rich text: the escaped name, the suppressed state, the error or else the
  // warning, and the double-click hint.
  QString toolTipText(int index) const;
  // "3 Features · 12 ms": the count and the recompute time without decimals.
  static QString footerText(int featureCount, double rebuildMs);

  // The highlighted feature, 0 for none; whoever changes it calls update().
  int activeFeatureId = 0;

 Q_SIGNALS:
  void editRequested(int featureId);
  void selected(int featureId);
  // The bar was dropped: the new count of active features, −1 for all.
  void rollbackRequested(int count);
  void contextRequested(int featureId, const QPoint& global);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int featureCount() const;
  // The bar position the document holds, whatever a drag shows.
  int documentBarPosition() const;
  int featureId(int index) const;
  // One rendering per icon name and colour: repaints only draw pixmaps.
  const QPixmap& iconPixmap(const QString& name, const QColor& color);

  DocumentSource source;
  int hoverIndex = -1;
  bool dragging = false;
  int dragPosition = -1;
  QHash<QString, QPixmap> icons;
};

}  // namespace tvk::app
