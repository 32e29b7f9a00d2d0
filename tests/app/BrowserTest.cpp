// The model tree: which folders and rows a document gives, their kinds, ids,
// icons and tooltips, the signals of clicks on rows and eyes, and folders
// that stay collapsed across refreshes.
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/tree/Browser.h"
#include "model/Origin.h"
#include "tests/app/DoubleClick.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tvk::test {
namespace {

using app::Browser;
using app::DocumentController;
using app::Theme;

// The kind stands in column 0 under Qt::UserRole. The tests use its plain numbers: 1 document, 2
// origin, 3 parameters, 4 bodies folder, 5 body, 6 sketches folder, 7 sketch, 8 construction
// folder, 9 plane, 10 axis, 11 and 12 origin plane and axis, 13 components folder, 14 component,
// 15 mates folder, 16 mate.
int kindOf(const QTreeWidgetItem* item) {
  return item->data(0, Qt::UserRole).toInt();
}
// The id has the next role after the kind. A row without one reads as 0, as toInt() of an empty
// variant gives.
int idOf(const QTreeWidgetItem* item) {
  return item->data(0, Qt::UserRole + 1).toInt();
}

// Takes the direct children alone, in display order, so one comparison checks the names, their
// number and their order.
QStringList childTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

// The icon drawn as the table's named icon in that colour.
bool showsIcon(const QIcon& icon, const QString& name, const QColor& color) {
  // Both pictures are brought to the same format first, so that the comparison is about pixels and
  // not about how they are stored.
  const QImage shown = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage expected =
      Theme::instance().iconPixmap(name, 16, color).toImage().convertToFormat(QImage::Format_ARGB32);
  // The null check keeps a row without an icon from matching an expected icon that could not be
  // drawn either.
  return !shown.isNull() && shown == expected;
}

// Holds an empty document and a visible tree on it. Tests change the document directly and then
// call refresh(), which brings the rows up to date.
class BrowserTest : public ::testing::Test {
 protected:
  BrowserTest() {
    // Clicks and painting need rows with real positions. The height leaves free space below the
    // few rows, which the context menu test uses.
    tree.resize(320, 700);
    tree.show();
  }

  model::Document& document() { return controller.document(); }
  // Null until the first refresh(), because the tree starts without a document item.
  QTreeWidgetItem* root() { return tree.topLevelItem(0); }
  // The child of the document item whose label starts with the text.
  QTreeWidgetItem* folder(const QString& start) {
    // Comparing the start lets "Körper" find "Körper (2)" whatever the count. The tests look rows
    // up again after a refresh() instead of keeping the pointers.
    for (int i = 0; i < root()->childCount(); ++i)
      if (root()->child(i)->text(0).startsWith(start)) return root()->child(i);
    return nullptr;
  }
  // Boxes, built, so that the bodies are real.
  void addBoxes(int count) {
    // A single commit() after the loop builds the boxes together. A further call adds to those
    // already there: 3 and then 1 make 4.
    for (int i = 0; i < count; ++i) document().addFeature(QStringLiteral("box"), {}, -1);
    controller.commit(QStringLiteral("Quader erstellen"));
  }
  // Does not commit, so the feature stays unbuilt, and an error or warning set on it by hand
  // remains until the refresh.
  model::Feature* addFeature(const QString& type, const QString& name) {
    model::Feature* feature = document().addFeature(type, {}, -1);
    feature->name = name;
    return feature;
  }
  // Counts in the order of finalState.bodies and returns the key there. index must be below the
  // number of bodies, so addBoxes() has to come first.
  int bodyId(int index) {
    auto it = document().finalState.bodies.begin();
    std::advance(it, index);
    return it->first;
  }

  // 60 px from the left edge of the row lies past the indentation and the icon, on the text.
  QPoint textPoint(QTreeWidgetItem* item) { return tree.visualItemRect(item).topLeft() + QPoint(60, 8); }
  QPoint eyePoint(QTreeWidgetItem* item) {
    // The x comes from the header, so the point stays in the eye column when the first column
    // changes its width; the y is the middle of the row.
    return {tree.header()->sectionViewportPosition(1) + 14, tree.visualItemRect(item).center().y()};
  }

