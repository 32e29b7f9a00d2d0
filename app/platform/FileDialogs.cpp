#include "app/platform/FileDialogs.h"

#include "app/platform/MessageBoxes.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

#include <algorithm>

namespace tvk::app::platform {

namespace {

const char kLastDirKey[] = "lastDir";

FileDialogOverride& override_() {
  static FileDialogOverride answer;
  return answer;
}

QStringList ask(FileDialogRequest::Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                const QString& filter, QString* selectedFilter) {
  FileDialogRequest request;
  request.kind = kind;
  request.parent = parent;
  request.caption = caption;
  request.dir = dir;
  request.filter = filter;
  request.selectedFilter = selectedFilter;
  return override_()(request);
}

QString first(const QStringList& paths) {
  return paths.isEmpty() ? QString() : paths.first();
}

// Qt's own dialog opens too narrow for its detail columns ("148…KiB"): it
// opens wider, the places beside it show their names, and the size, type and
// date columns take the width their entries need once the folder is read.
constexpr int kDialogWidth = 900;
constexpr int kDialogHeight = 540;

constexpr int kSidebarWidth = 200;

void fitColumns(QFileDialog& dialog) {
  if (auto* split = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
    split->setSizes({kSidebarWidth, kDialogWidth - kSidebarWidth});
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!details) return;
  details->header()->setStretchLastSection(false);
  details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < details->header()->count(); ++column)
    details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// A long list of file types ("Bauteile und Baugruppen (*.tvpart … *.brep)")
// shows whole in the type box: the dialog opens as much wider as the longest
// entry needs, within the screen.
void fitFileTypes(QFileDialog& dialog) {
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (!types || !dialog.layout()) return;
  dialog.layout()->activate();
  QStyleOptionComboBox option;
  option.initFrom(types);
  const QRect field =
      types->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, types);
  int longest = 0;
  for (const QString& filter : dialog.nameFilters())
    longest = std::max(longest, types->fontMetrics().horizontalAdvance(filter));
  // A little room beside the text, as the box draws it with a margin.
  const int missing = longest + types->fontMetrics().averageCharWidth() - field.width();
  if (missing <= 0) return;
  const QScreen* screen =
      dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() * 9 / 10 : dialog.width() + missing;
  dialog.resize(std::min(dialog.width() + missing, std::max(room, dialog.width())), dialog.height());
}

QStringList runDialog(QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QWidget* parent,
                      const QString& caption, const QString& dir, const QString& filter,
                      QString* selectedFilter) {
  QFileDialog dialog(parent, caption, dir, filter);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(accept);
  if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
  if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
  dialog.resize(kDialogWidth, kDialogHeight);
  fitColumns(dialog);
  fitFileTypes(dialog);
  const int answer = dialog.exec();
  giveKeysToWindowBehind(&dialog);
  if (answer != QDialog::Accepted) return {};
  if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles();
}

}  // namespace

void setFileDialogOverride(FileDialogOverride answer) {
  override_() = std::move(answer);
}

QString openFileName(QWidget* parent, const QString& caption, QString dir, const QString& filter,
                     QString* selectedFilter) {
  if (override_())
    return first(ask(FileDialogRequest::OpenFile, parent, caption, dir, filter, selectedFilter));
  return first(runDialog(QFileDialog::ExistingFile, QFileDialog::AcceptOpen, parent, caption, dir, filter,
                         selectedFilter));
}

QStringList openFileNames(QWidget* parent, const QString& caption, QString dir, const QString& filter,
                          QString* selectedFilter) {
  if (override_()) return ask(FileDialogRequest::OpenFiles, parent, caption, dir, filter, selectedFilter);
  return runDialog(QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, parent, caption, dir, filter,
                   selectedFilter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                     QString* selectedFilter) {
  if (override_())
    return first(ask(FileDialogRequest::SaveFile, parent, caption, dir, filter, selectedFilter));
  return first(
      runDialog(QFileDialog::AnyFile, QFileDialog::AcceptSave, parent, caption, dir, filter, selectedFilter));
}

QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
  if (override_()) return first(ask(FileDialogRequest::Directory, parent, caption, dir, {}, nullptr));
  return first(runDialog(QFileDialog::Directory, QFileDialog::AcceptOpen, parent, caption, dir, {}, nullptr));
}

QString lastDir() {
  return QSettings().value(QLatin1String(kLastDirKey), QDir::homePath()).toString();
}

void rememberDir(const QString& filePath) {
  QSettings().setValue(QLatin1String(kLastDirKey), QFileInfo(filePath).absolutePath());
}

}  // namespace tvk::app::platform
