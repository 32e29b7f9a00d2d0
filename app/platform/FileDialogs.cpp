#include "app/platform/FileDialogs.h"

#include <QFileDialog>

namespace tvk::app::platform {

namespace {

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

}  // namespace

void setFileDialogOverride(FileDialogOverride answer) {
  override_() = std::move(answer);
}

QString openFileName(QWidget* parent, const QString& caption, QString dir, const QString& filter,
                     QString* selectedFilter) {
  if (override_())
    return first(ask(FileDialogRequest::OpenFile, parent, caption, dir, filter, selectedFilter));
  return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QStringList openFileNames(QWidget* parent, const QString& caption, QString dir, const QString& filter,
                          QString* selectedFilter) {
  if (override_()) return ask(FileDialogRequest::OpenFiles, parent, caption, dir, filter, selectedFilter);
  return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                     QString* selectedFilter) {
  if (override_())
    return first(ask(FileDialogRequest::SaveFile, parent, caption, dir, filter, selectedFilter));
  return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
  if (override_()) return first(ask(FileDialogRequest::Directory, parent, caption, dir, {}, nullptr));
  return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

}  // namespace tvk::app::platform
