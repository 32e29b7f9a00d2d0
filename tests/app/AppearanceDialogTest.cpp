// The appearance dialog: the body and material lists, the swatches and the
// preview, the last colour choice winning, and applying to one body or all
// bodies of the final state as one undo step.
#include "app/dialogs/AppearanceDialog.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "model/MaterialLibrary.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ModalAnswer.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::AppearanceDialog;
using app::DocumentController;

// Turns a 16-bit QRgba64 channel (0 to 65535) into the 0 to 1 range the document stores. Exact
// comparisons below multiply by this constant; dividing by 65535 instead may differ in the last
// bit.
constexpr double kChannel = 1.0 / 65535.0;
const QString kDefaultPreview =
    QStringLiteral("background:#b8c2d1; border-radius:5px; border:1px solid #2E4568;");

// Two boxes: bodies 100 and 200.
void addTwoBodies(DocumentController& c) {
  // The first box becomes body 100 and the second 200, ids the tests pass around as literals, so
  // the number and order of features matter here.
  c.document().addFeature(QStringLiteral("box"), {}, -1);
  c.document().addFeature(QStringLiteral("box"), {}, -1);
  c.commit(QStringLiteral("Quader"));
  // A failing ASSERT returns from this helper only; the calling test carries on with whatever
  // bodies exist.
  ASSERT_EQ(c.document().finalState.bodies.size(), 2u);
  ASSERT_EQ(c.document().finalState.bodies.begin()->first, 100);
}

// A stored appearance entry with that material, the rest as new.
model::Appearance& storeLook(DocumentController& c, int id, const char* material) {
  // The subscript creates the entry if the id has none. The returned reference points into the
  // document, so a caller can go on setting colour or density, and none of this passes through
  // commit().
  model::Appearance& look = c.document().appearances[id];
  look.material = QString::fromUtf8(material);
  return look;
}

QComboBox* bodyList(const QWidget* d) {
  // Found by object name, so the names set in the dialog are part of what these tests rely on;
  // findChild gives null when none matches.
  return d->findChild<QComboBox*>(QStringLiteral("bodyList"));
}
QComboBox* materialList(const QWidget* d) {
  return d->findChild<QComboBox*>(QStringLiteral("materialList"));
}
QString preview(const QWidget* d) {
  return d->findChild<QLabel*>(QStringLiteral("colorPreview"))->styleSheet();
}
QPushButton* swatch(const QWidget* d, int i) {
  return d->findChild<QPushButton*>(QStringLiteral("swatch%1").arg(i));
}
void chooseMaterial(QWidget* d, const QString& name) {
  // Searches the item data, which holds the bare material name, not the shown text with its
  // density. An unknown name gives index -1 and clears the selection.
  materialList(d)->setCurrentIndex(materialList(d)->findData(name));
}

// Runs the dialog modally; the action answers it.
int runDialog(DocumentController& c, int bodyId, const std::function<void(QDialog*)>& action) {
  // Has to be set up before exec(), which blocks until the dialog closes. The action must
  // therefore end by pressing a button that closes it.
  answerNextDialog(action);
  AppearanceDialog dialog(&c, bodyId, nullptr);
  return dialog.exec();
}

// Compares the colour as 16-bit channels: an 8-bit 0x1E (30) becomes 30 · 257 = 7710 and is
// expected as 7710 / 65535, about 0.1176.
void expectAppearance(const model::Appearance& a, const char* material, const QColor& color, double density) {
  EXPECT_EQ(a.material, QString::fromUtf8(material));
  const QRgba64 rgb = color.rgba64();
  EXPECT_DOUBLE_EQ(a.r, rgb.red() * kChannel);
  EXPECT_DOUBLE_EQ(a.g, rgb.green() * kChannel);
  EXPECT_DOUBLE_EQ(a.b, rgb.blue() * kChannel);
  EXPECT_DOUBLE_EQ(a.density, density);
}

