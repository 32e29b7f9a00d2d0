// Outside drawings in the sketch editor: a DXF file's entities, and the
// reference image with its insertion, calibration, moving, opacity, removal,
// painting and its life in the document. Fixtures are made here: DXF text
// pair by pair, pictures by Qt's writers, and the EXIF block by its bytes.
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "sketch/SketchJson.h"
#include "tests/io/DxfFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/SketchPaintFixture.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPolygon>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <zlib.h>

#include <functional>
#include <memory>
#include <optional>

namespace tvk::test {
namespace {

using sketch::Vec2;

// What a one-line prompt showed, filled in when it was answered.
struct PromptSeen {
  // Stays false until a dialog has really been answered, so a test can tell a missing prompt from
  // one with empty texts.
  bool shown = false;
  QString title;
  QString label;
  QString preset;
};

// Answers the next prompt with the text, or cancels it without one; the
// dialog's picture goes to build/screens when a name is given.
std::shared_ptr<PromptSeen> answerPrompt(std::optional<QString> answer, const QString& screenshot = {}) {
  // The record is shared between the caller and the handler, because the dialog opens only later,
  // inside the editor call under test, after this function has returned.
  auto seen = std::make_shared<PromptSeen>();
  answerNextDialog([seen, answer, screenshot](QDialog* dialog) {
    seen->shown = true;
    seen->title = dialog->windowTitle();
    auto* field = dialog->findChild<QLineEdit*>();
    // The preset has to be read before the answer replaces the field's text further down.
    if (field) seen->preset = field->text();
    // Of all labels in the dialog, the one whose buddy is the input field holds the question. A
    // dialog without a field leaves label and preset empty.
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->buddy() == field && field) seen->label = label->text();
    // Grabbed before the answer is typed, so the picture shows the prompt with its preset.
    if (!screenshot.isEmpty()) dialog->grab().save(screenshotPath(screenshot));
    if (!answer) {
      dialog->reject();
      return;
    }
    if (field) field->setText(*answer);
    dialog->accept();
  });
  return seen;
}

// Every file dialog answered with one path (empty: cancelled), the requests kept.
class FileDialogAnswer {
 public:
  // The handler captures this object to record the requests, so the object must stay alive and in
  // place while the override is set.
  explicit FileDialogAnswer(const QString& path) {
    app::platform::setFileDialogOverride([this, path](const app::platform::FileDialogRequest& request) {
      requests.push_back(request);
      return path.isEmpty() ? QStringList() : QStringList{path};
    });
  }
  // Clears the override instead of restoring an earlier one. Two of these must therefore not be
  // nested: the inner one's end would also take away the outer one's answer.
  ~FileDialogAnswer() { app::platform::setFileDialogOverride({}); }
  std::vector<app::platform::FileDialogRequest> requests;
};

QImage picture(int w, int h, QImage::Format format, const QColor& fill) {
  QImage image(w, h, format);
  image.fill(fill);
  return image;
}

// The quality −1 leaves the choice to Qt's writer for the format. The result is false when the
// picture could not be written, which the callers assert on.
bool save(const QImage& image, const QString& path, const char* format, int quality = -1) {
  QImageWriter writer(path, format);
  writer.setQuality(quality);
  return writer.write(image);
}

// Turns the block's "data" text back into a picture: Base64 to bytes, bytes to an image. The
// reader gets no format hint, so the format it reports comes from the content itself. Broken data
// gives a null image.
QImage decodedData(const QJsonObject& block, QByteArray* format = nullptr) {
  QByteArray bytes = QByteArray::fromBase64(block.value(QStringLiteral("data")).toString().toLatin1());
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Asked before read(), while the buffer still stands at the start of the data.
  if (format) *format = reader.format();
  return reader.read();
}

// A JPEG whose EXIF block, placed right after the start marker, carries the
// orientation tag (0x0112) with the given value, written by the TIFF layout
// of the EXIF standard (big-endian, one IFD entry).
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
  // The explicit length matters: the literal contains zero bytes, and without the 8 the array
  // would end at the first of them. The last four bytes say that the entry table starts at offset
  // 8, directly after this header.
  QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
  const auto be16 = [&tiff](quint16 v) {
    tiff.append(char(v >> 8));
    tiff.append(char(v & 0xff));
  };
  const auto be32 = [&be16](quint32 v) {
    be16(quint16(v >> 16));
    be16(quint16(v & 0xffff));
  };
  be16(1);       // one entry
  be16(0x0112);  // orientation
  be16(3);       // SHORT
  be32(1);       // one value
  // A SHORT fills only the first half of the four-byte value field in big-endian order, so the two
  // padding bytes follow it.
  be16(orientation);
  be16(0);
  be32(0);  // no next IFD
  QByteArray app1 = QByteArray("Exif\x00\x00", 6) + tiff;
  QByteArray segment("\xff\xe1", 2);
  // The segment length counts its own two bytes but not the marker. Here the TIFF part has 8 + 2 +
  // 12 + 4 = 26 bytes, with the "Exif" prefix 32, so the length written is 34.
  const quint16 length = quint16(app1.size() + 2);
  segment.append(char(length >> 8));
  segment.append(char(length & 0xff));
  segment += app1;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

// PNG chunks carry the CRC-32 that zlib computes.
quint32 chunkCrc(const QByteArray& bytes) {
  // The caller passes the chunk type followed by its data. The length field in front of a chunk is
  // not part of the sum.
  return quint32(crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

class SketchImport : public SketchPaintFixture {
 protected:
  void SetUp() override {
    SketchPaintFixture::SetUp();
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its directory.
    ASSERT_TRUE(dir.isValid());
  }
  QString file(const QString& name) const { return dir.filePath(name); }
  // Returns the full path. The file is closed and flushed when f goes out of scope, so the editor
  // finds the complete content when it opens the path.
  QString writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  QJsonObject block() const { return editor->imageBlock(); }
  // A missing key or a value that is no number reads as 0, so an expected 0 would not prove that
  // the key is there.
  double number(const char* key) const { return block().value(QLatin1String(key)).toDouble(); }
  // Inserts the picture file with the width typed into the prompt.
  std::shared_ptr<PromptSeen> insert(const QString& path, const QString& width, const QString& shot = {}) {
    // The answer has to be armed first, because insertImage opens the prompt within the call. The
    // width 0 passed to it is what makes it ask; a positive width, as other tests pass, is used
    // directly.
    auto seen = answerPrompt(width, shot);
    editor->insertImage(path, 0);
    return seen;
  }

  QTemporaryDir dir;
};

// --- DXF ---

// A millimetre drawing: seven lines, one dashed; a circle; an arc; two texts;
// three lines on a frozen layer.
QByteArray mixedDxf() {
  // Layer "EIS" carries the flag 1 in group 70, which marks it as frozen. The last three lines of
  // the drawing lie on it.
  DxfPairs p{{0, "SECTION"}, {2, "HEADER"},  {9, "$INSUNITS"}, {70, "4"},         {0, "ENDSEC"},
             {0, "SECTION"}, {2, "TABLES"},  {0, "TABLE"},     {2, "LAYER"},      {0, "LAYER"},
             {2, "EIS"},     {70, "1"},      {62, "7"},        {6, "CONTINUOUS"}, {0, "ENDTAB"},
             {0, "ENDSEC"},  {0, "SECTION"}, {2, "ENTITIES"}};
  const auto line = [&p](double x1, double y1, double x2, double y2, const char* layer, const char* type) {
    p.insert(p.end(), {{0, "LINE"}, {8, layer}});
    // Without a line type the pair is left out altogether, so the entity does not override the
    // type of its layer.
    if (type) p.push_back({6, type});
    p.insert(p.end(), {{10, QByteArray::number(x1)},
                       {20, QByteArray::number(y1)},
                       {11, QByteArray::number(x2)},
                       {21, QByteArray::number(y2)}});
  };
  for (int i = 0; i < 6; ++i) line(100 + 10 * i, 200, 105 + 10 * i, 230, "0", nullptr);
  // The only imported line that starts at y = 250, by which the test recognises the construction
  // line.
  line(100, 250, 160, 250, "0", "DASHED");
  // The circle reaches up to y = 300 + 12 = 312 and the arc below to x = 170 + 8 = 178. Together
  // with the first line's start at (100, 200) these give the corners checked for the fitted view.
  p.insert(p.end(), {{0, "CIRCLE"}, {8, "0"}, {10, "130"}, {20, "300"}, {40, "12"}});
  p.insert(p.end(), {{0, "ARC"}, {8, "0"}, {10, "170"}, {20, "300"}, {40, "8"}, {50, "0"}, {51, "90"}});
  for (const char* t : {"A", "B"})
    p.insert(p.end(), {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "5"}, {1, t}});
  for (int i = 0; i < 3; ++i) line(0, 10 * i, 50, 10 * i, "EIS", nullptr);
  p.insert(p.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return dxfPairsText(p);
}

TEST_F(SketchImport, DxfEntitiesKeepTheirCoordinatesWithOneUndoStep) {
  const QString path = writeFile(QStringLiteral("plan.dxf"), mixedDxf());
  // A line already in the sketch and a selected entity show later that the import adds to the
  // sketch and leaves the selection alone.
  sketch().addLine(Vec2{0, 0}, Vec2{1, 0});
  const int existing = int(sketch().entities.size());
  editor->selectedEntities() = {sketch().entities.front().id};
  const QJsonObject before = sketch::sketchToJson(sketch());

  {
    // Kept in its own block so that its destructor runs before the next answer is installed. A
    // cancelled file dialog must change neither the sketch nor the undo stack.
    FileDialogAnswer cancel({});
    editor->importDxf({});
    ASSERT_EQ(cancel.requests.size(), 1u);
    EXPECT_EQ(cancel.requests[0].caption, QStringLiteral("DXF in die Skizze einfügen"));
    EXPECT_EQ(cancel.requests[0].dir, QDir::homePath());
    EXPECT_EQ(cancel.requests[0].filter, QStringLiteral("DXF (*.dxf *.DXF)"));
    EXPECT_EQ(sketch::sketchToJson(sketch()), before);
    EXPECT_TRUE(editor->undoStack().empty());
  }

  clearToast();
  FileDialogAnswer chosen(path);
  editor->importDxf({});
  // The 9 elements are seven lines, the circle and the arc. The dashed line is one of these and is
  // counted again as construction; the two texts are skipped, and the three lines on the frozen
  // layer are reported separately.
  EXPECT_EQ(toastText(), QStringLiteral("DXF eingefügt: 9 Elemente, 1 als Konstruktionslinien "
                                        "(Strich-/Mittellinien), 2 übersprungen (Texte, Bemaßungen …), "
                                        "3 auf ausgeblendeten Layern nicht übernommen"));
  EXPECT_FALSE(toastWarns());
  EXPECT_EQ(app::platform::lastDir(), QFileInfo(path).absolutePath());
  EXPECT_EQ(editor->undoStack().size(), 1u);
  EXPECT_EQ(editor->selectedEntities().size(), 1u);
  // The view fits the drawing, which lies far from the origin.
  EXPECT_TRUE(cameraAnimationEnded(*window->context().viewer()));
  // The lower-left and upper-right corners of the imported geometry must both fall inside the
  // viewer. Without a new camera fit, a drawing this far out could lie off screen.
  for (const Vec2 corner : {Vec2{100, 200}, Vec2{178, 312}})
    EXPECT_TRUE(window->context().viewer()->rect().contains(pixel(corner))) << corner.x << ", " << corner.y;

  int lines = 0, construction = 0, circles = 0, arcs = 0;
  for (const sketch::Entity& e : sketch().entities) {
    // Points are entities of their own, so they are left out of the count by kind.
    if (e.kind == sketch::Point) continue;
    if (e.kind == sketch::Line) ++lines;
    if (e.kind == sketch::Circle) {
      ++circles;
      EXPECT_NEAR(sketch().anchorPoint(e.id).x, 130, 1e-9);
      EXPECT_NEAR(sketch().anchorPoint(e.id).y, 300, 1e-9);
      EXPECT_NEAR(sketch().radius(e.id), 12, 1e-9);
    }
    if (e.kind == sketch::Arc) ++arcs;
    if (e.construction) {
      ++construction;
      EXPECT_NEAR(sketch().pointPos(sketch().startPoint(e.id)).y, 250, 1e-9);
    }
  }
  // One line was there before and seven were imported. The three frozen ones would make it eleven.
  EXPECT_EQ(lines, 1 + 7);
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(construction, 1);

  // A single undo must take back the whole import. Comparing the JSON covers the complete
  // serialised sketch, not just the number of entities.
  editor->undo();
  EXPECT_EQ(sketch::sketchToJson(sketch()), before);
  EXPECT_EQ(int(sketch().entities.size()), existing);
}

TEST_F(SketchImport, UnreadableDxfWarnsAndChangesNothing) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString message;
  };
  // A line whose start is no number: the message names the line of the file.
  const QByteArray word = dxfFile(
      {{0, "LINE"}, {8, "0"}, {10, "abc"}, {20, "0"}, {11, "10"}, {21, "0"}, {0, "CIRCLE"}, {40, "2"}});
  const int wordLine = int(word.left(word.indexOf("abc")).count('\n')) + 1;
  // Each file fails for a different reason: the binary signature, no data at all, only unsupported
  // entities, and a coordinate that cannot be parsed. The binary signature is given its length of
  // 22 so that its closing zero byte is kept.
  const Case cases[] = {
      {"binary.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\x00", 22) + QByteArray(40, '\0'),
       QStringLiteral("DXF: Binäres DXF wird nicht unterstützt – bitte als ASCII-DXF speichern")},
      {"empty.dxf", QByteArray(), QStringLiteral("DXF: Keine DXF-Daten gefunden")},
      {"texts.dxf", dxfFile({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "5"}, {1, "Nur Text"}}),
       QStringLiteral("DXF: Keine unterstützten 2D-Elemente (1 übersprungen)")},
      {"wort.dxf", word, QStringLiteral("DXF: Zeile %1: „abc“ ist keine Zahl (LINE)").arg(wordLine)},
  };
  sketch().addLine(Vec2{0, 0}, Vec2{1, 0});
  const QJsonObject before = sketch::sketchToJson(sketch());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearToast();
    editor->importDxf(writeFile(QString::fromLatin1(k.name), k.bytes));
    EXPECT_EQ(toastText(), k.message);
    EXPECT_TRUE(toastWarns());
    // Checked after each file, so a failed import cannot leave entities behind that the next case
    // would hide.
    EXPECT_EQ(sketch::sketchToJson(sketch()), before);
    EXPECT_TRUE(editor->undoStack().empty());
  }
}