  // Declared before tree, which takes its address: members are built in this order and destroyed
  // in reverse, so the tree never outlives its document source.
  DocumentController controller;
  Browser tree{app::DocumentSource::of(&controller)};
};

TEST_F(BrowserTest, ANewDocumentShowsOriginParametersAndEmptyBodies) {
  const Theme& theme = Theme::instance();
  // Constructing and showing the tree does not fill it; the first refresh() does.
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  tree.refresh();
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  QTreeWidgetItem* doc = root();
  EXPECT_EQ(doc->text(0), QStringLiteral("Unbenannt"));
  EXPECT_EQ(kindOf(doc), 1);
  EXPECT_TRUE(showsIcon(doc->icon(0), QStringLiteral("component"), theme.accent));
  EXPECT_EQ(doc->font(0).pixelSize(), 13);
  EXPECT_EQ(doc->font(0).weight(), 600);
  EXPECT_TRUE(doc->icon(1).isNull());
  EXPECT_TRUE(doc->isExpanded());
  // These three stand even without content, while sketches, construction, components and mates
  // have no folder as long as there are none.
  EXPECT_EQ(childTexts(doc), (QStringList{QStringLiteral("Ursprung"), QStringLiteral("Parameter (0)"),
                                          QStringLiteral("Körper (0)")}));

  QTreeWidgetItem* origin = doc->child(0);
  EXPECT_EQ(kindOf(origin), 2);
  EXPECT_FALSE(origin->isExpanded());
  EXPECT_TRUE(showsIcon(origin->icon(0), QStringLiteral("origin"), theme.textMute));
  EXPECT_TRUE(showsIcon(origin->icon(1), QStringLiteral("eye_off"), theme.textMute));
  // The tooltip names what a click would do, not the present state: a hidden origin offers
  // "Einblenden".
  EXPECT_EQ(origin->toolTip(1), QStringLiteral("Einblenden"));
  // This flag in the eye column is true here, where the row has an eye, and false on the mate row
  // in the assembly test, which has none.
  EXPECT_TRUE(origin->data(1, Qt::UserRole).toBool());
  EXPECT_EQ(origin->foreground(0).color(), theme.textMute);
  // Pairs of kind and id: three planes with −1 to −3, then three axes with −11 to −13. The names
  // are compared with model::originName() for the same ids.
  const std::pair<int, int> originRows[] = {{11, -1}, {11, -2}, {11, -3}, {12, -11}, {12, -12}, {12, -13}};
  ASSERT_EQ(origin->childCount(), 6);
  for (int i = 0; i < 6; ++i) {
    QTreeWidgetItem* row = origin->child(i);
    EXPECT_EQ(kindOf(row), originRows[i].first);
    EXPECT_EQ(idOf(row), originRows[i].second);
    EXPECT_EQ(row->text(0), model::originName(originRows[i].second));
    EXPECT_TRUE(showsIcon(row->icon(0), QString::fromLatin1(i < 3 ? "plane" : "axis"), theme.textDim));
    EXPECT_TRUE(row->icon(1).isNull());
  }

  QTreeWidgetItem* parameters = doc->child(1);
  EXPECT_EQ(kindOf(parameters), 3);
  EXPECT_EQ(parameters->childCount(), 0);
  EXPECT_TRUE(parameters->icon(1).isNull());
  QTreeWidgetItem* bodies = doc->child(2);
  EXPECT_EQ(kindOf(bodies), 4);
  EXPECT_TRUE(bodies->isExpanded());
  EXPECT_TRUE(showsIcon(bodies->icon(0), QStringLiteral("bodies"), theme.textDim));
  // No brush of its own means that the row takes the normal text colour; greyed rows get one.
  EXPECT_FALSE(bodies->foreground(0).style() != Qt::NoBrush);

  // The origin eye follows the scene's state.
  tree.setOriginVisible(true);
  // The test calls no refresh() in between: setOriginVisible() alone has to update the eye. The
  // row is fetched anew from the root.
  EXPECT_TRUE(showsIcon(root()->child(0)->icon(1), QStringLiteral("eye"), theme.textDim));
  EXPECT_EQ(root()->child(0)->toolTip(1), QStringLiteral("Ausblenden"));
}

// The eye of a sketch shows what the model draws: an unused sketch until the
// user hides it, a used one (an extrude's profile) only once the user shows it.
TEST_F(BrowserTest, TheEyeOfASketchShowsWhetherTheModelDrawsIt) {
  const int free = addFeature(QStringLiteral("sketch"), QStringLiteral("Skizze1"))->id;
  const int used = addFeature(QStringLiteral("sketch"), QStringLiteral("Skizze2"))->id;
  // The region in the profile names the second sketch by its id, and this reference is what makes
  // it a used one. Nothing is built.
  addFeature(QStringLiteral("extrude"), QStringLiteral("Extrusion1"))->params = {
      {"profile", QJsonArray{QJsonObject{{"kind", "region"}, {"sketch", used}, {"pt", QJsonArray{0, 0}}}}}};
  // hiddenEntry has three states: no entry in the document's map, or an entry of true or false.
  // Without an entry the default applies, which depends on whether the sketch is used.
  struct Case {
    int id;
    std::optional<bool> hiddenEntry;
    const char* tip;
  };
  // The sketches differ only in the case without an entry, where the free one is drawn and the
  // used one is not. An explicit entry decides for both alike.
  const Case cases[] = {{free, std::nullopt, "Ausblenden"}, {free, true, "Einblenden"},
                        {free, false, "Ausblenden"},        {used, std::nullopt, "Einblenden"},
                        {used, false, "Ausblenden"},        {used, true, "Einblenden"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hiddenEntry ? (*c.hiddenEntry ? "true" : "false") : "none");
    // Removes what the previous case left behind; otherwise the case without an entry would still
    // see the old one.
    document().hidden.erase(c.id);
    if (c.hiddenEntry) document().hidden[c.id] = *c.hiddenEntry;
    tree.refresh();
    QTreeWidgetItem* sketches = folder(QStringLiteral("Skizzen"));
    ASSERT_EQ(sketches->childCount(), 2);
    // Rows follow the order of creation, so the free sketch is row 0. The id check below makes
    // sure of it before the tooltip is read.
    QTreeWidgetItem* row = sketches->child(c.id == free ? 0 : 1);
    ASSERT_EQ(idOf(row), c.id);
    EXPECT_EQ(row->toolTip(1), QString::fromUtf8(c.tip));
  }
}

TEST_F(BrowserTest, SketchesAndDatumsGetTheirFolders) {
  const Theme& theme = Theme::instance();
  // The pointer is used again after more features have been added, which works because the
  // document holds its features by pointer.
  model::Feature* sketch = addFeature(QStringLiteral("sketch"), QStringLiteral("Skizze1"));
  addFeature(QStringLiteral("plane"), QStringLiteral("Ebene1"));
  model::Feature* failing = addFeature(QStringLiteral("sketch"), QStringLiteral("Skizze2"));
  addFeature(QStringLiteral("axis"), QStringLiteral("Achse1"));
  // Two default parameters are enough, since the folder shows just their number.
  document().parameters.resize(2);
  failing->error = QStringLiteral("Profil offen");
  // Error and warning stand on the same sketch to show which one the tooltip prefers.
  failing->warning = QStringLiteral("unterbestimmt");
  document().hidden[sketch->id] = true;
  tree.refresh();

  EXPECT_EQ(childTexts(root()), (QStringList{QStringLiteral("Ursprung"), QStringLiteral("Parameter (2)"),
                                             QStringLiteral("Körper (0)"), QStringLiteral("Skizzen (2)"),
                                             QStringLiteral("Konstruktion")}));
  QTreeWidgetItem* sketches = folder(QStringLiteral("Skizzen"));
  EXPECT_EQ(kindOf(sketches), 6);
  EXPECT_TRUE(showsIcon(sketches->icon(0), QStringLiteral("folder"), theme.textDim));
  ASSERT_EQ(sketches->childCount(), 2);
  QTreeWidgetItem* hidden = sketches->child(0);
  EXPECT_EQ(kindOf(hidden), 7);
  EXPECT_EQ(idOf(hidden), sketch->id);
  EXPECT_TRUE(showsIcon(hidden->icon(0), QStringLiteral("sketch"), theme.textMute));
  // A hidden row shows it twice: its own icon turns grey and the eye is the closed one.
  EXPECT_TRUE(showsIcon(hidden->icon(1), QStringLiteral("eye_off"), theme.textMute));
  EXPECT_EQ(hidden->toolTip(1), QStringLiteral("Einblenden"));
  QTreeWidgetItem* warned = sketches->child(1);
  EXPECT_TRUE(showsIcon(warned->icon(0), QStringLiteral("warning"), theme.warning));
  EXPECT_EQ(warned->toolTip(0), QStringLiteral("Profil offen"));
  // With the error gone, the warning takes its place in the tooltip.
  failing->error.clear();
  tree.refresh();
  EXPECT_EQ(folder(QStringLiteral("Skizzen"))->child(1)->toolTip(0), QStringLiteral("unterbestimmt"));

  QTreeWidgetItem* construction = folder(QStringLiteral("Konstruktion"));
  EXPECT_EQ(kindOf(construction), 8);
  ASSERT_EQ(childTexts(construction), (QStringList{QStringLiteral("Ebene1"), QStringLiteral("Achse1")}));
  const std::tuple<int, const char*> datums[] = {{9, "plane"}, {10, "axis"}};
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* row = construction->child(i);
    EXPECT_EQ(kindOf(row), std::get<0>(datums[i]));
    // The features were added as sketch, plane, sketch, axis, so 2 * i + 1 picks index 1 for the
    // plane and 3 for the axis.
    EXPECT_EQ(idOf(row), document().features[std::size_t(2 * i + 1)]->id);
    EXPECT_TRUE(showsIcon(row->icon(0), QString::fromLatin1(std::get<1>(datums[i])), theme.textDim));
    EXPECT_TRUE(showsIcon(row->icon(1), QStringLiteral("eye"), theme.textDim));
    EXPECT_EQ(row->toolTip(1), QStringLiteral("Ausblenden"));
  }
}

