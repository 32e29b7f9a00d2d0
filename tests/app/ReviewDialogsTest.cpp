// The review dialogs without a 3D view: comments, 3D annotations and the
// approval with its revisions, each change one undo step, the lists in step
// with the document, the workbooks read back from the written file.
#include "app/platform/FileDialogs.h"
#include "app/review/ApprovalDialog.h"
#include "app/review/CommentsDialog.h"
#include "app/review/PmiDialog.h"
#include "app/review/ReviewRecords.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/view/ModelPointJson.h"
#include "io/ZipReader.h"
#include "model/Document.h"
#include "model/GeomSignature.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::Pick;

// The window as the dialogs see it: a controller, a selection the test sets,
// the toasts and redraws counted.
struct Host {
  app::DocumentController controller;
  QList<Pick> picks;
  QStringList toasts;
  int redraws = 0;

  app::ReviewHost host() {
    app::ReviewHost h;
    h.document = &controller;
    h.selection = [this] { return picks; };
    h.redraw = [this] { ++redraws; };
    h.toast = [this](const QString& text, bool warning) {
      EXPECT_TRUE(warning) << text.toStdString();
      toasts.append(text);
    };
    return h;
  }
  model::Document& document() { return controller.document(); }
};

Pick pickOf(const TopoDS_Shape& shape, int body = 7) {
  Pick pick;
  pick.kind = Pick::Face;
  pick.id = body;
  pick.shape = shape;
  return pick;
}

bool near(const gp_Pnt& a, const gp_Pnt& b) {
  return a.Distance(b) < 1e-6;
}

void selectRow(QTreeWidget* list, int row) {
  list->setCurrentItem(list->topLevelItem(row));
}

QStringList column(const QTreeWidget* list, int c) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(c);
  return texts;
}

// The sheet's XML with the shared strings, as the written file holds them.
struct Workbook {
  QString workbook;
  QString sheet;
};

Workbook readWorkbook(const QString& path) {
  ZipReader zip;
  EXPECT_TRUE(zip.open(path)) << path.toStdString();
  return {QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), 1 << 20)),
          QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20)) +
              QString::fromUtf8(zip.read(QStringLiteral("xl/sharedStrings.xml"), 1 << 20))};
}

// Runs an export answering the save dialog with path and "Nein" to opening it.
template <class Export>
void exportTo(const QString& path, Export run) {
  app::platform::setFileDialogOverride(
      [path](const app::platform::FileDialogRequest&) { return QStringList{path}; });
  ModalAnswer question(QStringLiteral("Nein"));
  run();
  app::platform::setFileDialogOverride({});
}

class Review : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().clear();
    qputenv("USER", "pruefer");
  }
  void TearDown() override {
    QSettings().clear();
    app::platform::setFileDialogOverride({});
  }
};