// --- Inserting ---

TEST_F(SketchImport, InsertAskFileAndWidthAndStoresAJpegCentredOnTheOrigin) {
  const QString png = file(QStringLiteral("bild.png"));
  // Half transparent on purpose: the stored picture must come out without an alpha channel.
  ASSERT_TRUE(save(picture(1200, 800, QImage::Format_ARGB32, QColor(20, 120, 220, 128)), png, "png"));

  {
    FileDialogAnswer cancel({});
    // An empty path makes the editor ask for the file, and the width 0 makes it ask for the width.
    // Cancelling either one must leave the sketch without a block.
    editor->insertImage({}, 0);
    ASSERT_EQ(cancel.requests.size(), 1u);
    EXPECT_EQ(cancel.requests[0].caption, QStringLiteral("Bild zum Nachzeichnen"));
    EXPECT_EQ(cancel.requests[0].filter,
              QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff)"));
    EXPECT_TRUE(block().isEmpty());
  }
  {
    // The width prompt cancelled.
    FileDialogAnswer chosen(png);
    auto seen = answerPrompt(std::nullopt);
    editor->insertImage({}, 0);
    EXPECT_TRUE(seen->shown);
    EXPECT_TRUE(block().isEmpty());
  }

  clearToast();
  FileDialogAnswer chosen(png);
  auto seen = answerPrompt(QStringLiteral("90"), QStringLiteral("sketch-image-width.png"));
  editor->insertImage({}, 0);
  EXPECT_EQ(seen->title, QStringLiteral("Bild nachzeichnen"));
  EXPECT_EQ(seen->label,
            QStringLiteral("Breite des Bildes in mm (später mit „Kalibrieren“ genau einstellen)"));
  EXPECT_EQ(seen->preset, QStringLiteral("100"));
  EXPECT_EQ(app::platform::lastDir(), dir.path());
  // The width is the one typed in, the height follows from the pixels: 90 × 800 / 1200 = 60.
  // Centring on the origin puts the lower-left corner at (−90 / 2, −60 / 2) = (−45, −30).
  EXPECT_DOUBLE_EQ(number("w"), 90);
  EXPECT_DOUBLE_EQ(number("h"), 60);
  EXPECT_DOUBLE_EQ(number("x"), -45);
  EXPECT_DOUBLE_EQ(number("y"), -30);
  EXPECT_DOUBLE_EQ(number("opacity"), 0.55);
  QByteArray format;
  const QImage stored = decodedData(block(), &format);
  // The source was a PNG, so this shows that the picture is encoded anew and not stored as the
  // file's own bytes.
  EXPECT_EQ(format, QByteArray("jpeg"));
  EXPECT_EQ(stored.size(), QSize(1200, 800));
  EXPECT_FALSE(stored.hasAlphaChannel());
  EXPECT_EQ(toastText(),
            QStringLiteral("Bild eingefügt – mit „Kalibrieren“ eine bekannte Strecke auf die wahre "
                           "Länge bringen"));
  EXPECT_FALSE(toastWarns());
  // No step of the editor's own history, and its undo leaves the picture.
  EXPECT_TRUE(editor->undoStack().empty());
  sketch().addLine(Vec2{0, 0}, Vec2{5, 5});
  editor->pushUndo();
  editor->undo();
  EXPECT_DOUBLE_EQ(number("w"), 90);
}