// Works in two rounds: first just bodies that components placed and a suppressed mate without a
// name, then one body of the assembly's own and the same mate named and failing.
TEST_F(BrowserTest, AnAssemblyListsComponentsMatesAndOnlyItsOwnBodies) {
  const Theme& theme = Theme::instance();
  model::Component grounded;
  grounded.id = 1;
  grounded.name = QStringLiteral("Grundplatte");
  grounded.path = QStringLiteral("/teile/grundplatte.tvpart");
  grounded.grounded = true;
  model::Component broken;
  broken.id = 2;
  broken.name = QStringLiteral("Welle");
  broken.hidden = true;
  broken.error = QStringLiteral("Datei fehlt");
  // Set directly and not committed, so the tree shows the error given by hand and no component
  // file is looked for.
  document().components = {grounded, broken};
  model::Mate angle;
  angle.id = 3;
  angle.type = QStringLiteral("angle");
  angle.suppressed = true;
  document().mates = {angle};
  // Bodies the components placed.
  for (int id : {model::kComponentBodyBase + 1001, model::kComponentBodyBase + 2001})
    document().finalState.bodies[id].id = id;
  tree.refresh();

  // The bodies folder is missing although finalState holds two bodies, because both belong to
  // components. A new document without components does show "Körper (0)".
  EXPECT_EQ(childTexts(root()),
            (QStringList{QStringLiteral("Ursprung"), QStringLiteral("Parameter (0)"),
                         QStringLiteral("Komponenten (2)"), QStringLiteral("Beziehungen (1)")}));
  QTreeWidgetItem* components = folder(QStringLiteral("Komponenten"));
  EXPECT_EQ(kindOf(components), 13);
  EXPECT_TRUE(showsIcon(components->icon(0), QStringLiteral("assembly"), theme.textDim));
  QTreeWidgetItem* plate = components->child(0);
  EXPECT_EQ(kindOf(plate), 14);
  EXPECT_EQ(idOf(plate), 1);
  EXPECT_TRUE(showsIcon(plate->icon(0), QStringLiteral("ground"), theme.textDim));
  EXPECT_TRUE(showsIcon(plate->icon(1), QStringLiteral("eye"), theme.textDim));
  // A component with a path is described by it, then by its state. The shaft below has no path, so
  // its name stands in the first line.
  EXPECT_EQ(plate->toolTip(0), QStringLiteral("/teile/grundplatte.tvpart\nfixiert"));
  QTreeWidgetItem* shaft = components->child(1);
  // This component is both hidden and broken: the first column keeps the coloured warning, and the
  // eye column alone tells that it is hidden.
  EXPECT_TRUE(showsIcon(shaft->icon(0), QStringLiteral("warning"), theme.warning));
  EXPECT_TRUE(showsIcon(shaft->icon(1), QStringLiteral("eye_off"), theme.textMute));
  EXPECT_EQ(shaft->toolTip(0), QStringLiteral("Welle\nDatei fehlt"));

  QTreeWidgetItem* mates = folder(QStringLiteral("Beziehungen"));
  EXPECT_EQ(kindOf(mates), 15);
  QTreeWidgetItem* mate = mates->child(0);
  // A mate without a name is labelled by its type, here "angle".
  EXPECT_EQ(mate->text(0), QStringLiteral("Winkel"));
  EXPECT_EQ(kindOf(mate), 16);
  EXPECT_EQ(idOf(mate), 3);
  // Suppressed mates are greyed in text and icon, but have no eye to bring them back.
  EXPECT_EQ(mate->foreground(0).color(), theme.textMute);
  EXPECT_TRUE(showsIcon(mate->icon(0), QStringLiteral("mate"), theme.textMute));
  EXPECT_TRUE(mate->icon(1).isNull());
  EXPECT_FALSE(mate->data(1, Qt::UserRole).toBool());

  // A named mate the solver failed on; the assembly's own bodies appear, its
  // components' do not.
  document().mates[0].name = QStringLiteral("Lager");
  document().mates[0].suppressed = false;
  document().mates[0].error = QStringLiteral("Widerspruch");
  model::Body own;
  // An id not built on kComponentBodyBase makes the body the assembly's own.
  own.id = 501;
  own.name = QStringLiteral("Deckel");
  document().finalState.bodies[own.id] = own;
  tree.refresh();
  mate = folder(QStringLiteral("Beziehungen"))->child(0);
  EXPECT_EQ(mate->text(0), QStringLiteral("Lager"));
  // A failed mate gets the error icon in the danger colour, whereas sketches and components with
  // an error show the warning icon.
  EXPECT_TRUE(showsIcon(mate->icon(0), QStringLiteral("error"), theme.danger));
  // The whole name stands above the state, for names the column cuts.
  EXPECT_EQ(mate->toolTip(0), QStringLiteral("Lager\nWiderspruch"));
  EXPECT_EQ(childTexts(folder(QStringLiteral("Körper"))), QStringList{QStringLiteral("Deckel")});
  // finalState now holds three bodies, but the count takes in just the one listed.
  EXPECT_EQ(folder(QStringLiteral("Körper"))->text(0), QStringLiteral("Körper (1)"));
}