TEST_F(Review, CommentAnchors) {
  const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(1, 2, 3), gp::DZ()), 5));
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-10, 0, 0), gp_Pnt(30, 40, 20)).Shape();
  struct Case {
    const char* label;
    bool body;  // the box is the model's one body
    QList<Pick> picks;
    gp_Pnt anchor;
  };
  Pick datum;  // a pick without a shape (origin plane)
  datum.kind = Pick::OriginPlane;
  const Case cases[] = {
      {"empty document", false, {}, gp_Pnt(0, 0, 0)},
      {"nothing selected: the model's box centre", true, {}, gp_Pnt(10, 20, 10)},
      {"only a datum picked: the model's box centre", true, {datum}, gp_Pnt(10, 20, 10)},
      // Textbook circle: the parameter π of a circle of radius 5 about (1, 2, 3).
      {"full circle: the point at π", true, {datum, pickOf(circle)}, gp_Pnt(-4, 2, 3)},
      {"whole body: its volume centre", false, {pickOf(box)}, gp_Pnt(10, 20, 10)},
      {"vertex", false, {pickOf(BRepBuilderAPI_MakeVertex(gp_Pnt(4, 5, 6)))}, gp_Pnt(4, 5, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Host h;
    if (c.body) h.document().finalState.bodies[1].shape = box;
    h.picks = c.picks;
    h.document().nextId = 7;
    app::CommentsDialog dialog(h.host(), nullptr);
    dialog.text->setText(QStringLiteral("  Bohrung prüfen "));
    dialog.addComment();
    ASSERT_EQ(h.document().comments.size(), 1);
    const QJsonObject comment = h.document().comments[0].toObject();
    EXPECT_TRUE(near(app::pointFromJson(comment.value("p")), c.anchor))
        << app::pointFromJson(comment.value("p")).X() << " " << app::pointFromJson(comment.value("p")).Y();
    EXPECT_EQ(comment.value("id").toInt(), 8);
    EXPECT_EQ(h.document().nextId, 8);
    EXPECT_EQ(comment.value("text").toString(), QStringLiteral("Bohrung prüfen"));
    EXPECT_EQ(comment.value("status").toString(), QStringLiteral("offen"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                    .match(comment.value("date").toString())
                    .hasMatch());
    EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Anmerkung hinzufügen"));
    EXPECT_TRUE(dialog.text->text().isEmpty());
    EXPECT_EQ(h.redraws, 1);
  }
}

TEST_F(Review, PlanarRingAnchorsInItsHole) {
  // A ring face between radii 5 and 10 about (2, 3, 0): the middle of its UV
  // bounds is the common centre, inside the hole.
  const gp_Ax2 axis(gp_Pnt(2, 3, 0), gp::DZ());
  BRepBuilderAPI_MakeFace ring(gp_Pln(gp_Ax3(axis)),
                               BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, 10))).Wire());
  TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, 5))).Wire();
  hole.Reverse();
  ring.Add(hole);
  ASSERT_TRUE(ring.IsDone());
  EXPECT_TRUE(near(app::anchorOfSelection(pickOf(ring.Face())), gp_Pnt(2, 3, 0)));
}

TEST_F(Review, AuthorComesFromTheTitleBlockThenUserThenUnknown) {
  struct Case {
    const char* drawnBy;
    const char* user;
    const char* author;
  } cases[] = {
      {"Konstruktion", "pruefer", "Konstruktion"}, {"", "pruefer", "pruefer"}, {"", "", "Unbekannt"}};
  for (const Case& c : cases) {
    QSettings().setValue(QStringLiteral("titleBlock/Gezeichnet"), QString::fromUtf8(c.drawnBy));
    qputenv("USER", c.user);
    EXPECT_EQ(app::currentUserName(), QString::fromUtf8(c.author)) << c.author;
  }
}