TEST(AppearanceDialog, OpensForAllBodiesWithTheDefaultLook) {
  DocumentController c;
  addTwoBodies(c);
  c.document().bodyNames[200] = QStringLiteral("Deckel");
  AppearanceDialog dialog(&c, 0, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Material und Farbe"));
  const app::Theme& theme = app::Theme::instance();
  EXPECT_EQ(headerIcon(&dialog), theme.iconPixmap(QStringLiteral("appearance"), 22, theme.accent).toImage());
  EXPECT_EQ(dialog.size(), QSize(460, 340));

  QComboBox* bodies = bodyList(&dialog);
  // One entry for all bodies, then one for each of the two bodies in id order, which puts the
  // renamed body 200 at index 2.
  ASSERT_EQ(bodies->count(), 3);
  EXPECT_EQ(bodies->itemText(0), QStringLiteral("Alle Körper"));
  EXPECT_EQ(bodies->itemText(1), c.document().bodyName(100));
  EXPECT_EQ(bodies->itemText(2), QStringLiteral("Deckel"));
  EXPECT_EQ(bodies->itemData(2).toInt(), 200);
  EXPECT_EQ(bodies->currentIndex(), 0);

  QComboBox* materials = materialList(&dialog);
  ASSERT_EQ(materials->count(), int(model::materialLibrary().size()));
  // Densities are shown with a decimal comma and no trailing zeros: 7.85 reads 7,85 and 2.7 reads
  // 2,7.
  EXPECT_EQ(materials->itemText(0), QStringLiteral("Stahl  (7,85 g/cm³)"));
  EXPECT_EQ(materials->itemText(materials->findData(QStringLiteral("Aluminium"))),
            QStringLiteral("Aluminium  (2,7 g/cm³)"));
  EXPECT_EQ(materials->currentData().toString(), QStringLiteral("Stahl"));
  EXPECT_EQ(preview(&dialog), kDefaultPreview);

  for (int i = 0; i < 16; ++i) {
    QPushButton* s = swatch(&dialog, i);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->size(), QSize(30, 26));
    // The swatch grid is expected as the second item of the parent's layout; putting another item
    // ahead of it breaks this lookup.
    auto* grid = qobject_cast<QGridLayout*>(s->parentWidget()->layout()->itemAt(1)->layout());
    ASSERT_NE(grid, nullptr);
    int row = -1, col = -1, rowSpan = 0, colSpan = 0;
    grid->getItemPosition(grid->indexOf(s), &row, &col, &rowSpan, &colSpan);
    // Eight swatches to a row: swatch 11 sits in row 1, column 3.
    EXPECT_EQ(row, i / 8);
    EXPECT_EQ(col, i % 8);
  }
  EXPECT_TRUE(swatch(&dialog, 12)
                  ->styleSheet()
                  .startsWith(QStringLiteral("QPushButton { background:#1E6FFF; border:1px solid #2E4568;")));
  EXPECT_NE(buttonNamed(&dialog, QStringLiteral("Eigene Farbe …")), nullptr);
  EXPECT_EQ(buttonNamed(&dialog, QStringLiteral("Übernehmen"))->objectName(), QStringLiteral("Primary"));
}

// The body list falls back to its first entry, yet material and colour still come from the entry
// stored under the id passed in.
TEST(AppearanceDialog, ShowsTheAppearanceOfAnIdThatIsNoBody) {
  DocumentController c;
  addTwoBodies(c);
  model::Appearance& gone = storeLook(c, 999, "Messing");
  gone.r = 1;
  gone.g = 0;
  gone.b = 0;
  AppearanceDialog dialog(&c, 999, nullptr);
  EXPECT_EQ(bodyList(&dialog)->currentIndex(), 0);
  EXPECT_EQ(materialList(&dialog)->currentData().toString(), QStringLiteral("Messing"));
  EXPECT_EQ(preview(&dialog),
            QStringLiteral("background:#ff0000; border-radius:5px; border:1px solid #2E4568;"));
  // QColor compares 16-bit channels. This holds because 1 and 0 become 65535 and 0, just as in
  // Qt::red; 0.72 would become 47185 and differ from an 8-bit 184, which is 47288.
  EXPECT_EQ(dialog.color(), QColor(Qt::red));
}