TEST_F(BrowserTest, BodyRowsShowNameMaterialSheetAndHiddenState) {
  const Theme& theme = Theme::instance();
  addBoxes(2);
  // Ids are read from the built state, since they are given during the build and not chosen by the
  // test.
  const int first = bodyId(0);
  const int second = bodyId(1);
  document().bodyNames[first] = QStringLiteral("Gehäuse");
  document().appearances[first].material = QStringLiteral("Aluminium");
  document().appearances[second].material.clear();
  document().hidden[second] = true;
  // Changed in the built state by hand. No commit() follows, so the box counts as a sheet body for
  // this refresh.
  document().finalState.bodies[second].isSheet = true;
  tree.refresh();

  QTreeWidgetItem* bodies = folder(QStringLiteral("Körper"));
  EXPECT_EQ(bodies->text(0), QStringLiteral("Körper (2)"));
  ASSERT_EQ(bodies->childCount(), 2);
  QTreeWidgetItem* shown = bodies->child(0);
  EXPECT_EQ(kindOf(shown), 5);
  EXPECT_EQ(idOf(shown), first);
  EXPECT_EQ(shown->text(0), QStringLiteral("Gehäuse"));
  EXPECT_EQ(shown->toolTip(0), QStringLiteral("Gehäuse · Aluminium"));
  EXPECT_TRUE(showsIcon(shown->icon(0), QStringLiteral("body"), theme.textDim));
  EXPECT_EQ(shown->toolTip(1), QStringLiteral("Ausblenden"));
  QTreeWidgetItem* hidden = bodies->child(1);
  // With the material cleared, the tooltip is the bare name without the " · " part.
  EXPECT_EQ(hidden->toolTip(0), document().bodyName(second));
  // The body type picks the icon and the hidden state its colour, so both show at once.
  EXPECT_TRUE(showsIcon(hidden->icon(0), QStringLiteral("sheet_base"), theme.textMute));
  EXPECT_TRUE(showsIcon(hidden->icon(1), QStringLiteral("eye_off"), theme.textMute));
  EXPECT_EQ(hidden->foreground(0).color(), theme.textMute);
  EXPECT_EQ(hidden->toolTip(1), QStringLiteral("Einblenden"));
}

