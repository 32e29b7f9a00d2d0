#include "app/view/GlRenderer.h"

#include <QStringList>

namespace tvk::app {

bool isSoftwareRenderer(const QString& renderer) {
  static const QStringList kSoftware = {
      QStringLiteral("llvmpipe"),    QStringLiteral("softpipe"),
      QStringLiteral("swrast"),      QStringLiteral("software rasterizer"),
      QStringLiteral("swiftshader"), QStringLiteral("microsoft basic render driver"),
      QStringLiteral("gdi generic")};
  const QString name = renderer.toLower();
  for (const QString& software : kSoftware)
    if (name.contains(software)) return true;
  return false;
}

}  // namespace tvk::app