TEST_F(SketchImport, WidthAnswersAndLargePictures) {
  const QString jpg = file(QStringLiteral("foto.jpg"));
  // The longer side is brought down to 2048 pixels and the shorter one follows: 2500 × 2048 / 5000
  // = 1024. The width in millimetres does not depend on this reduction.
  ASSERT_TRUE(save(picture(5000, 2500, QImage::Format_RGB32, Qt::darkGreen), jpg, "jpeg", 80));
  insert(jpg, QStringLiteral("120"));
  EXPECT_EQ(decodedData(block()).size(), QSize(2048, 1024));
  EXPECT_DOUBLE_EQ(number("h"), number("w") / 2);

  model::Document& document = window->context().document()->document();
  model::Parameter breite;
  breite.name = QStringLiteral("Breite");
  breite.expr = QStringLiteral("80");
  document.parameters.push_back(breite);
  // Evaluates the new parameter, so that the width prompt can use its name in an expression.
  document.updateParameters();
  const QString small = file(QStringLiteral("klein.png"));
  ASSERT_TRUE(save(picture(40, 20, QImage::Format_RGB32, Qt::red), small, "png"));
  struct Case {
    const char* answer;
    double width;
  };
  // The prompt takes expressions: "Breite/2" is 80 / 2 = 40. Text that cannot be evaluated, zero,
  // a negative number and a number too large for a double all end at the width 100, the same value
  // the prompt offers as its preset.
  for (const Case& k :
       {Case{"Breite/2", 40}, Case{"abc", 100}, Case{"0", 100}, Case{"-5", 100}, Case{"1e999", 100}}) {
    SCOPED_TRACE(k.answer);
    insert(small, QString::fromLatin1(k.answer));
    EXPECT_DOUBLE_EQ(number("w"), k.width);
    EXPECT_DOUBLE_EQ(number("h"), k.width / 2);
  }
  // A second picture replaced the first.
  EXPECT_EQ(decodedData(block()).size(), QSize(40, 20));
}

