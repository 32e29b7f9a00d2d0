/*
 * Keeps named cameras in the document's JSON array and builds the menu that restores, saves and
 * deletes them. The menu is a snapshot of the array taken when it is filled, and its entries act
 * through the window. Saving and deleting change the array in place first and then call apply()
 * with Edit::NamedViews. Views are matched by name, not by position, because the menu's list
 * leaves out foreign entries and so its indices differ from the array's.
 */
#include "app/shell/NamedViews.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

#include <QInputDialog>
#include <QMenu>

namespace tvk::app {

namespace {

const QString kName = QStringLiteral("name");

// Gives an empty string for an entry that is no object or has no text name. Such entries therefore
// never match a non-empty name when saving or deleting, so callers must not look for an empty one.
QString nameOf(const QJsonValue& entry) {
  return entry.toObject().value(kName).toString();
}

}  // namespace

QList<QJsonObject> listedViews(const QJsonArray& views) {
  QList<QJsonObject> listed;
  for (const QJsonValue& entry : views)
    if (entry.isObject() && entry.toObject().value(kName).isString() && !nameOf(entry).isEmpty())
      listed.append(entry.toObject());
  return listed;
}

void fillSavedViewsMenu(MainWindow& window, QMenu* menu) {
  menu->clear();
  const Theme& theme = Theme::instance();
  QObject::connect(
      menu->addAction(theme.icon(QStringLiteral("save")), QStringLiteral("Aktuelle Ansicht speichern …")),
      &QAction::triggered, &window, [&window] { window.saveNamedView(); });
  const QList<QJsonObject> views = listedViews(window.context().document()->document().views);
  if (views.isEmpty()) {
    menu->addAction(QStringLiteral("Noch keine gespeicherten Ansichten"))->setEnabled(false);
    return;
  }
  menu->addSeparator();
  const QIcon viewIcon = theme.icon(QStringLiteral("views"));
  // Each action holds its own copy of the view, so it restores the camera as it was when the menu
  // was filled, even if the array has changed since.
  for (const QJsonObject& view : views)
    QObject::connect(menu->addAction(viewIcon, view.value(kName).toString()), &QAction::triggered, &window,
                     [&window, view] { window.context().viewer()->cameraFromJson(view, true); });
  menu->addSeparator();
  QMenu* remove = menu->addMenu(theme.icon(QStringLiteral("delete")), QStringLiteral("Löschen"));
  for (const QJsonObject& view : views) {
    const QString name = view.value(kName).toString();
    QObject::connect(remove->addAction(name), &QAction::triggered, &window,
                     [&window, name] { window.deleteNamedView(name); });
  }
}

void saveNamedView(MainWindow& window) {
  QJsonArray& views = window.context().document()->document().views;
  QInputDialog prompt(&window);
  prompt.setWindowTitle(QStringLiteral("Ansicht speichern"));
  prompt.setLabelText(QStringLiteral("Name der Ansicht:"));
  prompt.setTextEchoMode(QLineEdit::Normal);
  // Only listed views count towards the suggestion: two of them give "Ansicht 3", whatever else
  // the array holds.
  prompt.setTextValue(QStringLiteral("Ansicht %1").arg(listedViews(views).size() + 1));
  // Named here, so that the buttons read German whether or not Qt's own
  // translations could be loaded.
  prompt.setOkButtonText(QStringLiteral("OK"));
  prompt.setCancelButtonText(QStringLiteral("Abbrechen"));
  // Wide enough for the title bar to show its whole title; the dialog's own
  // layout sets its minimum size, so the field carries the width.
  if (auto* field = prompt.findChild<QLineEdit*>()) field->setMinimumWidth(320);
  if (prompt.exec() != QDialog::Accepted) return;
  // Trimmed before the comparison, so " Front " replaces "Front", and a name of blanks alone
  // counts as empty.
  const QString name = prompt.textValue().trimmed();
  if (name.isEmpty()) {
    window.showToast(QStringLiteral("Ohne Namen wird keine Ansicht gespeichert"), true);
    return;
  }

  QJsonObject view = window.context().viewer()->cameraToJson();
  view.insert(kName, name);
  // Only the first match goes, and the new view is appended, so a view saved again moves to the
  // end of the menu.
  for (qsizetype i = 0; i < views.size(); ++i)
    if (nameOf(views.at(i)) == name) {
      views.removeAt(i);
      break;
    }
  views.append(view);
  window.context().document()->apply({Edit::NamedViews, QStringLiteral("Ansicht speichern"), {}});
  window.showToast(QStringLiteral("Ansicht „") + name + QStringLiteral("“ gespeichert"), false);
}

void deleteNamedView(MainWindow& window, const QString& name) {
  QJsonArray& views = window.context().document()->document().views;
  const qsizetype before = views.size();
  // Runs backwards because removeAt() shifts the later entries down; going forwards would skip the
  // second of two neighbours with the same name.
  for (qsizetype i = views.size() - 1; i >= 0; --i)
    if (nameOf(views.at(i)) == name) views.removeAt(i);
  // A name deleted meanwhile leaves nothing to record or to rebuild.
  if (views.size() == before) return;
  window.context().document()->apply({Edit::NamedViews, QStringLiteral("Ansicht löschen"), {}});
}

}  // namespace tvk::app
