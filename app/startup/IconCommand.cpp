// Writes the program icon as image files for packaging.
#include "app/startup/Console.h"
#include "app/startup/WindowlessRuns.h"
#include "app/theme/Theme.h"
#include "app/view/ImageFile.h"

#include <QImage>
#include <QPixmap>

namespace tvk::app {

namespace {

// Far above every size an icon set asks for; larger images are gigabytes that
// the image scaler does not even fail on cleanly.
constexpr int kMaxIconSize = 8192;

}  // namespace

int runRenderIconCommand(const QStringList& values) {
  for (const QString& value : values) {
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    bool isNumber = false;
    const int size = colon < 0 ? 0 : value.left(colon).toInt(&isNumber, 10);
    const QString file = colon < 0 ? QString() : value.mid(colon + 1);
    if (!isNumber || size < 1 || file.isEmpty()) {
      printError(QStringLiteral("Fehler: Ungültige Angabe GRÖSSE:DATEI: %1").arg(value));
      return 1;
    }
    if (size > kMaxIconSize) {
      printError(QStringLiteral("Fehler: Symbolgröße höchstens %1 Pixel: %2")
                     .arg(QString::number(kMaxIconSize), value));
      return 1;
    }
    const QPixmap pixmap = Theme::instance().appIcon().pixmap(QSize(size, size), QIcon::Normal, QIcon::Off);
    const QPixmap scaled = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!writeImageFile(scaled.toImage(), file)) {
      printError(QStringLiteral("Fehler: %1 konnte nicht geschrieben werden").arg(file));
      return 1;
    }
  }
  return 0;
}

}  // namespace tvk::app
