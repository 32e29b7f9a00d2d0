// The rich-text label that measures its text once must size itself exactly
// as a plain QLabel does, and measure again whenever text or font change.
#include "app/shell/RichTextLabel.h"
#include "app/theme/Theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// Places a RichTextLabel and a plain QLabel side by side in one themed frame, feeds both the same
// changes and compares their size hints after each one. The plain label is the reference, so no
// expected pixel sizes are written down. The steps build on one another: first a list of texts,
// then a larger font, then an earlier text under that font, and last the margins. Two separate
// checks make sure that the sizes really changed and are not trivially small.
TEST(RichTextLabel, SizesAsQLabelAndFollowsTextAndFont) {
  app::Theme::instance().apply(*qApp);
  QFrame hud;
  hud.setObjectName(QStringLiteral("Hud"));
  auto* row = new QHBoxLayout(&hud);
  auto* measured = new app::RichTextLabel;
  auto* plain = new QLabel;
  // Left at its default, QLabel decides from the content whether a text is rich, so an empty text
  // would count as plain. Fixing the format keeps both labels on the same footing.
  plain->setTextFormat(Qt::RichText);
  row->addWidget(measured);
  row->addWidget(plain);
  const auto expectSame = [&](const char* what) {
    EXPECT_EQ(measured->sizeHint(), plain->sizeHint()) << what << ": " << measured->text().toStdString();
    EXPECT_EQ(measured->minimumSizeHint(), plain->minimumSizeHint())
        << what << ": " << measured->text().toStdString();
  };
  const QString bar = QStringLiteral(
      "<b>%1</b> &nbsp;<span style='color:#4fc3f7'>%2</span><br><span "
      "style='color:#8a94a6;font-size:11px'>%3</span>");
  const QStringList texts{
      bar.arg(QStringLiteral("Skizze1"), QStringLiteral("Leer – Werkzeug wählen und zeichnen"),
              QStringLiteral("Klicken zum Auswählen · Ziehen verschiebt · Doppelklick auf Maß bearbeitet")),
      bar.arg(QStringLiteral("Skizze1"), QStringLiteral("2741 Freiheitsgrade offen"),
              QStringLiteral("Lage des Texts „AB“ klicken (linke untere Ecke)")),
      bar.arg(QString(), QStringLiteral("Vollständig bestimmt"), QStringLiteral("Punkt klicken")),
      QString(),
      QStringLiteral("<b>WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW</b>"),
  };
  for (const QString& text : texts) {
    measured->setText(text);
    plain->setText(text);
    expectSame("text");
  }
  // A changed font must be measured anew even for a text measured before.
  QFont large = measured->font();
  // pixelSize() is -1 for a font sized in points, so the unit in use is the one scaled. The
  // product comes before the division: 13 px gives 65 / 2 = 32, not 13 * 2 = 26.
  if (large.pixelSize() > 0)
    large.setPixelSize(large.pixelSize() * 5 / 2);
  else
    large.setPointSizeF(large.pointSizeF() * 2.5);
  // Taken while the last text of the list is still set. Without this value, two labels that both
  // ignored the new font would still agree.
  const QSize before = measured->sizeHint();
  measured->setFont(large);
  plain->setFont(large);
  expectSame("font");
  EXPECT_GT(measured->sizeHint().height(), before.height());
  // This text was already measured with the small font. A size remembered by text alone would
  // return here and differ from the plain label.
  measured->setText(texts.first());
  plain->setText(texts.first());
  expectSame("font, earlier text");
  measured->setMargin(3);
  plain->setMargin(3);
  // The sides are uneven so that the sums differ: 1 + 5 = 6 in width, 2 + 7 = 9 in height. Mixing
  // up the two directions would show.
  measured->setContentsMargins(1, 2, 5, 7);
  plain->setContentsMargins(1, 2, 5, 7);
  expectSame("margins");
  // Equal hints could also be two empty ones; this demands a real width.
  EXPECT_GT(measured->sizeHint().width(), 100);
}

}  // namespace
}  // namespace tvk::test