TEST_F(SketchImport, WebpTiffAndTheExifOrientationAreRead) {
  for (const char* format : {"webp", "tiff", "bmp"}) {
    SCOPED_TRACE(format);
    const QString path = file(QStringLiteral("bild.") + QLatin1String(format));
    ASSERT_TRUE(save(picture(30, 10, QImage::Format_RGB32, Qt::blue), path, format));
    // With a positive width no prompt opens, so none is answered here. The height is 60 × 10 / 30
    // = 20.
    editor->insertImage(path, 60);
    EXPECT_EQ(decodedData(block()).size(), QSize(30, 10));
    EXPECT_DOUBLE_EQ(number("h"), 20);
  }

  // 800 × 600 with a red top row, tagged "turned 90° clockwise for display".
  QImage landscape = picture(800, 600, QImage::Format_RGB32, Qt::white);
  for (int x = 0; x < 800; ++x)
    for (int y = 0; y < 40; ++y) landscape.setPixelColor(x, y, Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(landscape.save(&buffer, "jpeg", 95));
  // The value 6 stands for the quarter turn clockwise. The pixels in the file stay 800 × 600; only
  // the tag asks for the turn.
  const QString tagged = writeFile(QStringLiteral("gedreht.jpg"), withExifOrientation(jpeg, 6));
  editor->insertImage(tagged, 60);
  const QImage stored = decodedData(block());
  // The turn has to be applied to the stored pixels, which swaps the sides. The height follows
  // from the turned size: 60 × 800 / 600 = 80. From the untagged size it would be 45.
  ASSERT_EQ(stored.size(), QSize(600, 800));
  EXPECT_DOUBLE_EQ(number("h"), 80);
  // Turned clockwise, the red top row becomes the right-hand column.
  EXPECT_GT(stored.pixelColor(590, 400).red(), 200);
  EXPECT_LT(stored.pixelColor(590, 400).green(), 80);
  EXPECT_GT(stored.pixelColor(10, 400).green(), 200);
}

TEST_F(SketchImport, UnreadablePicturesWarnAtOnce) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture(64, 64, QImage::Format_RGB32, Qt::gray).save(&buffer, "jpeg");
  // A PNG signature and a header chunk declaring 100 000 × 100 000 pixels of RGBA.
  QByteArray huge("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR", 4);
  const auto be32 = [](QByteArray& to, quint32 v) {
    // PNG stores its numbers with the highest byte first, whatever the byte order of the machine.
    for (int shift : {24, 16, 8, 0}) to.append(char((v >> shift) & 0xff));
  };
  be32(ihdr, 100000);
  be32(ihdr, 100000);
  ihdr.append(QByteArray("\x08\x06\x00\x00\x00", 5));
  // The length counts only the chunk's data: twice 4 bytes for the size and 5 for the remaining
  // header fields. The type "IHDR" is not included, although the checksum covers it.
  be32(huge, 13);
  huge += ihdr;
  be32(huge, chunkCrc(ihdr));
  // A valid image data chunk and the end, so that the header is read in full.
  const auto chunk = [&huge, &be32](const QByteArray& type, const QByteArray& data) {
    be32(huge, quint32(data.size()));
    huge += type + data;
    be32(huge, chunkCrc(type + data));
  };
  // qCompress puts a four-byte length in front of the zlib stream. PNG expects the bare stream, so
  // these bytes are cut off.
  chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4));
  chunk("IEND", {});
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"leer.jpg", QByteArray()},
      {"abgeschnitten.jpg", jpeg.left(40)},
      {"text.png", QByteArray("Das ist kein Bild, nur Text.\n")},
      {"riesig.png", huge},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clearToast();
    // No prompt is expected. This one would answer it if it came, and its record shows below that
    // the file was refused before any width was asked for.
    ModalAnswer width(QStringLiteral("OK"), QStringLiteral("50"));
    QElapsedTimer clock;
    clock.start();
    editor->insertImage(writeFile(QString::fromLatin1(k.name), k.bytes), 0);
    // Refusing the declared size must not cost the time of decoding or allocating it, so each case
    // has to end within the hang guard's limit.
    EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
    // A picture beyond the decoder's bound says why, with its size.
    EXPECT_EQ(toastText(), k.bytes == huge
                               ? QStringLiteral("Bild zu groß: 100.000 × 100.000 Pixel, höchstens "
                                                "134.217.728 Pixel")
                               : QStringLiteral("Bild nicht lesbar"));
    EXPECT_TRUE(toastWarns());
    EXPECT_FALSE(width.seen().shown);
    EXPECT_TRUE(block().isEmpty());
  }
}