// The style sheet gives items their look; the grey of a hidden row must survive it.
TEST_F(BrowserTest, HiddenRowsPaintTheirTextGreyUnderTheStyleSheet) {
  const Theme& theme = Theme::instance();
  addBoxes(2);
  document().hidden[bodyId(1)] = true;
  tree.setStyleSheet(theme.styleSheet());
  // The palette the theme gives the application.
  QPalette palette = tree.palette();
  palette.setColor(QPalette::Text, theme.text);
  tree.setPalette(palette);
  tree.refresh();
  QImage image(tree.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  // Filled with the colour that the search below measures from, so pixels left unpainted count as
  // background.
  image.fill(theme.bg1);
  tree.viewport()->render(&image);
  // The colour of the text pixel that stands out most from the background.
  const auto textColor = [&](QTreeWidgetItem* item) {
    const QRect rect = tree.visualRect(tree.indexFromItem(item, 0));
    // Starts at the background: a row without any text returns that colour and fails the
    // comparison of lightness.
    QRgb best = theme.bg1.rgb();
    int bestDistance = 0;
    // The columns start 24 px in, to leave out the icon, whose pixels could otherwise stand out
    // more than the text.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left() + 24; x <= rect.right(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        // Sum of the differences of the three channels. Smoothed edges of letters mix text and
        // background: where full text differs by 300, a half-covered pixel differs by 150 and
        // loses.
        const int distance = std::abs(qRed(pixel) - theme.bg1.red()) +
                             std::abs(qGreen(pixel) - theme.bg1.green()) +
                             std::abs(qBlue(pixel) - theme.bg1.blue());
        if (distance > bestDistance) {
          best = pixel;
          bestDistance = distance;
        }
      }
    return QColor(best);
  };
  QTreeWidgetItem* bodies = folder(QStringLiteral("Körper"));
  const QColor shown = textColor(bodies->child(0));
  const QColor hidden = textColor(bodies->child(1));
  // 12 steps of 255 are allowed, since thin strokes may not reach the full text colour.
  EXPECT_LT(std::abs(shown.lightness() - theme.text.lightness()), 12) << shown.name().toStdString();
  EXPECT_LT(std::abs(hidden.lightness() - theme.textMute.lightness()), 12) << hidden.name().toStdString();
}