TEST_F(Review, CommentsAreSwitchedDeletedAndStayInStepWithTheDocument) {
  Host h;
  app::CommentsDialog dialog(h.host(), nullptr);
  for (const char* t : {"eins", "zwei", "drei"}) {
    dialog.text->setText(QString::fromUtf8(t));
    dialog.addComment();
  }
  // A blank text adds nothing and makes no undo step.
  const int entries = h.controller.entryCount();
  dialog.text->setText(QStringLiteral("   "));
  dialog.addComment();
  EXPECT_EQ(h.document().comments.size(), 3);
  EXPECT_EQ(h.controller.entryCount(), entries);

  // Twice on the same comment: done with resolvedBy, then open keeping it.
  QSettings().setValue(QStringLiteral("titleBlock/Gezeichnet"), QStringLiteral("Konstruktion"));
  selectRow(dialog.list, 1);
  dialog.toggleStatus();
  QJsonObject second = h.document().comments[1].toObject();
  EXPECT_EQ(second.value("status").toString(), QStringLiteral("erledigt"));
  EXPECT_EQ(second.value("resolvedBy").toString(), QStringLiteral("Konstruktion"));
  EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Anmerkung Status"));
  EXPECT_EQ(dialog.list->topLevelItem(1)->foreground(1).color(), QColor(QStringLiteral("#50c878")));
  EXPECT_EQ(dialog.list->topLevelItem(0)->foreground(1).color(), QColor(QStringLiteral("#ff8c3c")));
  QSettings().setValue(QStringLiteral("titleBlock/Gezeichnet"), QStringLiteral("Andere"));
  selectRow(dialog.list, 1);
  dialog.toggleStatus();
  second = h.document().comments[1].toObject();
  EXPECT_EQ(second.value("status").toString(), QStringLiteral("offen"));
  EXPECT_EQ(second.value("resolvedBy").toString(), QStringLiteral("Konstruktion"));

  // A second dialog deletes the first comment: this one refills at once, and
  // its stale current row changes nothing.
  app::CommentsDialog other(h.host(), nullptr);
  selectRow(dialog.list, 0);
  selectRow(other.list, 0);
  other.removeComment();
  EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Anmerkung löschen"));
  EXPECT_EQ(column(dialog.list, 0), (QStringList{"1", "2"}));
  EXPECT_EQ(column(dialog.list, 4), (QStringList{"zwei", "drei"}));
  EXPECT_EQ(h.document().comments[0].toObject().value("id").toInt(), 2) << "the stored ids stay";
  // A row filled before another change acts on nothing: the list is refilled.
  selectRow(dialog.list, 0);
  {
    const QSignalBlocker quiet(&h.controller);  // the change arrives unheard
    QJsonArray& comments = h.document().comments;
    comments.removeAt(0);
    h.controller.commit(QStringLiteral("Anmerkung löschen"));
  }
  const QJsonArray before = h.document().comments;
  const int steps = h.controller.entryCount();
  dialog.toggleStatus();
  dialog.removeComment();
  EXPECT_EQ(h.document().comments, before);
  EXPECT_EQ(h.controller.entryCount(), steps);
  EXPECT_EQ(column(dialog.list, 4), QStringList{"drei"});

  // Undo brings the comment back into both lists.
  h.controller.undo();
  EXPECT_EQ(column(dialog.list, 4), (QStringList{"zwei", "drei"}));
  EXPECT_EQ(column(other.list, 4), (QStringList{"zwei", "drei"}));
}

TEST_F(Review, ShowInViewIsASettingNoUndoStep) {
  Host h;
  app::CommentsDialog comments(h.host(), nullptr);
  app::PmiDialog pmi(h.host(), nullptr);
  EXPECT_TRUE(comments.showInView->isChecked());
  EXPECT_TRUE(pmi.showInView->isChecked());
  comments.showInView->setChecked(false);
  pmi.showInView->setChecked(false);
  EXPECT_FALSE(QSettings().value(QStringLiteral("comments/visible")).toBool());
  EXPECT_FALSE(QSettings().value(QStringLiteral("pmi/visible")).toBool());
  EXPECT_EQ(h.controller.entryCount(), 1);
  EXPECT_EQ(h.redraws, 2);
  app::PmiDialog again(h.host(), nullptr);
  EXPECT_FALSE(again.showInView->isChecked());
}

TEST_F(Review, CommentWorkbook) {
  TempDir dir;
  Host h;
  h.document().name = QStringLiteral("Halter");
  app::CommentsDialog dialog(h.host(), nullptr);
  // An empty list still writes the header.
  exportTo(dir.file(QStringLiteral("leer.xlsx")), [&] { dialog.exportExcel(); });
  Workbook empty = readWorkbook(dir.file(QStringLiteral("leer.xlsx")));
  EXPECT_TRUE(empty.workbook.contains(QStringLiteral("name=\"Anmerkungen\"")))
      << empty.workbook.toStdString();
  for (const char* head : {"Nr.", "Status", "Von", "Datum", "Anmerkung"})
    EXPECT_TRUE(empty.sheet.contains(QStringLiteral(">%1<").arg(QString::fromUtf8(head)))) << head;
  EXPECT_TRUE(empty.sheet.contains(QStringLiteral("Anmerkungen Halter")));

  for (const char* t : {"Bohrbild prüfen", "=1+1"}) {
    dialog.text->setText(QString::fromUtf8(t));
    dialog.addComment();
  }
  QString proposed;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    proposed = request.dir;
    return QStringList{dir.file(QStringLiteral("a.xlsx"))};
  });
  {
    ModalAnswer question(QStringLiteral("Nein"));
    dialog.exportExcel();
  }
  EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Halter_Anmerkungen.xlsx"))) << proposed.toStdString();
  const Workbook full = readWorkbook(dir.file(QStringLiteral("a.xlsx")));
  // The positions are number cells, the texts stay texts.
  EXPECT_TRUE(full.sheet.contains(QStringLiteral("<v>1</v>"))) << full.sheet.toStdString();
  EXPECT_TRUE(full.sheet.contains(QStringLiteral("<v>2</v>")));
  EXPECT_TRUE(full.sheet.contains(QStringLiteral(">Bohrbild prüfen<")));
  EXPECT_TRUE(full.sheet.contains(QStringLiteral(">=1+1<")));
  EXPECT_FALSE(full.sheet.contains(QStringLiteral("<f>")));
}