// --- Calibrating, moving, opacity, removing ---

TEST_F(SketchImport, CalibrationScalesAboutTheFirstClick) {
  const QString png = file(QStringLiteral("bild.png"));
  ASSERT_TRUE(save(picture(200, 100, QImage::Format_RGB32, Qt::gray), png, "png"));
  editor->insertImage(png, 100);  // x −50, y −25, 100 × 50
  // Chosen after the insertion, because the tool is refused while the sketch has no picture.
  editor->setTool(app::SketchEditor::ImageCalibrate);
  clearToast();

  // Refused answers keep the block and the tool, with no clicks left; a
  // length that cannot be taken says why.
  const struct {
    std::optional<QString> answer;
    // The dash is what the toast reads after clearToast, so it stands for no new message:
    // cancelling is silent, while a length that cannot be used is explained.
    QString toast;
  } refused[] = {{std::nullopt, QStringLiteral("–")},
                 {QStringLiteral("0"), QStringLiteral("Kalibrieren: Die Länge muss größer als 0 sein")},
                 {QStringLiteral("x"), QStringLiteral("Kalibrieren: Unbekannter Name „x“")}};
  for (const auto& k : refused) {
    clearToast();
    editor->imageToolClick({-40, -10});
    // Armed between the clicks, since the second click is the one that opens the prompt.
    auto seen = answerPrompt(k.answer);
    editor->imageToolClick({-15, -10});
    EXPECT_TRUE(seen->shown);
    EXPECT_DOUBLE_EQ(number("w"), 100);
    EXPECT_EQ(editor->tool(), app::SketchEditor::ImageCalibrate);
    // The pair of clicks is used up even when the answer is refused. Otherwise the first click of
    // the next round would count as the end of this one.
    EXPECT_TRUE(editor->clickPoints().empty());
    EXPECT_EQ(toastText(), k.toast);
  }
  // The measured length in the program's number format.
  {
    clearToast();
    editor->imageToolClick({-40, -10});
    auto seen = answerPrompt(std::nullopt);
    // From −40 to −15.5 the distance is 24.5 mm, shown with a decimal comma in both the label and
    // the preset.
    editor->imageToolClick({-15.5, -10});
    EXPECT_EQ(seen->label, QStringLiteral("Wahre Länge der Strecke (gemessen 24,5 mm)"));
    EXPECT_EQ(seen->preset, QStringLiteral("24,5"));
  }
  clearToast();
  // Both clicks on one point: no prompt.
  {
    // A distance of zero gives no scale factor. The pair must also be dropped, because the next
    // two clicks are expected to measure 25 mm from a fresh start.
    ModalAnswer length(QStringLiteral("OK"), QStringLiteral("50"));
    editor->imageToolClick({3, 3});
    editor->imageToolClick({3, 3});
    EXPECT_FALSE(length.seen().shown);
    EXPECT_DOUBLE_EQ(number("w"), 100);
  }

  editor->imageToolClick({-40, -10});
  auto seen = answerPrompt(QStringLiteral("50"), QStringLiteral("sketch-image-calibrate.png"));
  editor->imageToolClick({-15, -10});
  EXPECT_EQ(seen->title, QStringLiteral("Bild kalibrieren"));
  EXPECT_EQ(seen->label, QStringLiteral("Wahre Länge der Strecke (gemessen 25 mm)"));
  EXPECT_EQ(seen->preset, QStringLiteral("25"));
  // The measured 25 mm are declared to be 50 mm, so the factor is 2 and both sides double.
  EXPECT_DOUBLE_EQ(number("w"), 200);
  EXPECT_DOUBLE_EQ(number("h"), 100);
  // The first click lay at (10, 15) mm from the lower-left corner; now at twice that.
  EXPECT_DOUBLE_EQ(number("x"), -40 - 20);
  EXPECT_DOUBLE_EQ(number("y"), -10 - 30);
  // Only a successful calibration returns to Select; after the refused answers above the tool was
  // still active.
  EXPECT_EQ(editor->tool(), app::SketchEditor::Select);
  EXPECT_EQ(toastText(), QStringLiteral("–")) << "no message";
}