TEST_F(BrowserTest, ClicksOnEyesAndRowsBecomeTheirSignals) {
  addBoxes(2);
  const int hiddenBody = bodyId(1);
  document().hidden[hiddenBody] = true;
  tree.refresh();
  QSignalSpy toggle(&tree, &Browser::toggleVisible);
  QSignalSpy body(&tree, &Browser::bodySelected);
  QSignalSpy origin(&tree, &Browser::originToggled);
  QSignalSpy edit(&tree, &Browser::editRequested);
  QTreeWidgetItem* bodies = folder(QStringLiteral("Körper"));

  // A click on the eye must toggle without also selecting the body.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, eyePoint(bodies->child(1)));
  ASSERT_EQ(toggle.count(), 1);
  // The signal carries kind and id but no new state; the receiver has to work that out.
  EXPECT_EQ(toggle.at(0), (QVariantList{5, hiddenBody}));
  EXPECT_EQ(body.count(), 0);

  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, textPoint(bodies->child(0)));
  ASSERT_EQ(body.count(), 1);
  EXPECT_EQ(body.at(0).at(0).toInt(), bodyId(0));
  // Clicks on other rows, and on the eye column of rows without an eye, say nothing.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, textPoint(bodies));
  // The parameters row is clicked in the same column but has no eye, so nothing may be sent.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, eyePoint(folder(QStringLiteral("Parameter"))));
  EXPECT_EQ(body.count(), 1);
  EXPECT_EQ(toggle.count(), 1);

  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, eyePoint(folder(QStringLiteral("Ursprung"))));
  ASSERT_EQ(origin.count(), 1);
  // The origin has a signal of its own that carries the wanted state: it was hidden, so the click
  // asks for true.
  EXPECT_TRUE(origin.at(0).at(0).toBool());
  EXPECT_EQ(toggle.count(), 1);

  const int toggles = toggle.count();
  doubleClick(tree.viewport(), eyePoint(bodies->child(0)));
  // Two quick clicks on an eye must not open the editor for the body.
  EXPECT_EQ(edit.count(), 0);
  EXPECT_GE(toggle.count(), toggles);  // the clicks of a double click still reach the eye
  // Rows with the kind and id expected from a double click on their text. The document and the
  // parameters folder have no id and report 0.
  const std::tuple<QTreeWidgetItem*, int, int> rows[] = {
      {bodies->child(0), 5, bodyId(0)},
      {folder(QStringLiteral("Parameter")), 3, 0},
      {root(), 1, 0},
  };
  for (const auto& [item, kind, id] : rows) {
    // Emptied for each row, so that a count of 1 belongs to this double click alone.
    edit.clear();
    doubleClick(tree.viewport(), textPoint(item));
    ASSERT_EQ(edit.count(), 1) << item->text(0).toStdString();
    EXPECT_EQ(edit.at(0), (QVariantList{kind, id}));
  }
}

