// Files and file dialogs for the tests of the window's document files: model
// files written by the program's own export, a box committed into the
// document, and file dialogs answered in place of a user.
#pragma once

#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "io/Export.h"
#include "model/Document.h"

#include "tests/window/WindowFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <gp_Pnt.hxx>

#include <QLabel>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace tvk::test {

// Boxes of 10 mm side in a row along X, one per name, coloured red, green, blue, ...
inline bool writeBoxes(const QString& path, const QStringList& names) {
  QList<io::ExportBody> bodies;
  const double colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  for (int i = 0; i < names.size(); ++i) {
    io::ExportBody body;
    body.name = names[i];
    body.shape = BRepPrimAPI_MakeBox(gp_Pnt(20.0 * i, 0, 0), 10, 10, 10).Shape();
    body.r = colours[i % 4][0];
    body.g = colours[i % 4][1];
    body.b = colours[i % 4][2];
    bodies.append(body);
  }
  QString error;
  const bool written = io::exportShapes(path, bodies, {}, &error);
  EXPECT_TRUE(written) << error.toStdString();
  return written;
}

// One box feature, committed: the document is modified and has one body.
inline void commitBox(app::DocumentController& controller, const QString& x = QStringLiteral("0")) {
  controller.document().addFeature(QStringLiteral("box"), {{QStringLiteral("x"), x}}, -1);
  controller.commit(QStringLiteral("Quader"));
}

// Answers every file dialog with the function's path while it lives and keeps
// the requests; an empty answer is a cancelled dialog.
class FileDialogAnswers {
 public:
  using Answer = std::function<QString(const app::platform::FileDialogRequest&)>;
  explicit FileDialogAnswers(Answer answer) : answer_(std::move(answer)) {
    app::platform::setFileDialogOverride([this](const app::platform::FileDialogRequest& request) {
      requests.append(request);
      // The pointer lives only during the call.
      requests.last().selectedFilter = nullptr;
      selectedFilters.append(request.selectedFilter ? *request.selectedFilter : QString());
      const QString path = answer_(request);
      return path.isEmpty() ? QStringList() : QStringList{path};
    });
  }
  explicit FileDialogAnswers(const QString& path)
      : FileDialogAnswers([path](const app::platform::FileDialogRequest&) { return path; }) {}
  ~FileDialogAnswers() { app::platform::setFileDialogOverride({}); }
  FileDialogAnswers(const FileDialogAnswers&) = delete;
  FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;

  QList<app::platform::FileDialogRequest> requests;
  // The filter each dialog was opened with preselected.
  QStringList selectedFilters;

 private:
  Answer answer_;
};

}  // namespace tvk::test