TEST_F(Review, AnnotationsFromTheSelection) {
  const TopoDS_Shape vertex = BRepBuilderAPI_MakeVertex(gp_Pnt(3, 4, 12.5));
  const TopoDS_Shape plane = BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), -10, 10, -10, 10).Face();
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  TopExp_Explorer edges(box, TopAbs_EDGE);
  const TopoDS_Edge edge = TopoDS::Edge(edges.Current());
  struct Case {
    const char* kind;
    const char* text;
    QList<Pick> picks;
    const char* toast;  // empty: stored
    const char* stored;
  };
  const Case cases[] = {
      {"surface", "Rz 4", {pickOf(plane)}, "", "√ Rz 4"},
      {"surface", "√Ra 0,8", {pickOf(plane)}, "", "√Ra 0,8"},
      {"dim", "", {pickOf(vertex), pickOf(plane), pickOf(box)}, "", "12,50 mm"},
      {"dim", "H7", {pickOf(vertex), pickOf(plane)}, "", "H7"},
      {"note", "   ", {pickOf(plane)}, "Text eingeben", ""},
      {"gdt", "", {pickOf(plane)}, "Text eingeben", ""},
      {"dim", "", {pickOf(vertex)}, "Zwei Elemente wählen (Flächen, Kanten oder Ecken)", ""},
      {"note", "x", {}, "Ein Element im 3D-Fenster wählen", ""},
      {"gdt", "⏥ 0,05", {pickOf(edge, 3), pickOf(plane)}, "", "⏥ 0,05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.text);
    Host h;
    h.picks = c.picks;
    h.document().nextId = 4;
    app::PmiDialog dialog(h.host(), nullptr);
    dialog.kind->setCurrentIndex(dialog.kind->findData(QString::fromUtf8(c.kind)));
    dialog.text->setText(QString::fromUtf8(c.text));
    dialog.addFromSelection();
    if (*c.toast) {
      EXPECT_EQ(h.toasts, QStringList{QString::fromUtf8(c.toast)});
      EXPECT_TRUE(h.document().pmi.isEmpty());
      EXPECT_EQ(h.controller.entryCount(), 1);
      // A missing text is found only after the id was taken.
      EXPECT_EQ(h.document().nextId, c.picks.isEmpty() || std::string(c.kind) == "dim" ? 4 : 5);
      continue;
    }
    EXPECT_TRUE(h.toasts.isEmpty());
    ASSERT_EQ(h.document().pmi.size(), 1);
    const QJsonObject record = h.document().pmi[0].toObject();
    EXPECT_EQ(record.value("id").toInt(), 5);
    EXPECT_EQ(record.value("kind").toString(), QString::fromUtf8(c.kind));
    EXPECT_EQ(record.value("text").toString(), QString::fromUtf8(c.stored));
    EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Anmerkung PMI"));
    EXPECT_EQ(h.redraws, 1);
    EXPECT_TRUE(dialog.text->text().isEmpty());
    EXPECT_EQ(dialog.kind->currentData().toString(), QString::fromUtf8(c.kind)) << "kept for the next one";
    if (std::string(c.kind) == "dim") {
      // The two closest points of the vertex and the plane 12,5 mm below it.
      EXPECT_TRUE(near(app::pointFromJson(record.value("p")), gp_Pnt(3, 4, 12.5)));
      EXPECT_TRUE(near(app::pointFromJson(record.value("q")), gp_Pnt(3, 4, 0)));
      EXPECT_FALSE(record.contains("ref"));
    } else {
      EXPECT_EQ(record.value("ref").toObject().value("body").toInt(), c.picks[0].id);
      EXPECT_EQ(record.value("ref").toObject().value("kind").toString(), QStringLiteral("face"));
      EXPECT_EQ(record.value("ref").toObject().value("sig").toObject(),
                model::signatureToJson(model::computeSignature(c.picks[0].shape)));
      EXPECT_FALSE(record.contains("q"));
    }
  }
}

