// Text as curves in the sketch editor, and the showcase of --sketch-extras:
// the dialog and its settings, the outlines of DejaVu Sans placed as lines and
// splines, and the fixed demonstration geometry in process and as a program run.
#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchEditor.h"
#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineActions.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "sketch/Sketch.h"
#include "tests/app/TarvikProcess.h"
#include "tests/io/DxfFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/SketchPaintFixture.h"

#include <QCheckBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

namespace tvk::test {
namespace {

using app::SketchEditor;
using sketch::Vec2;

// What the text dialog showed.
struct TextDialogSeen {
  bool shown = false;
  QString title;
  QStringList rows;
  QString text;
  QString family;
  double height = 0;
  QString heightSuffix;
  int decimals = 0;
  double minimum = 0, maximum = 0;
  QString bold;
  // Starts as true so that a dialog without a checkbox fails the test that expects it to be
  // unchecked.
  bool boldChecked = true;
  QStringList buttons;
  QString primary;
};

// Fills the dialog's fields (a null value leaves one as it is) and presses the button.
std::shared_ptr<TextDialogSeen> answerTextDialog(const QString& button, std::optional<QString> text = {},
                                                 std::optional<bool> bold = {},
                                                 const QString& screenshot = {}) {
  // The record is shared between the caller and the handler: it still holds its defaults when it
  // is returned and is filled once the dialog opens. The handler captures by value, so the button
  // text and the optional answers outlive this call.
  auto seen = std::make_shared<TextDialogSeen>();
  answerNextDialog([=](QDialog* dialog) {
    seen->shown = true;
    seen->title = dialog->windowTitle();
    if (auto* form = dialog->findChild<QFormLayout*>())
      for (int row = 0; row < form->rowCount(); ++row) {
        auto* item = form->itemAt(row, QFormLayout::LabelRole);
        // A row without a label widget is recorded as an empty string, so the list keeps one entry
        // per form row and the row order can be compared.
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        seen->rows << (label ? label->text() : QString());
      }
    // A line edit directly under the dialog is taken first. Failing that, all nested ones are
    // searched, leaving out those inside the font box and the spin box, because these widgets hold
    // line edits of their own.
    auto* field = dialog->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!field)
      for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (!qobject_cast<QFontComboBox*>(edit->parent()) && !qobject_cast<QAbstractSpinBox*>(edit->parent()))
          field = edit;
    auto* font = dialog->findChild<QFontComboBox*>();
    auto* height = dialog->findChild<QDoubleSpinBox*>();
    auto* box = dialog->findChild<QCheckBox*>();
    if (field) seen->text = field->text();
    if (font) seen->family = font->currentFont().family();
    if (height) {
      seen->height = height->value();
      seen->heightSuffix = height->suffix();
      seen->decimals = height->decimals();
      seen->minimum = height->minimum();
      seen->maximum = height->maximum();
    }
    if (box) {
      seen->bold = box->text();
      seen->boldChecked = box->isChecked();
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      seen->buttons << b->text();
      if (b->isDefault()) seen->primary = b->text();
    }
    // The picture is taken before any answer is filled in, so it shows the dialog with the same
    // values that were just recorded.
    if (!screenshot.isEmpty()) dialog->grab().save(screenshotPath(screenshot));
    if (text && field) field->setText(*text);
    if (bold && box) box->setChecked(*bold);
    // Returns right after the click, so the dialog is not rejected on top of its answer. If no
    // button has exactly this text, the reject below closes the dialog and the test does not hang
    // in it.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == button) {
        b->click();
        return;
      }
    dialog->reject();
  });
  return seen;
}

