// The About dialog: product line, versions the program actually runs with,
// and the link to the maker's download page.
#include "app/dialogs/AboutDialog.h"
#include "app/theme/Theme.h"

#include <Standard_Version.hxx>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::AboutDialog;
using app::Theme;

// Builds the About dialog without a parent and checks it from the outside: title and least size,
// the icon in the header, the icon and rich text in the body, and the button that closes it.
// Expected icons and colours come from the shared Theme instance, so another theme does not break
// the test, while wording and markup are compared literally. The application version is set before
// the dialog is built, and the click comes last.
TEST(AboutDialog, ShowsProductVersionsAndDownloadLink) {
  QCoreApplication::setApplicationVersion(QStringLiteral("2.3.5"));
  AboutDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Über Tarvik"));
  // expandedTo takes the larger value per axis, so equality holds only when neither side falls
  // short: 640 × 280 would grow to 640 × 300 and fail.
  EXPECT_EQ(dialog.size().expandedTo(QSize(620, 300)), dialog.size());
  const Theme& theme = Theme::instance();
  auto* header = dialog.findChild<QWidget*>(QStringLiteral("CommandHeader"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->findChildren<QLabel*>().first()->pixmap().toImage(),
            theme.iconPixmap(QStringLiteral("help"), 22, theme.accent).toImage());

  const QList<QLabel*> labels = dialog.body->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->pixmap().deviceIndependentSize().toSize(), QSize(96, 96));
  EXPECT_EQ(labels[0]->pixmap().toImage(), theme.appIcon().pixmap(96, 96).toImage());

  QLabel* text = labels[1];
  EXPECT_EQ(text->textFormat(), Qt::RichText);
  EXPECT_TRUE(text->wordWrap());
  EXPECT_TRUE(text->openExternalLinks());
  const QString html = text->text();
  const QString accent = theme.accent.name();
  EXPECT_TRUE(html.startsWith(QStringLiteral("<p style='font-size:22px;font-weight:700;letter-spacing:2px'>"
                                             "TVK<span style='color:%1'>/CAD</span></p>")
                                  .arg(accent)))
      << html.toStdString();
  EXPECT_EQ(accent.size(), 7);
  EXPECT_TRUE(html.contains(QStringLiteral("<p>Version 2.3.5 · Kestrune Selvant</p>")));
  EXPECT_TRUE(html.contains(QStringLiteral("Parametrisches 3D-CAD für Linux: ")));
  // The Qt version is asked of the loaded library at run time, the Open CASCADE one is fixed by
  // the header at compile time.
  EXPECT_TRUE(html.contains(
      QStringLiteral("<p style='color:%1'>Geometriekern: Open CASCADE Technology %2 (LGPL "
                     "2.1) · Oberfläche: Qt %3 (LGPL 3)")
          .arg(theme.textMute.name(), QStringLiteral(OCC_VERSION_COMPLETE), QString::fromLatin1(qVersion()))))
      << html.toStdString();
  const QUrl page(QString::fromLatin1(app::kDownloadPage));
  // With an empty host the endsWith check below could pass on a link without any visible text.
  ASSERT_FALSE(page.host().isEmpty());
  EXPECT_TRUE(html.endsWith(QStringLiteral("<p><a style='color:%1' href='%2'>%3</a></p>")
                                .arg(accent, page.toString(), page.host())))
      << html.toStdString();

  QPushButton* close = dialog.findChild<QPushButton*>();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
  EXPECT_EQ(close->objectName(), QStringLiteral("Primary"));
  // The spy counts only signals emitted after its creation, so it has to precede the click.
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  dialog.show();
  close->click();
  EXPECT_EQ(accepted.count(), 1);
}

}  // namespace
}  // namespace tvk::test
