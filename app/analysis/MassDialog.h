// The mass properties of every body of the document: volume, surface area,
// mass from the body's density, centre of mass and bounding-box dimensions,
// the totals, and the list as semicolon-separated text for the clipboard.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

class DocumentController;

class MassDialog : public TvkDialog {
  Q_OBJECT

 public:
  // Everything is measured here, once; the dialog keeps no state.
  MassDialog(DocumentController* controller, QWidget* parent);
};

// A field of the semicolon-separated list: quoted with doubled quotes when it
// holds a semicolon, a double quote or a line break (RFC 4180).
QString csvField(const QString& text);

}  // namespace tvk::app