// One row of the table below: choose() makes the choices but leaves the dialog open, since the
// loop checks the preview before it applies.
struct ChoiceCase {
  const char* label;
  std::function<void(QDialog*)> choose;
  const char* material;
  QColor color;
  double density;
};

TEST(AppearanceDialog, TheLastColourChoiceWins) {
  const model::Material* brass = model::findMaterial(QStringLiteral("Messing"));
  ASSERT_NE(brass, nullptr);
  // Takes the library colour through QColor, so the expected value is rounded to 16 bits as well.
  const QColor brassColor = QColor::fromRgbF(float(brass->red), float(brass->green), float(brass->blue));
  const QColor custom(12, 200, 99);
  const ChoiceCase cases[] = {
      {"material then swatch",
       [](QDialog* d) {
         chooseMaterial(d, QStringLiteral("Messing"));
         // The swatch replaces only the colour; the density of 8.5 still comes from the material.
         swatch(d, 12)->click();
       },
       "Messing", QColor(0x1E, 0x6F, 0xFF), 8.5},
      {"swatch then material",
       [](QDialog* d) {
         swatch(d, 12)->click();
         // Choosing a material brings its own colour along and so overrides the earlier swatch.
         chooseMaterial(d, QStringLiteral("Messing"));
       },
       "Messing", brassColor, 8.5},
      {"custom colour cancelled",
       [](QDialog* d) {
         swatch(d, 6)->click();
         // Queued before the click, because the click opens the modal colour dialog and returns
         // only once that has closed.
         answerNextDialog([](QDialog* colors) {
           EXPECT_EQ(colors->windowTitle(), QStringLiteral("Farbe"));
           colors->reject();
         });
         buttonNamed(d, QStringLiteral("Eigene Farbe …"))->click();
       },
       "Stahl", QColor(0x00, 0xE5, 0xFF), 7.85},
      {"custom colour chosen",
       [custom](QDialog* d) {
         answerNextDialog([custom](QDialog* colors) {
           auto* picker = qobject_cast<QColorDialog*>(colors);
           ASSERT_NE(picker, nullptr);
           // The picker starts from the colour the dialog currently shows, here the default look.
           EXPECT_EQ(picker->currentColor().name(), QStringLiteral("#b8c2d1"));
           picker->setCurrentColor(custom);
           picker->accept();
         });
         buttonNamed(d, QStringLiteral("Eigene Farbe …"))->click();
       },
       "Stahl", custom, 7.85},
  };
  for (const ChoiceCase& k : cases) {
    SCOPED_TRACE(k.label);
    DocumentController c;
    addTwoBodies(c);
    const int result = runDialog(c, 200, [&](QDialog* d) {
      EXPECT_EQ(bodyList(d)->currentData().toInt(), 200);
      k.choose(d);
      EXPECT_EQ(
          preview(d),
          QStringLiteral("background:%1; border-radius:5px; border:1px solid #2E4568;").arg(k.color.name()));
      buttonNamed(d, QStringLiteral("Übernehmen"))->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    expectAppearance(c.document().appearance(200), k.material, k.color, k.density);
    // count() looks without inserting; the subscript would create the very entry whose absence is
    // checked.
    EXPECT_EQ(c.document().appearances.count(100), 0u);
  }
}

TEST(AppearanceDialog, AllBodiesGetTheSameLookAndOtherIdsStayAsTheyWere) {
  DocumentController c;
  addTwoBodies(c);
  storeLook(c, 999, "Holz (Buche)");
  // Read after the setup, whose commit adds to the history itself, so the difference below is the
  // dialog's alone.
  const int entries = c.entryCount();
  runDialog(c, 0, [](QDialog* d) {
    chooseMaterial(d, QStringLiteral("Aluminium"));
    swatch(d, 3)->click();
    buttonNamed(d, QStringLiteral("Übernehmen"))->click();
  });
  for (int id : {100, 200}) {
    SCOPED_TRACE(id);
    expectAppearance(c.document().appearance(id), "Aluminium", QColor(0x3A, 0x3F, 0x46), 2.7);
  }
  EXPECT_EQ(c.document().appearances.at(999).material, QStringLiteral("Holz (Buche)"));
  // Two bodies changed but only one entry was added, so a single undo takes the look back.
  EXPECT_EQ(c.entryCount(), entries + 1);
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Material ändern"));
  c.undo();
  EXPECT_EQ(c.document().appearances.count(100), 0u);
}

TEST(AppearanceDialog, WithoutBodiesApplyingOnlyRebuilds) {
  DocumentController c;
  // The whole document as JSON, so a change to any saved field would show, not just one to the
  // appearances.
  const QByteArray before = QJsonDocument(c.document().toJson()).toJson();
  const int entries = c.entryCount();
  EXPECT_EQ(runDialog(c, 0, [](QDialog* d) { buttonNamed(d, QStringLiteral("Übernehmen"))->click(); }),
            QDialog::Accepted);
  EXPECT_EQ(QJsonDocument(c.document().toJson()).toJson(), before);
  EXPECT_EQ(c.entryCount(), entries);
}

TEST(AppearanceDialog, ApplyingUntouchedStoresTheColourThroughSixteenBitChannels) {
  DocumentController c;
  addTwoBodies(c);
  runDialog(c, 100, [](QDialog* d) { buttonNamed(d, QStringLiteral("Übernehmen"))->click(); });
  const model::Appearance stored = c.document().appearances.at(100);
  EXPECT_EQ(stored.material, QStringLiteral("Stahl"));
  // 0.72 · 65535 = 47185.2 is rounded to 47185, which reads back as about 0.719997. That is why
  // the next line expects a value other than 0.72.
  EXPECT_EQ(stored.r, 47185 * kChannel);  // 0.72 on a 16-bit channel
  EXPECT_NE(stored.r, 0.72);
  // Each channel must be a whole multiple of 1/65535, so rounding it to 16 bits again gives
  // exactly the same number.
  for (double channel : {stored.r, stored.g, stored.b})
    EXPECT_EQ(channel, std::round(channel * 65535) * kChannel);
  // Applying without a change still stores an entry for the body and records an undo step.
  EXPECT_EQ(c.undoLabel(), QStringLiteral("Material ändern"));
}

TEST(AppearanceDialog, MaterialMissingFromTheLibraryGivesWayToTheFirst) {
  DocumentController c;
  addTwoBodies(c);
  // The colour fields keep their initial values, hence the default preview below. The density of
  // 19 must not survive: applying replaces it together with the unknown name.
  storeLook(c, 100, "Unobtainium").density = 19;
  runDialog(c, 100, [](QDialog* d) {
    EXPECT_EQ(materialList(d)->currentIndex(), 0);
    EXPECT_EQ(preview(d), kDefaultPreview);
    buttonNamed(d, QStringLiteral("Übernehmen"))->click();
  });
  EXPECT_EQ(c.document().appearances.at(100).material, model::materialLibrary().front().name);
  EXPECT_DOUBLE_EQ(c.document().appearances.at(100).density, model::materialLibrary().front().density);
}

TEST(AppearanceDialog, CancelLeavesTheDocumentAsItWas) {
  DocumentController c;
  addTwoBodies(c);
  const QByteArray before = QJsonDocument(c.document().toJson()).toJson();
  const int entries = c.entryCount();
  EXPECT_EQ(runDialog(c, 0,
                      [](QDialog* d) {
                        // Both choices differ from the default look, so the comparison below would
                        // notice if either reached the document before Übernehmen.
                        chooseMaterial(d, QStringLiteral("Kupfer"));
                        swatch(d, 9)->click();
                        buttonNamed(d, QStringLiteral("Abbrechen"))->click();
                      }),
            QDialog::Rejected);
  EXPECT_EQ(QJsonDocument(c.document().toJson()).toJson(), before);
  EXPECT_EQ(c.entryCount(), entries);
}

}  // namespace
}  // namespace tvk::test
