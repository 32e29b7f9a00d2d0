// The built-in icon table: SVG fragments in a 24 × 24 box, drawn by the
// stroke of the icon document that Theme::iconPixmap wraps around them.
#pragma once

#include <QHash>
#include <QString>

namespace tvk::app {

// Name → markup; built on the first call and kept for the process.
// `fill="C"` marks an area filled in the icon's own colour.
const QHash<QString, QString>& iconPaths();

}  // namespace tvk::app