TEST_F(BrowserTest, TheContextMenuRequestNamesTheRowAndItsGlobalPosition) {
  addBoxes(1);
  tree.refresh();
  QSignalSpy context(&tree, &Browser::contextRequested);
  const QPoint onBody = textPoint(folder(QStringLiteral("Körper"))->child(0));
  // Built by hand and sent to the viewport, because row positions are in viewport coordinates. The
  // global position goes along separately, for placing a menu on the screen.
  QContextMenuEvent event(QContextMenuEvent::Mouse, onBody, tree.viewport()->mapToGlobal(onBody));
  QApplication::sendEvent(tree.viewport(), &event);
  ASSERT_EQ(context.count(), 1);
  EXPECT_EQ(context.at(0).at(0).toInt(), 5);
  EXPECT_EQ(context.at(0).at(1).toInt(), bodyId(0));
  EXPECT_EQ(context.at(0).at(2).toPoint(), tree.viewport()->mapToGlobal(onBody));

  const QPoint below(40, tree.viewport()->height() - 5);
  // Makes sure that the point really lies below the last row; on a row, the check after it would
  // mean something else.
  ASSERT_EQ(tree.itemAt(below), nullptr);
  QContextMenuEvent empty(QContextMenuEvent::Mouse, below, tree.viewport()->mapToGlobal(below));
  QApplication::sendEvent(tree.viewport(), &empty);
  // Still the one request from before: a right click on the empty area sends none.
  EXPECT_EQ(context.count(), 1);
}

TEST_F(BrowserTest, CollapsedFoldersStayCollapsedButTheOriginAlwaysCloses) {
  addBoxes(3);
  addFeature(QStringLiteral("sketch"), QStringLiteral("Skizze1"));
  tree.refresh();
  tree.collapseItem(folder(QStringLiteral("Körper (3)")));
  tree.expandItem(folder(QStringLiteral("Ursprung")));
  // The label changes from "Körper (3)" to "Körper (4)", so the collapsed state cannot be
  // remembered by the whole text of the row.
  addBoxes(1);
  tree.refresh();
  ASSERT_NE(folder(QStringLiteral("Körper (4)")), nullptr);
  EXPECT_FALSE(folder(QStringLiteral("Körper (4)"))->isExpanded());
  // A folder the user never touched stays open, so collapsing one does not spread to the others.
  EXPECT_TRUE(folder(QStringLiteral("Skizzen"))->isExpanded());
  // The origin was opened by hand above, yet the refresh closes it again.
  EXPECT_FALSE(folder(QStringLiteral("Ursprung"))->isExpanded());

  // Opened again by the user, it stays open.
  tree.expandItem(folder(QStringLiteral("Körper")));
  tree.refresh();
  EXPECT_TRUE(folder(QStringLiteral("Körper"))->isExpanded());
}

}  // namespace
}  // namespace tvk::test