TEST_F(SketchImport, MovingOpacityAndRemovingMakeNoUndoStep) {
  // Without a picture nothing happens, nothing asks, and each says why.
  {
    ModalAnswer any(QStringLiteral("OK"), QStringLiteral("50"));
    // Called one after the other without a picture. The two tools must not become active, which
    // the check for Select after the loop confirms.
    const std::function<void()> commands[] = {[&] { editor->setTool(app::SketchEditor::ImageMove); },
                                              [&] { editor->setTool(app::SketchEditor::ImageCalibrate); },
                                              [&] { editor->setImageOpacity(); },
                                              [&] { editor->removeImage(); }};
    for (const auto& command : commands) {
      clearToast();
      command();
      EXPECT_EQ(toastText(), QStringLiteral("Die Skizze hat kein Bild – zuerst „Bild einfügen …“"));
      EXPECT_TRUE(toastWarns());
    }
    EXPECT_FALSE(any.seen().shown);
    EXPECT_TRUE(block().isEmpty());
    EXPECT_EQ(editor->tool(), app::SketchEditor::Select);
  }
  const QString png = file(QStringLiteral("bild.png"));
  ASSERT_TRUE(save(picture(200, 100, QImage::Format_RGB32, Qt::gray), png, "png"));
  editor->insertImage(png, 100);
  editor->setTool(app::SketchEditor::ImageMove);
  // The two clicks define a displacement, not a target position: (12 − 2, −4 − 3) = (10, −7) is
  // added to the lower-left corner, wherever the clicks lie in the picture.
  editor->imageToolClick({2, 3});
  editor->imageToolClick({12, -4});
  EXPECT_DOUBLE_EQ(number("x"), -50 + 10);
  EXPECT_DOUBLE_EQ(number("y"), -25 - 7);
  EXPECT_EQ(editor->tool(), app::SketchEditor::Select);

  auto first = answerPrompt(QStringLiteral("20"), QStringLiteral("sketch-image-opacity.png"));
  editor->setImageOpacity();
  EXPECT_EQ(first->title, QStringLiteral("Bild"));
  EXPECT_EQ(first->label, QStringLiteral("Deckkraft in %"));
  // The stored 0.55 from the insertion, shown as a percentage.
  EXPECT_EQ(first->preset, QStringLiteral("55"));
  EXPECT_DOUBLE_EQ(number("opacity"), 0.2);
  struct Case {
    const char* answer;
    double opacity;
  };
  // Read as every value field reads: a decimal comma counts, text that is
  // no number changes nothing.
  for (const Case& k : {Case{"0", 0.05}, Case{"250", 1}, Case{"abc", 1}, Case{"30,5", 0.305}, Case{"40", 0.4},
                        Case{"29", 0.29}}) {
    SCOPED_TRACE(k.answer);
    auto seen = answerPrompt(QString::fromLatin1(k.answer));
    editor->setImageOpacity();
    EXPECT_DOUBLE_EQ(number("opacity"), k.opacity);
  }
  auto again = answerPrompt(std::nullopt);
  editor->setImageOpacity();
  // In binary floating point 0.29 × 100 comes out slightly below 29, so the preset must be
  // rounded. Cutting off the decimals would offer 28.
  EXPECT_EQ(again->preset, QStringLiteral("29"));
  EXPECT_DOUBLE_EQ(number("opacity"), 0.29);

  EXPECT_TRUE(editor->undoStack().empty());
  editor->removeImage();
  EXPECT_TRUE(block().isEmpty());
  // The key itself must be gone from the feature. The empty block above would not tell a missing
  // key from an empty object.
  EXPECT_FALSE(
      window->context().document()->document().findFeature(editor->featureId())->params.contains("image"));
  EXPECT_TRUE(editor->undoStack().empty());
}

// --- Painting and the document ---