TEST_F(Review, AnnotationListDeleteAndWorkbook) {
  TempDir dir;
  Host h;
  h.document().name = QStringLiteral("Welle");
  const QJsonObject weld{{"id", 3}, {"kind", "weld"}, {"text", "a4 ▽"}};
  h.document().pmi = QJsonArray{QJsonObject{{"id", 1}, {"kind", "note"}, {"text", "Gehärtet 58 HRC"}},
                                QJsonObject{{"id", 2}, {"kind", "gdt"}, {"text", "⏥ 0,05"}}, weld,
                                QJsonObject{{"id", 4}, {"kind", "surface"}, {"text", "√ Ra 1,6"}}};
  h.controller.commit(QStringLiteral("Laden"));
  app::PmiDialog dialog(h.host(), nullptr);
  EXPECT_EQ(column(dialog.list, 0), (QStringList{"Hinweis", "Form/Lage", "weld", "Oberfläche"}));

  exportTo(dir.file(QStringLiteral("pmi.xlsx")), [&] { dialog.exportExcel(); });
  const Workbook book = readWorkbook(dir.file(QStringLiteral("pmi.xlsx")));
  EXPECT_TRUE(book.workbook.contains(QStringLiteral("name=\"PMI\"")));
  EXPECT_TRUE(book.sheet.contains(QStringLiteral("3D-Beschriftungen Welle")));
  for (const char* cell : {">Nr.<", ">Art<", ">Text<", ">gdt<", ">weld<", ">note<", ">√ Ra 1,6<"})
    EXPECT_TRUE(book.sheet.contains(QString::fromUtf8(cell))) << cell;
  EXPECT_FALSE(book.sheet.contains(QStringLiteral(">Form/Lage<")));
  EXPECT_TRUE(book.sheet.contains(QStringLiteral("<v>4</v>")));

  // Deleting the second removes exactly element 1.
  selectRow(dialog.list, 1);
  dialog.removeSelected();
  EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Anmerkung PMI löschen"));
  ASSERT_EQ(h.document().pmi.size(), 3);
  EXPECT_EQ(h.document().pmi[1].toObject(), weld);
  EXPECT_EQ(column(dialog.list, 1), (QStringList{"Gehärtet 58 HRC", "a4 ▽", "√ Ra 1,6"}));
  // Undo refills the list; a stale row then deletes nothing.
  selectRow(dialog.list, 0);
  const QTreeWidgetItem* before = dialog.list->currentItem();
  h.controller.undo();
  EXPECT_EQ(dialog.list->topLevelItemCount(), 4);
  EXPECT_NE(dialog.list->currentItem(), before);
  selectRow(dialog.list, 2);
  {
    const QSignalBlocker quiet(&h.controller);
    h.document().pmi.removeAt(0);
    h.controller.commit(QStringLiteral("Anmerkung PMI löschen"));
  }
  const QJsonArray kept = h.document().pmi;
  dialog.removeSelected();
  EXPECT_EQ(h.document().pmi, kept);
  EXPECT_EQ(dialog.list->topLevelItemCount(), 3);
}

// ---- approval ---------------------------------------------------------------

QJsonObject entry(const char* rev, const char* status) {
  return {{"rev", rev}, {"status", status}, {"date", "01.10.2026 08:00"}, {"by", "x"}, {"note", ""}};
}

QString approvalStatus(Host& h) {
  return h.document().approval.value("status").toString();
}
QString revision(Host& h) {
  return h.document().approval.value("revision").toString();
}

