// The product line with its version, a short description, the versions and
// licences of the geometry kernel, the widget library and the fonts, and a
// link to the maker's download page.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

// The maker's download page; the link shows its host name.
inline constexpr char kDownloadPage[] = "https://www.kestrune.de/tarvik/download";

class AboutDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent);
};

}  // namespace tvk::app
