// The four file dialogs every part of the program uses, so that one place
// decides which dialog appears and tests can answer them without a user.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tvk::app::platform {

QString openFileName(QWidget* parent, const QString& caption, QString dir, const QString& filter,
                     QString* selectedFilter = nullptr);
QStringList openFileNames(QWidget* parent, const QString& caption, QString dir, const QString& filter,
                          QString* selectedFilter = nullptr);
QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                     QString* selectedFilter = nullptr);
QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir);

// What a dialog was asked for, as the override sees it.
struct FileDialogRequest {
  enum Kind { OpenFile, OpenFiles, SaveFile, Directory };
  Kind kind = OpenFile;
  QWidget* parent = nullptr;
  QString caption;
  QString dir;
  QString filter;
  QString* selectedFilter = nullptr;  // may be null; the override may fill it
};

// Answers every file dialog in place of the platform's own: the chosen paths,
// empty for a cancelled dialog (single-file dialogs take the first path). For
// tests and scripted runs; an empty function brings the real dialogs back.
using FileDialogOverride = std::function<QStringList(const FileDialogRequest&)>;
void setFileDialogOverride(FileDialogOverride answer);

}  // namespace tvk::app::platform