void clickIn(app::ApprovalDialog& dialog, const char* button) {
  QPushButton* b = buttonNamed(&dialog, QString::fromUtf8(button));
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

TEST(NextRevision, StepsLikeACounterOfLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"A", "B"},   {"C", "D"},    {"Y", "Z"},     {"Z", "AA"}, {"AY", "AZ"},
      {"AZ", "BA"}, {"ZZ", "AAA"}, {"BZZ", "CAA"}, {"a", "b"},  {"A9", "A:"}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(app::nextRevision(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(Review, ApprovalHeaderWarningAndQuestion) {
  Host h;
  h.document().approval = QJsonObject{{"status", "review"}, {"revision", "C"}};
  h.controller.commit(QStringLiteral("Laden"));
  {
    app::ApprovalDialog dialog(h.host(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Prüfung und Freigabe"));
    EXPECT_EQ(dialog.header->text(),
              QStringLiteral("<span style='font-size:16px'><b>Revision C</b> · In Prüfung</span>"));
    EXPECT_EQ(dialog.warning, nullptr);
    EXPECT_EQ(dialog.name->text(), QStringLiteral("pruefer"));
  }
  // Markup and an unknown status from a file show as text.
  h.document().approval = QJsonObject{
      {"status", "frozen"}, {"revision", "<b>X</b>"}, {"history", QJsonArray{entry("<i>A</i>", "frozen")}}};
  h.document().comments =
      QJsonArray{QJsonObject{{"status", "offen"}}, QJsonObject{{"status", "erledigt"}},
                 QJsonObject{{"text", "ohne Status"}}, QJsonObject{{"status", "Erledigt"}}};
  h.controller.commit(QStringLiteral("Laden"));
  app::ApprovalDialog dialog(h.host(), nullptr);
  EXPECT_EQ(dialog.header->text(),
            QStringLiteral("<span style='font-size:16px'><b>Revision &lt;b&gt;X&lt;/b&gt;</b> "
                           "· frozen</span>"));
  EXPECT_EQ(dialog.history->topLevelItem(0)->text(0), QStringLiteral("<i>A</i>"));
  EXPECT_EQ(dialog.history->topLevelItem(0)->text(1), QStringLiteral("frozen"));
  ASSERT_NE(dialog.warning, nullptr);
  EXPECT_EQ(dialog.warning->text(), QStringLiteral("3 offene Anmerkung(en) – vor der Freigabe klären."));
  EXPECT_EQ(dialog.warning->objectName(), QStringLiteral("WarnText"));

  // "Nein" leaves record, document and history as they were.
  const QJsonObject document = h.document().toJson();
  const int steps = h.controller.entryCount();
  {
    ModalAnswer no(QStringLiteral("Nein"));
    clickIn(dialog, "Freigeben");
    EXPECT_EQ(no.seen().title, QStringLiteral("Freigabe"));
    EXPECT_EQ(no.seen().text, QStringLiteral("Es gibt offene Anmerkungen. Trotzdem freigeben?"));
  }
  EXPECT_EQ(h.document().toJson(), document);
  EXPECT_EQ(h.controller.entryCount(), steps);
  EXPECT_EQ(dialog.result(), 0);
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    clickIn(dialog, "Freigeben");
  }
  EXPECT_EQ(approvalStatus(h), QStringLiteral("released"));
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(Review, ReleaseRevocationAndRevisions) {
  Host h;
  QSignalSpy revoked(&h.controller, &app::DocumentController::releaseRevoked);
  const auto step = [&](const char* button, const char* remark = "") {
    app::ApprovalDialog dialog(h.host(), nullptr);
    dialog.note->setText(QString::fromUtf8(remark));
    clickIn(dialog, button);
  };
  // First release of a fresh document: "A", everything recorded.
  step("Freigeben", " Erstfreigabe ");
  const QJsonObject first = h.document().approval;
  EXPECT_EQ(first.value("status").toString(), QStringLiteral("released"));
  EXPECT_EQ(first.value("revision").toString(), QStringLiteral("A"));
  EXPECT_EQ(first.value("releasedBy").toString(), QStringLiteral("pruefer"));
  EXPECT_EQ(first.value("releasedAt").toString(),
            QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  ASSERT_EQ(first.value("history").toArray().size(), 1);
  const QJsonObject made = first.value("history").toArray()[0].toObject();
  EXPECT_EQ(made.value("rev").toString(), QStringLiteral("A"));
  EXPECT_EQ(made.value("by").toString(), QStringLiteral("pruefer"));
  EXPECT_EQ(made.value("note").toString(), QStringLiteral("Erstfreigabe"));
  EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Freigabe: released"));

  // Released, "Zur Prüfung", "Freigeben" without a change: the revision stays.
  step("Zur Prüfung");
  EXPECT_EQ(approvalStatus(h), QStringLiteral("review"));
  EXPECT_EQ(h.document().approval.value("reviewer").toString(), QStringLiteral("pruefer"));
  step("Freigeben");
  EXPECT_EQ(revision(h), QStringLiteral("A"));

  // Comments keep the release; a commit that changes nothing does not revoke.
  app::CommentsDialog comments(h.host(), nullptr);
  comments.text->setText(QStringLiteral("Gegenstück prüfen"));
  comments.addComment();
  h.controller.commit(QStringLiteral("Nichts"));
  EXPECT_EQ(approvalStatus(h), QStringLiteral("released"));
  EXPECT_TRUE(revoked.isEmpty());

  // A 3D annotation defines the product: it takes the release back.
  h.picks = {pickOf(BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), -1, 1, -1, 1).Face())};
  {
    app::PmiDialog pmi(h.host(), nullptr);
    pmi.text->setText(QStringLiteral("Gehärtet"));
    pmi.addFromSelection();
  }
  EXPECT_EQ(approvalStatus(h), QStringLiteral("draft"));
  ASSERT_EQ(revoked.size(), 1);
  EXPECT_EQ(revoked[0][0].toString(), QStringLiteral("A"));
  // Released again straight from draft: "B".
  {
    ModalAnswer yes(QStringLiteral("Ja"));  // the comment is open
    step("Freigeben");
  }
  EXPECT_EQ(revision(h), QStringLiteral("B"));

  // Released "B", a feature edit: draft with the note, then review and
  // release give "C" (the revocation lies after the last release).
  h.document().addFeature(QStringLiteral("box"), {}, -1);
  h.controller.commit(QStringLiteral("Quader erstellen"));
  EXPECT_EQ(approvalStatus(h), QStringLiteral("draft"));
  EXPECT_EQ(revision(h), QStringLiteral("B"));
  const QJsonObject note = h.document().approval.value("history").toArray().last().toObject();
  EXPECT_EQ(note.value("note").toString(), QStringLiteral("Geändert nach Freigabe: Quader erstellen"));
  EXPECT_EQ(note.value("status").toString(), QStringLiteral("draft"));
  EXPECT_EQ(revoked.size(), 2);
  step("Zur Prüfung");
  EXPECT_EQ(revision(h), QStringLiteral("B"));
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    step("Freigeben");
  }
  EXPECT_EQ(revision(h), QStringLiteral("C"));
  // "Ungültig" keeps the revision; undo brings the release back.
  step("Ungültig");
  EXPECT_EQ(approvalStatus(h), QStringLiteral("obsolete"));
  EXPECT_EQ(revision(h), QStringLiteral("C"));
  EXPECT_EQ(h.controller.undoLabel(), QStringLiteral("Freigabe: obsolete"));
  h.controller.undo();
  EXPECT_EQ(approvalStatus(h), QStringLiteral("released"));
  EXPECT_EQ(h.document().approval.value("history").toArray().size(), 8);
}

// Who released last signs the next step too, in this window and the next
// one; a blank Name field leaves it as it was.
TEST_F(Review, TheNameOfTheLastStepIsProposedAgain) {
  qunsetenv("USER");
  Host h;
  const auto proposed = [&] { return app::ApprovalDialog(h.host(), nullptr).name->text(); };
  EXPECT_EQ(proposed(), QStringLiteral("Unbekannt"));
  {
    app::ApprovalDialog dialog(h.host(), nullptr);
    dialog.name->setText(QStringLiteral(" M. Muster "));
    clickIn(dialog, "Freigeben");
  }
  EXPECT_EQ(h.document().approval.value("releasedBy").toString(), QStringLiteral("M. Muster"));
  EXPECT_EQ(proposed(), QStringLiteral("M. Muster"));
  {
    app::ApprovalDialog dialog(h.host(), nullptr);
    dialog.name->setText(QStringLiteral("  "));
    clickIn(dialog, "Zur Prüfung");
  }
  EXPECT_EQ(proposed(), QStringLiteral("M. Muster"));
  qputenv("USER", "pruefer");
}

// ---- pictures ---------------------------------------------------------------

void fillReview(model::Document& document) {
  document.name = QStringLiteral("Halter");
  document.comments = QJsonArray{QJsonObject{{"id", 1},
                                             {"author", "Prüfer"},
                                             {"date", "14.10.2026 09:12"},
                                             {"text", "Bohrbild mit Gegenstück abgleichen"},
                                             {"status", "offen"}},
                                 QJsonObject{{"id", 2},
                                             {"author", "Konstruktion"},
                                             {"date", "14.10.2026 10:30"},
                                             {"text", "Radius vergrößert"},
                                             {"status", "erledigt"},
                                             {"resolvedBy", "Prüfer"}},
                                 QJsonObject{{"id", 3},
                                             {"author", "Einkauf"},
                                             {"date", "15.10.2026 14:02"},
                                             {"text", "Werkstoff auf 1.4301 umstellen, Lieferzeit beachten"},
                                             {"status", "offen"}}};
  document.pmi = QJsonArray{QJsonObject{{"id", 4}, {"kind", "dim"}, {"text", "100,00 mm"}},
                            QJsonObject{{"id", 5}, {"kind", "note"}, {"text", "Kanten gebrochen 0,5 × 45°"}},
                            QJsonObject{{"id", 6}, {"kind", "gdt"}, {"text", "⏥ 0,05 A"}},
                            QJsonObject{{"id", 7}, {"kind", "surface"}, {"text", "√ Ra 1,6"}}};
  document.approval =
      QJsonObject{{"status", "review"},
                  {"revision", "B"},
                  {"history", QJsonArray{QJsonObject{{"rev", "A"},
                                                     {"status", "released"},
                                                     {"date", "01.10.2026 08:15"},
                                                     {"by", "Prüfer"},
                                                     {"note", "Erstfreigabe"}},
                                         QJsonObject{{"rev", "A"},
                                                     {"status", "draft"},
                                                     {"date", "09.10.2026 11:40"},
                                                     {"by", "konstrukteur"},
                                                     {"note", "Geändert nach Freigabe: Bohrung bearbeiten"}},
                                         QJsonObject{{"rev", "B"},
                                                     {"status", "review"},
                                                     {"date", "14.10.2026 08:55"},
                                                     {"by", "Konstruktion"},
                                                     {"note", "Bohrbild an Gegenstück angepasst"}}}}};
}

TEST(ReviewScreens, Dialogs) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  lookAsTheProgram();
  Host h;
  fillReview(h.document());
  h.controller.commit(QStringLiteral("Laden"));
  {
    app::CommentsDialog dialog(h.host(), nullptr);
    EXPECT_EQ(
        dialogPicture(dialog, QStringLiteral("comments-dialog.png")).size() / dialog.devicePixelRatioF(),
        QSize(760, 460));
  }
  {
    app::PmiDialog dialog(h.host(), nullptr);
    EXPECT_EQ(dialogPicture(dialog, QStringLiteral("pmi-dialog.png")).size() / dialog.devicePixelRatioF(),
              QSize(560, 520));
  }
  {
    app::ApprovalDialog dialog(h.host(), nullptr);
    ASSERT_NE(dialog.warning, nullptr);
    EXPECT_EQ(
        dialogPicture(dialog, QStringLiteral("approval-dialog.png")).size() / dialog.devicePixelRatioF(),
        QSize(700, 460));
  }
}

}  // namespace
}  // namespace tvk::test
