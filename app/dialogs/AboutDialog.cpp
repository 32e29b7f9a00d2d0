#include "app/dialogs/AboutDialog.h"

#include "app/dialogs/InitialSize.h"
#include "app/theme/Theme.h"

#include <Standard_Version.hxx>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace tvk::app {

namespace {

constexpr int kAppIconSize = 96;

// Filled in one pass, so that no inserted text is taken for a placeholder.
QString aboutText() {
  const Theme& theme = Theme::instance();
  const QUrl page(QString::fromLatin1(kDownloadPage));
  return QStringLiteral(
             "<p style='font-size:22px;font-weight:700;letter-spacing:2px'>TVK<span "
             "style='color:%1'>/CAD</span></p>"
             "<p>Version %2 · Kestrune Selvant</p>"
             "<p>Parametrisches 3D-CAD für %7: Skizzen mit Bedingungen, Volumen-Features mit Zeitachse, "
             "Parameter, Import/Export von STEP, IGES, STL, OBJ und glTF.</p>"
             "<p style='color:%4'>Geometriekern: Open CASCADE Technology %5 (LGPL 2.1) · Oberfläche: Qt %6 "
             "(LGPL 3) · Schriften: Space Grotesk, JetBrains Mono (OFL)</p>"
             "<p><a style='color:%1' href='%8'>%9</a></p>")
      .arg(theme.accent.name(), QCoreApplication::applicationVersion().toHtmlEscaped(), theme.textMute.name(),
           QStringLiteral(OCC_VERSION_COMPLETE), QString::fromLatin1(qVersion()), QStringLiteral("Linux"),
           page.toString(), page.host());
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Über Tarvik"), QStringLiteral("help"), parent) {
  auto* row = new QHBoxLayout(body);
  auto* icon = new QLabel(body);
  icon->setPixmap(Theme::instance().appIcon().pixmap(kAppIconSize, kAppIconSize));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QLabel(body);
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  text->setOpenExternalLinks(true);
  text->setText(aboutText());
  row->addWidget(text, 1);

  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  setInitialSize(*this, 620, 300);
}

}  // namespace tvk::app