struct Bounds {
  // The members are initialised in the order declared, each from minX: the minima start at the
  // largest double, the maxima at its negative. The first point therefore sets all four, so (3, 4)
  // gives 3, 3, 4, 4. With no point added, the minima stay above the maxima.
  double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
  void add(Vec2 p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
};

class SketchText : public SketchPaintFixture {
 protected:
  // Places the text at p and returns the ids of the curves it made.
  std::vector<int> place(const QString& t, Vec2 p, double height = 10, bool bold = false) {
    editor->text() = t;
    editor->textHeight() = height;
    editor->textBold() = bold;
    // Ids above this mark count as new. Curves that were in the sketch before, such as a first
    // text at the same place, are thus not returned again.
    const int last = sketch().nextId;
    editor->placeText(p);
    std::vector<int> made;
    for (const sketch::Entity& e : sketch().entities)
      if (e.id > last && e.kind != sketch::Point) made.push_back(e.id);
    return made;
  }
  Bounds bounds(const std::vector<int>& curves) {
    // The box is taken over the points that belong to the curves. For lines this is their exact
    // extent; for splines it covers their points, not the curve between them.
    Bounds b;
    for (const int id : curves)
      for (const int p : sketch().pointIds(id)) b.add(sketch().pointPos(p));
    return b;
  }
  int kindCount(const std::vector<int>& curves, int kind, bool closed = false) {
    // The closed flag matters for splines only, and with its default a spline count takes just the
    // open ones. The ids must belong to the present sketch, because the entity found is used
    // directly.
    return int(std::count_if(curves.begin(), curves.end(), [&](int id) {
      const sketch::Entity* e = sketch().findEntity(id);
      return e->kind == kind && (kind != sketch::Spline || e->closed == closed);
    }));
  }
  void reset() {
    // Curve ids from before a reset no longer name anything, so tests that compare two texts keep
    // their bounds or sizes, not their ids.
    sketch().clear();
    editor->undoStack().clear();
    editor->setTool(SketchEditor::Select);
  }
};

TEST_F(SketchText, DialogShowsItsRowsAndWritesTheSettingsOnPlacing) {
  // The answer has to be set up before insertText opens the dialog. The checks right after that
  // call rely on the dialog having been shown and closed within it.
  auto first =
      answerTextDialog(QStringLiteral("Abbrechen"), {}, {}, QStringLiteral("sketch-text-dialog.png"));
  editor->insertText();
  ASSERT_TRUE(first->shown);
  EXPECT_EQ(first->title, QStringLiteral("Text in die Skizze"));
  EXPECT_EQ(first->rows, (QStringList{QStringLiteral("Text"), QStringLiteral("Schrift"),
                                      QStringLiteral("Höhe der Großbuchstaben"), QString()}));
  EXPECT_EQ(first->text, QStringLiteral("Tarvik"));
  EXPECT_EQ(first->family, QStringLiteral("DejaVu Sans"));
  EXPECT_DOUBLE_EQ(first->height, 10);
  EXPECT_EQ(first->heightSuffix, QStringLiteral(" mm"));
  EXPECT_EQ(first->decimals, 2);
  EXPECT_DOUBLE_EQ(first->minimum, 0.5);
  EXPECT_DOUBLE_EQ(first->maximum, 2000);
  EXPECT_EQ(first->bold, QStringLiteral("Fett"));
  EXPECT_FALSE(first->boldChecked);
  EXPECT_TRUE(first->buttons.contains(QStringLiteral("Abbrechen")));
  EXPECT_EQ(first->primary, QStringLiteral("Platzieren"));
  EXPECT_FALSE(QSettings().contains(QStringLiteral("sketchText/text")));

  // Three blanks count as no text: although the placing button is pressed, nothing is stored, the
  // tool stays Select and a warning appears.
  auto blank = answerTextDialog(QStringLiteral("Platzieren"), QStringLiteral("   "));
  // Replaces whatever toast is showing with a neutral one, so the text and warning checked below
  // can only come from the next call.
  clearToast();
  editor->insertText();
  EXPECT_TRUE(blank->shown);
  EXPECT_FALSE(QSettings().contains(QStringLiteral("sketchText/text")));
  EXPECT_EQ(editor->tool(), SketchEditor::Select);
  EXPECT_EQ(toastText(), QStringLiteral("Kein Text eingegeben – nichts zu platzieren"));
  EXPECT_TRUE(toastWarns());

  auto ab = answerTextDialog(QStringLiteral("Platzieren"), QStringLiteral("AB"), true);
  editor->insertText();
  EXPECT_EQ(editor->tool(), SketchEditor::TextPlace);
  EXPECT_EQ(editor->hintText(), QStringLiteral("Lage des Texts „AB“ klicken (linke untere Ecke)"));
  // The settings are checked before any click in the sketch: accepting the dialog stores them, not
  // the placement itself.
  QSettings settings;
  EXPECT_EQ(settings.value("sketchText/text").toString(), QStringLiteral("AB"));
  EXPECT_EQ(settings.value("sketchText/font").toString(), QStringLiteral("DejaVu Sans"));
  EXPECT_DOUBLE_EQ(settings.value("sketchText/height").toDouble(), 10);
  EXPECT_TRUE(settings.value("sketchText/bold").toBool());

  // The click places it.
  const int line = sketch().addLine(Vec2{-30, -30}, Vec2{-20, -30});
  // The line is added straight to the sketch and so makes no undo step; the single step expected
  // below is the text's. Selecting it shows that placing a text leaves the selection alone.
  editor->selectedEntities() = {line};
  clearToast();
  editor->toolClick({5, 5}, app::SnapResult{});
  EXPECT_EQ(editor->tool(), SketchEditor::Select);
  EXPECT_EQ(editor->undoStack().size(), 1u);
  EXPECT_TRUE(sketch().constraints.empty());
  EXPECT_EQ(editor->selectedEntities(), (std::set<int>{line}));
  int curves = 0;
  // Each comparison adds 0 or 1. Points and the line drawn beforehand are left out, which leaves
  // the number of curves the toast has to name.
  for (const sketch::Entity& e : sketch().entities) curves += e.kind != sketch::Point && e.id != line;
  EXPECT_EQ(toastText(), QStringLiteral("Text eingefügt (%1 Kurven)").arg(curves));
  EXPECT_FALSE(toastWarns());

  // A stored family that is not installed and a height beyond the field's range.
  settings.setValue("sketchText/font", QStringLiteral("Keine Solche Schrift 42"));
  // 5000 lies above the field's maximum of 2000, so the dialog shows 2000 while the stored value
  // must still read 5000 after cancelling.
  settings.setValue("sketchText/height", 5000);
  auto again = answerTextDialog(QStringLiteral("Abbrechen"));
  editor->insertText();
  EXPECT_EQ(again->family, QStringLiteral("DejaVu Sans"));
  EXPECT_DOUBLE_EQ(again->height, 2000);
  EXPECT_TRUE(again->boldChecked);
  EXPECT_EQ(QSettings().value("sketchText/height").toInt(), 5000) << "cancel writes nothing";
}

TEST_F(SketchText, GlyphOutlinesOfDejaVuSans) {
  // H: straight pieces only, from the baseline to the cap height.
  const std::vector<int> h = place(QStringLiteral("H"), {0, 0});
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(kindCount(h, sketch::Line), int(h.size()));
  const Bounds hb = bounds(h);
  EXPECT_NEAR(hb.minY, 0, 0.01);
  EXPECT_NEAR(hb.maxY, 10, 0.01);

  reset();
  const Bounds bold = bounds(place(QStringLiteral("H"), {0, 0}, 10, true));
  EXPECT_NEAR(bold.minY, 0, 0.01);
  EXPECT_NEAR(bold.maxY, 10, 0.01);
  // Bold keeps the same cap height, 0 to 10, and differs in width. Equal widths would mean the
  // flag had no effect on the outline.
  EXPECT_GT(bold.maxX - bold.minX, hb.maxX - hb.minX);

  reset();
  // The text position lies on the baseline, so the descender of the g must reach below y = 0.
  EXPECT_LT(bounds(place(QStringLiteral("g"), {0, 0})).minY, -1);

  // L: lines sharing their corners, one point per line.
  reset();
  const std::vector<int> l = place(QStringLiteral("L"), {0, 0});
  EXPECT_EQ(kindCount(l, sketch::Line), int(l.size()));
  std::set<int> corners;
  for (const int id : l)
    for (const int p : sketch().pointIds(id)) corners.insert(p);
  // A closed outline of n lines has n corners when neighbours share their end points. Six lines
  // give 6 distinct points; with separate end points they would give 12.
  EXPECT_EQ(corners.size(), l.size());

  // O: two contours of curve pieces, each one closed spline.
  reset();
  const std::vector<int> o = place(QStringLiteral("O"), {0, 0});
  EXPECT_EQ(kindCount(o, sketch::Spline, true), 2);
  EXPECT_EQ(o.size(), 2u);
}

TEST_F(SketchText, BlanksShiftAndEachPlacementHasItsOwnPoints) {
  const double plain = bounds(place(QStringLiteral("A"), {0, 0})).minX;
  reset();
  const double shifted = bounds(place(QStringLiteral(" A"), {0, 0})).minX;
  // A blank has no outline but still advances the pen, so the A after it starts more than 1 mm
  // further right.
  EXPECT_GT(shifted, plain + 1);

  reset();
  // Both texts go to the same place without a reset, so their points coincide in position. They
  // must still be separate points, or moving one text would drag the other along.
  const std::vector<int> first = place(QStringLiteral("T"), {0, 0});
  const std::vector<int> second = place(QStringLiteral("T"), {0, 0});
  EXPECT_EQ(first.size(), second.size());
  std::set<int> a, b;
  for (const int id : first)
    for (const int p : sketch().pointIds(id)) a.insert(p);
  for (const int id : second)
    for (const int p : sketch().pointIds(id)) b.insert(p);
  for (const int p : b) EXPECT_FALSE(a.count(p));
  EXPECT_EQ(editor->undoStack().size(), 2u);
}

TEST_F(SketchText, TextWithoutOutlinesWarnsAndLeavesNoStep) {
  // A zero-width space has no outline. It is set on the editor directly, without going through the
  // dialog.
  editor->text() = QString(QChar(0x200B));
  editor->setTool(SketchEditor::TextPlace);
  // Counts all entities, curves included, so a placement that failed halfway would show up below.
  const int points = int(sketch().entities.size());
  clearToast();
  editor->toolClick({0, 0}, app::SnapResult{});
  EXPECT_EQ(toastText(), QStringLiteral("Die Schrift liefert für diesen Text keine Umrisse"));
  EXPECT_TRUE(toastWarns());
  EXPECT_TRUE(editor->undoStack().empty());
  EXPECT_EQ(int(sketch().entities.size()), points);
  // Unlike a successful placement, which returns to Select, the failed one keeps the tool active.
  EXPECT_EQ(editor->tool(), SketchEditor::TextPlace);
}

TEST_F(SketchText, ScreenshotOfAPlacedTextAndThePreview) {
  place(QStringLiteral("Tarvik"), {-40, -5}, 10);
  editor->text() = QStringLiteral("Gravur");
  editor->setTool(SketchEditor::TextPlace);
  editor->cursor() = {-10, -25};
  // The cursor in sketch coordinates and the mouse in pixels are separate values and are set to
  // the same spot here, since no mouse event does it.
  editor->mouse() = pixel(editor->cursor());
  const QImage overlay = paint();
  editor->repaint();
  ASSERT_TRUE(app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sketch-text.png"))));
  // The preview's outline is drawn in the accent colour around the pointer.
  EXPECT_GT(count(overlay, QRect(pixel({-10, -13}), pixel({30, -26})).normalized(), theme().accent, 100, 60),
            20);
}

// --- The showcase ---

int countType(const sketch::Sketch& s, int type) {
  return int(std::count_if(s.constraints.begin(), s.constraints.end(),
                           [type](const sketch::Constraint& c) { return c.type == type; }));
}

TEST_F(SketchText, DemoExtrasWithoutFiles) {
  editor->demoExtras({}, {});
  const sketch::Sketch& s = sketch();
  bool ellipse = false, axis = false;
  int closedSplines = 0, openSplines = 0, circles = 0;
  for (const sketch::Entity& e : s.entities) {
    if (e.kind == sketch::Ellipse) {
      ellipse = true;
      const Vec2 c = s.anchorPoint(e.id);
      EXPECT_NEAR(c.x, -45, 1e-6);
      EXPECT_NEAR(c.y, 20, 1e-6);
    }
    if (e.kind == sketch::Line && e.construction) {
      axis = true;
      EXPECT_NEAR(s.pointPos(e.point0).x, 50, 1e-6);
      EXPECT_NEAR(s.pointPos(e.point1).x, 50, 1e-6);
    }
    // The condition picks one of the two counters, and the increment applies to the one picked.
    if (e.kind == sketch::Spline) (e.closed ? closedSplines : openSplines)++;
    if (e.kind == sketch::Circle) {
      ++circles;
      EXPECT_NEAR(s.radius(e.id), 3, 1e-9);
      EXPECT_NEAR(s.anchorPoint(e.id).y, -20, 1e-9);
      // Neither the first nor the second operand of a constraint may be one of these circles.
      for (const sketch::Constraint& c : s.constraints) EXPECT_TRUE(c.a != e.id && c.b != e.id);
    }
  }
  EXPECT_TRUE(ellipse);
  EXPECT_TRUE(axis);
  EXPECT_EQ(circles, 3);
  EXPECT_EQ(countType(s, sketch::Symmetric), 4);
  EXPECT_GE(openSplines, 2);
  // The closed spline, the offset contour beside it, the closed contours of "TVK" has none.
  EXPECT_GE(closedSplines, 1);
  EXPECT_EQ(editor->tool(), SketchEditor::Select);
  EXPECT_TRUE(editor->selectedEntities().empty());
  EXPECT_EQ(editor->undoStack().size(), 2u);
  EXPECT_TRUE(toastText().startsWith(QStringLiteral("Text eingefügt (")));
  // The showcase places its text without the dialog, so the user's stored text settings stay
  // untouched.
  EXPECT_FALSE(QSettings().contains(QStringLiteral("sketchText/text")));
  // Curves of "TVK" with cap height 12 from y = −35.
  Bounds text;
  // Picks the straight pieces of the text by height: with its baseline at −35 and cap height 12 it
  // ends at −23, well below the limit of −15. The looser tolerance on the left edge leaves room
  // for the gap before the first letter.
  for (const sketch::Entity& e : s.entities)
    if (e.kind == sketch::Line && !e.construction && s.pointPos(e.point0).y < -15)
      for (const int p : s.pointIds(e.id)) text.add(s.pointPos(p));
  EXPECT_NEAR(text.minY, -35, 0.02);
  EXPECT_NEAR(text.maxY, -23, 0.02);
  EXPECT_NEAR(text.minX, -20, 1.5);
}

// A small DXF and a photo-like PNG for the showcase.
struct ExtrasFiles {
  ExtrasFiles() {
    QFile dxf(dir.filePath(QStringLiteral("d.dxf")));
    dxf.open(QIODevice::WriteOnly);
    // Pairs of group code and value: 10/20 are the start point or centre, 11/21 the end point, 40
    // the radius. The result is one line along y = −50 and one circle, the two elements the toast
    // reports.
    dxf.write(dxfFile({{0, "LINE"},
                       {8, "0"},
                       {10, "-80"},
                       {20, "-50"},
                       {11, "80"},
                       {21, "-50"},
                       {0, "CIRCLE"},
                       {8, "0"},
                       {10, "70"},
                       {20, "-40"},
                       {40, "6"}}));
    QImage photo(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(90 + x / 4, 110 + y / 4, 140));
    photo.save(dir.filePath(QStringLiteral("b.png")));
    // Text under a PNG name: the file exists but cannot be read as an image, which is a different
    // case from a missing file.
    QFile text(dir.filePath(QStringLiteral("t.png")));
    text.open(QIODevice::WriteOnly);
    text.write("kein Bild\n");
  }
  QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
  // Created before the constructor's body runs, which already writes into it. The folder is
  // deleted with this object, so the object must outlive each use of its paths.
  QTemporaryDir dir;
};

std::unique_ptr<QCommandLineParser> parsed(const QStringList& args) {
  // Held by pointer because the parser can be neither copied nor moved. The parse below takes the
  // first argument as the program name and skips it.
  auto parser = std::make_unique<QCommandLineParser>();
  app::setupCommandLine(*parser);
  EXPECT_TRUE(parser->parse(QStringList{QStringLiteral("tarvik")} + args));
  return parser;
}

TEST(SketchExtrasOption, RunsTheShowcaseInANewSketch) {
  const ExtrasFiles files;
  struct Case {
    QString value;
    bool image;
    int dxfLines;  // non-construction lines at y = −50
    // Two steps come from the showcase itself and a third from an inserted DXF. A reference image
    // adds none, and neither does a file that is missing or unreadable.
    size_t steps;
    QString lastToast;
  };
  const QString dxfToast = QStringLiteral("DXF eingefügt: 2 Elemente");
  const Case cases[] = {
      {files.path("d.dxf") + ":" + files.path("b.png"), true, 1, 3, dxfToast},
      {":" + files.path("b.png"), true, 0, 2, {}},
      {files.path("d.dxf"), false, 1, 3, dxfToast},
      {":", false, 0, 2, {}},
      {files.path("fehlt.dxf") + ":" + files.path("fehlt.png"), false, 0, 2, {}},
      {":" + files.path("t.png"), false, 0, 2, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value.toStdString());
    // Each case gets a window of its own, so the undo steps, toast and image of one do not carry
    // over to the next.
    auto window = shownWindow();
    runCommandLineActions(*parsed({QStringLiteral("--sketch-extras"), k.value}), window.get());
    ASSERT_NE(window->context().sketchEditor(), nullptr);
    SketchEditor& editor = *window->context().sketchEditor();
    const QJsonObject block = editor.imageBlock();
    EXPECT_EQ(!block.isEmpty(), k.image);
    if (k.image) {
      // The 320 × 200 photo at 160 mm width would be 100 mm high in its own proportions, so a
      // corner at (−80, −50) centres it on the origin.
      EXPECT_DOUBLE_EQ(block.value("w").toDouble(), 160);
      EXPECT_DOUBLE_EQ(block.value("x").toDouble(), -80);
      EXPECT_DOUBLE_EQ(block.value("y").toDouble(), -50);
    }
    int lines = 0;
    // Adding 50 turns the test for y = −50 into one against zero. Both ends must pass, which
    // singles out the line from the DXF; the cases without one expect none.
    for (const sketch::Entity& e : editor.sketch()->entities)
      if (e.kind == sketch::Line && !e.construction &&
          std::abs(editor.sketch()->pointPos(e.point0).y + 50) < 1e-9 &&
          std::abs(editor.sketch()->pointPos(e.point1).y + 50) < 1e-9)
        ++lines;
    EXPECT_EQ(lines, k.dxfLines);
    EXPECT_EQ(editor.undoStack().size(), k.steps);
    const QString last = toastText(*window);
    // The DXF toast replaces the text's, so the DXF is inserted after the text. Without a DXF the
    // text's toast is still the last one.
    if (!k.lastToast.isEmpty())
      EXPECT_EQ(last, k.lastToast);
    else
      EXPECT_TRUE(last.startsWith(QStringLiteral("Text eingefügt ("))) << last.toStdString();
    EXPECT_EQ(editor.tool(), SketchEditor::Select);
  }
}

TEST(SketchExtrasOption, ProgramWritesTheScreenshot) {
  const ExtrasFiles files;
  QTemporaryDir home;
  const QString shot = screenshotPath(QStringLiteral("sketch-extras.png"));
  // A picture left by an earlier run would pass the checks below even if the program wrote
  // nothing.
  QFile::remove(shot);
  const TarvikRun run = runWithWindow(
      home.path(), {QStringLiteral("--sketch-extras"), files.path("d.dxf") + ":" + files.path("b.png"),
                    QStringLiteral("--screenshot"), shot});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1600, 980));
}

}  // namespace
}  // namespace tvk::test