TEST_F(SketchImport, ThePictureLiesUprightUnderTheSketch) {
  // Blue below, a red top row: the top of the picture must be up on the plane.
  QImage image = picture(100, 50, QImage::Format_RGB32, QColor(30, 60, 200));
  // Ten of the fifty rows are red. At 20 mm for 100 pixels a pixel is 0.2 mm, so the strip is 2 mm
  // high and covers y = 3 … 5 on the plane.
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 10; ++y) image.setPixelColor(x, y, QColor(230, 20, 20));
  const QString png = file(QStringLiteral("oben.png"));
  ASSERT_TRUE(save(image, png, "png"));
  editor->insertImage(png, 20);  // x −10 … 10, y −5 … 5
  QJsonObject b = block();
  // Full opacity makes the painted colours those of the file. With the 0.55 from the insertion
  // they would be blended and the colour checks would not fit.
  b.insert(QStringLiteral("opacity"), 1);
  editor->setImageBlock(b);
  sketch().addLine(Vec2{-8, 0}, Vec2{8, 0});
  editor->refresh();

  const QImage shown = paint();
  EXPECT_TRUE(near(shown, pixel({0, 4.5}), QColor(230, 20, 20), 250, 40)) << "red at the top";
  EXPECT_TRUE(near(shown, pixel({0, -3}), QColor(30, 60, 200), 250, 40)) << "blue below";
  EXPECT_FALSE(near(shown, pixel({0, 0}), QColor(30, 60, 200), 200, 40)) << "the line is drawn over it";
  EXPECT_TRUE(near(shown, pixel({-9, -4}), QColor(30, 60, 200), 250, 40));
  EXPECT_EQ(shown.pixelColor(pixel({-11, 2})).alpha(), 0) << "nothing beside the picture";

  // Repaints without a change of the data decode nothing.
  const qint64 cached = editor->imageCache().cacheKey();
  b.insert(QStringLiteral("x"), -9);
  editor->setImageBlock(b);
  paint();
  EXPECT_EQ(editor->imageCache().cacheKey(), cached);
  // A block whose numbers give no rectangle draws nothing.
  b.insert(QStringLiteral("w"), -5);
  editor->setImageBlock(b);
  EXPECT_FALSE(near(paint(), pixel({-3, -3}), QColor(30, 60, 200), 100, 60));

  // The 3D view does not show it: the view's own picture has none of the red.
  const QImage view = window->context().viewer()->grabFramebuffer();
  const QPoint top = pixel({0, 4.5});
  // Measures the distance from the picture's red. The colour (230, 20, 20) itself would give 0 +
  // 20 = 20, well below the 60 required here.
  EXPECT_GT(std::abs(view.pixelColor(top).red() - 230) + view.pixelColor(top).blue(), 60);
}

TEST_F(SketchImport, TheBlockIsCommittedSavedAndDrawnAgain) {
  const QString png = file(QStringLiteral("bild.png"));
  ASSERT_TRUE(save(picture(200, 100, QImage::Format_RGB32, Qt::darkCyan), png, "png"));
  app::DocumentController& controller = *window->context().document();
  // The id is kept because each finishSketch ends the editing session. The feature is found again
  // by its id, and the fixture's editor pointer must be fetched anew after every editSketch.
  const int id = editor->featureId();
  // A new sketch that ends empty is dropped.
  sketch().addLine(Vec2{0, 0}, Vec2{10, 0});

  window->finishSketch(true);
  // Cancelling reverts it.
  window->editSketch(id);
  editor = window->context().sketchEditor();
  ASSERT_NE(editor, nullptr);
  editor->insertImage(png, 100);
  // The picture is outside the editor's own undo, so leaving without accepting has to discard it
  // through the document instead.
  window->finishSketch(false);
  ASSERT_NE(controller.document().findFeature(id), nullptr);
  EXPECT_FALSE(controller.document().findFeature(id)->params.contains("image"));

  window->editSketch(id);
  editor = window->context().sketchEditor();
  ASSERT_NE(editor, nullptr);
  editor->insertImage(png, 100);
  window->finishSketch(true);
  const QString name = controller.document().findFeature(id)->name;
  EXPECT_EQ(controller.undoLabel(), name + QStringLiteral(" bearbeiten"));

  const QString part = file(QStringLiteral("teil.tvpart"));
  ASSERT_TRUE(controller.saveFile(part));
  QFile saved(part);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Looks the feature up by id in the saved JSON. If it is missing, the result is an empty object,
  // and the checks below fail on their values.
  const QJsonObject feature = [&] {
    for (const QJsonValue& f : QJsonDocument::fromJson(saved.readAll()).object().value("features").toArray())
      if (f.toObject().value("id").toInt() == id) return f.toObject();
    return QJsonObject();
  }();
  const QJsonObject stored = feature.value("params").toObject().value("image").toObject();
  EXPECT_DOUBLE_EQ(stored.value("w").toDouble(), 100);
  EXPECT_FALSE(stored.value("data").toString().isEmpty());

  // Clears the document first, so that whatever is drawn afterwards can come only from the file.
  controller.newDocument();
  ASSERT_TRUE(controller.openFile(part));
  window->editSketch(id);
  editor = window->context().sketchEditor();
  ASSERT_NE(editor, nullptr);
  topView();
  const QImage shown = paint();
  // The point lies within the picture's range of y = −25 … 25 and away from the line at y = 0, so
  // its colour comes from the reopened picture.
  EXPECT_TRUE(near(shown, pixel({0, -20}), QColor(Qt::darkCyan), 120, 30));
  EXPECT_FALSE(editor->imageCache().isNull());
}

TEST_F(SketchImport, ABrokenBlockDrawsNothingAndIsSavedBackUnchanged) {
  app::DocumentController& controller = *window->context().document();
  const int id = editor->featureId();
  // Three values are unusable, each in its own way: data that is no picture, a negative width, and
  // a word for the opacity.
  const QJsonObject broken{{"data", "###"}, {"x", 0}, {"y", 0}, {"w", -5}, {"h", 10}, {"opacity", "hoch"}};
  sketch().addLine(Vec2{30, 30}, Vec2{40, 30});  // a new sketch that ends empty is dropped
  editor->refresh();
  // The reference is painted with the same line but before the block is set, so a later difference
  // could come only from the block.
  const QImage empty = paint();
  editor->setImageBlock(broken);
  window->finishSketch(true);
  const QString part = file(QStringLiteral("kaputt.tvpart"));
  ASSERT_TRUE(controller.saveFile(part));
  controller.newDocument();
  ASSERT_TRUE(controller.openFile(part));

  window->editSketch(id);
  editor = window->context().sketchEditor();
  ASSERT_NE(editor, nullptr);
  topView();
  const QImage shown = paint();
  // A null cache beside a filled key is the mark of a failed decode: the data was looked at and
  // its key remembered, although no picture came of it.
  EXPECT_TRUE(editor->imageCache().isNull());
  EXPECT_FALSE(editor->imageKey().isEmpty());
  // The decode happened once: a second paint finds the key unchanged.
  const QByteArray key = editor->imageKey();
  EXPECT_EQ(paint(), shown);
  EXPECT_EQ(editor->imageKey(), key);
  EXPECT_EQ(shown, empty) << "drawn as without a block";
  window->finishSketch(true);
  // Opening and accepting the sketch must not repair or drop values it cannot use. The block is
  // compared as a whole, then again after a second save and load.
  EXPECT_EQ(controller.document().findFeature(id)->params.value("image").toObject(), broken);
  ASSERT_TRUE(controller.saveFile(part));
  controller.newDocument();
  ASSERT_TRUE(controller.openFile(part));
  EXPECT_EQ(controller.document().findFeature(id)->params.value("image").toObject(), broken);
}

