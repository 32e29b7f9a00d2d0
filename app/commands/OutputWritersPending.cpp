#include "app/commands/OutputWritersPending.h"

namespace tvk::app {

std::function<QString(DocumentController*, const QString& path)> exportFlatPatternDxf;

}  // namespace tvk::app
