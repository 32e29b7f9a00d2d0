// Why a foreign file brought no body: its name, the reader's message, what the
// reader found out about the file and, when the file carries one, its preview.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::io {
struct ImportResult;
}

namespace tvk::app {

class ImportInfoDialog : public TvkDialog {
  Q_OBJECT

 public:
  // path is the file that was to be imported; its folder is not shown.
  ImportInfoDialog(const io::ImportResult& result, const QString& path, QWidget* parent);
};

}  // namespace tvk::app
