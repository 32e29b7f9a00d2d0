// The icon factory of the theme: table icons recoloured at run time and the
// program icon from its own resource.
#include "app/theme/IconPaths.h"
#include "app/theme/Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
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

QPixmap Theme::iconPixmap(const QString& name, int size, const QColor& color) const {
  const QHash<QString, QString>& table = iconPaths();
  QString markup = table.value(name);
  if (markup.isEmpty()) markup = table.value(QStringLiteral("info"));
  // name() drops the alpha: icons are always drawn opaque.
  const QString colorText = (color.isValid() ? color : text).name();
  markup.replace(QLatin1String("fill=\"C\""), QStringLiteral("fill=\"%1\"").arg(colorText));
  QSvgRenderer renderer(QString::fromLatin1(kIconDocument).arg(colorText, markup).toUtf8());
  const double ratio = screenRatio();
  QPixmap pixmap = renderSquare(renderer, static_cast<int>(size * ratio));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon Theme::icon(const QString& name, const QColor& color) const {
  const QColor normal = color.isValid() ? color : text;
  QIcon made;
  for (int size : {16, 20, 24, 32, 40}) {
    made.addPixmap(iconPixmap(name, size, normal), QIcon::Normal, QIcon::Off);
    made.addPixmap(iconPixmap(name, size, accent), QIcon::Active, QIcon::Off);
    made.addPixmap(iconPixmap(name, size, accent), QIcon::Normal, QIcon::On);
    made.addPixmap(iconPixmap(name, size, textMute), QIcon::Disabled, QIcon::Off);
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