// A photo-like picture: a sky, a hill and a dark bracket shape to trace.
QImage photo() {
  QImage image(900, 600, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 600);
  sky.setColorAt(0, QColor(120, 170, 220));
  sky.setColorAt(1, QColor(230, 230, 210));
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(60, 64, 72));
  // The corners are picture pixels with y growing downwards. The screenshot test traces the same
  // six points, so both lists have to change together.
  painter.drawPolygon(QPolygon{{150, 480}, {750, 480}, {750, 380}, {420, 380}, {420, 150}, {150, 150}});
  painter.setBrush(QColor(230, 230, 210));
  // Filled with the colour at the lower end of the sky, so it looks like a hole in the bracket.
  // Its radius of 55 pixels is the 5.5 mm of the traced circle.
  painter.drawEllipse(QPoint(285, 260), 55, 55);
  return image;
}

TEST_F(SketchImport, ScreenshotsOfATracedPhotoAndADxf) {
  const QString jpg = file(QStringLiteral("foto.jpg"));
  ASSERT_TRUE(save(photo(), jpg, "jpeg", 90));
  editor->insertImage(jpg, 90);  // 0.1 mm per pixel: x −45 … 45, y −30 … 20
  // The bracket traced: picture pixel (u, v) lies at (−45 + u / 10, 30 − v / 10).
  const auto at = [](double u, double v) { return Vec2{-45 + u / 10, 30 - v / 10}; };
  const std::vector<Vec2> corners{at(150, 480), at(750, 480), at(750, 380),
                                  at(420, 380), at(420, 150), at(150, 150)};
  // The remainder closes the outline: for the last corner, i = 5, the next index is 6 % 6 = 0.
  for (size_t i = 0; i < corners.size(); ++i) sketch().addLine(corners[i], corners[(i + 1) % corners.size()]);
  sketch().addCircle(at(285, 260), 5.5);
  editor->refresh();
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  ASSERT_TRUE(app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sketch-image.png"))));

  editor->removeImage();
  // Empties the sketch so that the second screenshot shows only the imported drawing.
  sketch().clear();
  editor->importDxf(writeFile(QStringLiteral("plan.dxf"), mixedDxf()));
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  ASSERT_TRUE(app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sketch-dxf.png"))));
}

// Resident memory of the process in bytes.
qint64 residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  // The second field counts resident pages, and the factor takes a page as 4096 bytes: 25 000
  // pages are 102 400 000 bytes. Without the file or the field the result is 0.
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

TEST_F(SketchImport, UndoSnapshotsShareThePictureText) {
  // Noise does not compress: well over a million characters of Base64.
  QImage noise(1000, 700, QImage::Format_RGB32);
  // A fixed start value gives the same noise, and so the same text length, in every run.
  quint32 seed = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) {
      // The unsigned product wraps modulo 2^32, which the generator relies on.
      seed = seed * 1664525u + 1013904223u;
      // The lowest eight bits of such a generator repeat after short periods and would compress,
      // so they are shifted out. The other 24 fill red, green and blue, and the alpha byte is set
      // to opaque.
      row[x] = 0xff000000u | (seed >> 8);
    }
  }
  const QString png = file(QStringLiteral("rauschen.png"));
  ASSERT_TRUE(save(noise, png, "png"));
  const int id = editor->featureId();
  editor->insertImage(png, 100);
  const qint64 text = block().value(QStringLiteral("data")).toString().size();
  // Guards the measurement: with a short text, copies in the history would be lost among ordinary
  // memory changes.
  ASSERT_GT(text, 500'000);
  sketch().addLine(Vec2{0, 0}, Vec2{10, 0});
  window->finishSketch(true);
  ASSERT_TRUE(window->context().document()->document().findFeature(id)->params.contains("image"));

  app::DocumentController& controller = *window->context().document();
  model::Document& document = controller.document();
  model::Parameter p;
  p.name = QStringLiteral("Zaehler");
  document.parameters.push_back(p);
  // Taken after the picture has been committed, so its first copy is not part of the growth.
  const qint64 before = residentBytes();
  for (int i = 0; i < 200; ++i) {
    // A new value each time makes every committed state differ from the one before, while the
    // picture stays the same.
    document.parameters.back().expr = QString::number(i + 1);
    controller.commit(QStringLiteral("Parameter ändern"));
  }
  const qint64 grown = residentBytes() - before;
  std::printf("[ info ] picture text %lld characters; 200 commits grew the process by %.1f MB\n",
              static_cast<long long>(text), double(grown) / 1e6);
  // A copy in each entry would add 200 times the text.
  EXPECT_LT(grown, 20 * text);
  // Shows that the commits really reached the history and filled it up to its limit. Otherwise the
  // low memory growth would prove nothing.
  EXPECT_EQ(controller.entryCount(), app::DocumentController::kMaxHistory);
}

}  // namespace
}  // namespace tvk::test
