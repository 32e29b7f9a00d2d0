// The icon factory of the theme: table icons recoloured at run time and the
// program icon from its own resource.
#include "app/theme/IconPaths.h"
#include "app/theme/Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace tvk::app {

namespace {

constexpr const char* kIconDocument =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"%1\" "
    "stroke-width=\"1.6\" stroke-linecap=\"round\" stroke-linejoin=\"round\">%2</svg>";

double screenRatio() {
  const auto* gui = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
  return gui ? gui->devicePixelRatio() : 1.0;
}

QPixmap renderSquare(QSvgRenderer& renderer, int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  return pixmap;
}

QIcon* appIconStore = nullptr;

// Pixmaps must go before the application object does.
void dropAppIcon() {
  delete appIconStore;
  appIconStore = nullptr;
}

QIcon renderAppIcon() {
  QSvgRenderer renderer(QStringLiteral(":/icons/tarvik.svg"));
  QIcon made;
  for (int size : {16, 24, 32, 48, 64, 96, 128, 256})
    made.addPixmap(renderSquare(renderer, size), QIcon::Normal, QIcon::Off);
  return made;
}

}  // namespace

namespace {

// The icon document of a table entry in one colour; alpha is dropped, so
// icons are always drawn opaque.
QByteArray iconDocument(const QString& name, const QColor& color) {
  const QHash<QString, QString>& table = iconPaths();
  QString markup = table.value(name);
  if (markup.isEmpty()) markup = table.value(QStringLiteral("info"));
  const QString colorText = color.name();
  markup.replace(QLatin1String("fill=\"C\""), QStringLiteral("fill=\"%1\"").arg(colorText));
  return QString::fromLatin1(kIconDocument).arg(colorText, markup).toUtf8();
}

QPixmap renderIcon(QSvgRenderer& renderer, int size, double ratio) {
  QPixmap pixmap = renderSquare(renderer, static_cast<int>(size * ratio));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

QPixmap Theme::iconPixmap(const QString& name, int size, const QColor& color) const {
  // Every dialog's title bar asks for its icon when it opens; parsing and
  // rendering the SVG again each time was a tenth of opening the parts list.
  const QColor ink = color.isValid() ? color : text;
  const double ratio = screenRatio();
  const QString key =
      QStringLiteral("tvk-icon/%1/%2/%3/%4").arg(name).arg(size).arg(ink.rgb(), 0, 16).arg(ratio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  QSvgRenderer renderer(iconDocument(name, ink));
  pixmap = renderIcon(renderer, size, ratio);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QIcon Theme::icon(const QString& name, const QColor& color) const {
  // Each colour's document is parsed once for all sizes, and the accent
  // pixmap serves both hovered and checked: the same pixels as one
  // iconPixmap call per variant, at a fraction of the cost.
  QSvgRenderer normal(iconDocument(name, color.isValid() ? color : text));
  QSvgRenderer active(iconDocument(name, accent));
  QSvgRenderer disabled(iconDocument(name, textMute));
  const double ratio = screenRatio();
  QIcon made;
  for (int size : {16, 20, 24, 32, 40}) {
    const QPixmap accentPixmap = renderIcon(active, size, ratio);
    made.addPixmap(renderIcon(normal, size, ratio), QIcon::Normal, QIcon::Off);
    made.addPixmap(accentPixmap, QIcon::Active, QIcon::Off);
    made.addPixmap(accentPixmap, QIcon::Normal, QIcon::On);
    made.addPixmap(renderIcon(disabled, size, ratio), QIcon::Disabled, QIcon::Off);
  }
  return made;
}

QIcon Theme::appIcon() const {
  // Function-local static: thread-safe first rendering.
  static const bool made = [] {
    appIconStore = new QIcon(renderAppIcon());
    qAddPostRoutine(dropAppIcon);
    return true;
  }();
  (void)made;
  return appIconStore ? *appIconStore : QIcon();
}

}  // namespace tvk::app
