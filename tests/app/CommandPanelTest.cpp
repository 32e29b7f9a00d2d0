// The feature panel: rows from the parameter definitions, value fields that
// evaluate expressions, the debounced preview, OK and cancel as undo steps,
// and the selection rows filled by picks and timeline clicks.
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "model/FeatureType.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/HangGuard.h"
#include "tests/support/SketchFixtures.h"

#include <TopExp_Explorer.hxx>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::CommandPanel;
using app::DocumentController;
using app::Pick;

// Between two buttons of a row: a gap the eye sees as one.
constexpr int kButtonGap = 6;

// A controller and a panel on it; the scene is a recorded filter and a list
// of picks the test sets.
struct PanelFixture {
  DocumentController controller;
  QList<Pick> picks;
  int filter = 51;
  int rebuilds = 0;
  QList<TopoDS_Shape> highlighted;
  std::unique_ptr<CommandPanel> panel;

  PanelFixture() {
    controller.newDocument();
    app::PanelHost host;
    host.document = [this]() -> model::Document& { return controller.document(); };
    host.commit = [this](const QString& label) { controller.commit(label); };
    host.revert = [this] { controller.revert(); };
    host.rebuild = [this] {
      ++rebuilds;
      controller.rebuild();
    };
    host.setSelectionFilter = [this](int mask) { filter = mask; };
    host.selection = [this] { return picks; };
    host.clearSelection = [this] { picks.clear(); };
    host.showFeaturePreview = [this](const QList<TopoDS_Shape>& shapes) { highlighted = shapes; };
    panel = std::make_unique<CommandPanel>(std::move(host));
  }

  model::Document& doc() { return controller.document(); }

  // Adds a feature as one undo step, as the window does before editing it.
  int committed(const char* type, const QJsonObject& params = {}) {
    const int id = doc().addFeature(QString::fromLatin1(type), params, -1)->id;
    controller.commit(QStringLiteral("vorher"));
    return id;
  }
  int added(const char* type, const QJsonObject& params = {}) {
    return doc().addFeature(QString::fromLatin1(type), params, -1)->id;
  }
  model::Feature& feature(int id) { return *doc().findFeature(id); }

  QLineEdit* valueField(const QString& label) {
    auto* layout = static_cast<QFormLayout*>(panel->form->layout());
    for (int row = 0; row < layout->rowCount(); ++row) {
      auto* text = qobject_cast<QLabel*>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
      if (text && text->text() == label)
        return layout->itemAt(row, QFormLayout::FieldRole)->widget()->findChild<QLineEdit*>();
    }
    return nullptr;
  }
  int rowCount() { return static_cast<QFormLayout*>(panel->form->layout())->rowCount(); }
};

void typeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

const model::Body& firstBody(model::Document& d) {
  return d.finalState.bodies.begin()->second;
}

TopoDS_Shape firstSub(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind, int skip = 0) {
  TopExp_Explorer it(shape, kind);
  for (int i = 0; i < skip; ++i) it.Next();
  return it.Current();
}

TEST(CommandPanelFields, ValueFieldsStoreValidTextsAndExplainInvalidOnes) {
  PanelFixture f;
  const int box = f.committed("box");
  f.panel->edit(box, false);
  QLineEdit* length = f.valueField(QStringLiteral("Länge"));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->objectName(), QStringLiteral("ValueEdit"));

  typeInto(length, QStringLiteral("12 mm"));
  EXPECT_EQ(f.feature(box).params.value("length").toString(), QStringLiteral("12 mm"));
  typeInto(length, QStringLiteral("12 m"));
  EXPECT_EQ(f.feature(box).params.value("length").toString(), QStringLiteral("12 m"));
  EXPECT_FALSE(length->property("invalid").toBool());

  typeInto(length, QStringLiteral("Breite/2"));
  QString message;
  EXPECT_FALSE(f.doc().tryEval(QStringLiteral("Breite/2"), &message));
  EXPECT_TRUE(length->property("invalid").toBool());
  EXPECT_EQ(length->toolTip(), message);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(f.feature(box).params.value("length").toString(), QStringLiteral("12 m"));

  typeInto(length, QStringLiteral("25"));
  EXPECT_FALSE(length->property("invalid").toBool());
  EXPECT_EQ(length->toolTip(), QStringLiteral("= 25"));
  EXPECT_EQ(f.feature(box).params.value("length").toString(), QStringLiteral("25"));
}

TEST(CommandPanelFields, StoredNumbersShowSixSignificantDigitsWithTheDecimalComma) {
  PanelFixture f;
  const int box = f.committed("box", {{"length", 0.1 + 0.2}, {"width", 1234567.0}});
  f.panel->edit(box, false);
  // With the decimal comma, as every number the user reads.
  EXPECT_EQ(f.valueField(QStringLiteral("Länge"))->text(), QStringLiteral("0,3"));
  EXPECT_EQ(f.valueField(QStringLiteral("Breite"))->text(), QStringLiteral("1,23457e+06"));
  // Stored "360 deg" reads as degrees; the text typed back is stored as typed.
  const int revolve = f.committed("revolve");
  f.panel->edit(revolve, false);
  EXPECT_EQ(f.valueField(QStringLiteral("Winkel"))->text(), QStringLiteral("360°"));
}

TEST(CommandPanelFields, RapidEditsLeadToOnePreviewAfterTheLast) {
  PanelFixture f;
  const int box = f.committed("box");
  f.panel->edit(box, false);
  const int before = f.rebuilds;
  QLineEdit* height = f.valueField(QStringLiteral("Höhe"));
  for (int i = 1; i <= 5; ++i) {
    typeInto(height, QStringLiteral("%1 mm").arg(10 + i));
    QTest::qWait(10);
  }
  EXPECT_EQ(f.rebuilds, before);
  EXPECT_TRUE(f.panel->previewTimer.isActive());
  EXPECT_GE(f.panel->previewTimer.remainingTime(), 60);  // restarted by the last edit
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.rebuilds > before; }, tvk::test::kHangGuardMs));
  QTest::qWait(200);
  EXPECT_EQ(f.rebuilds, before + 1);
  // An equal value schedules nothing.
  f.panel->setParam(QStringLiteral("height"), QStringLiteral("15 mm"));
  EXPECT_FALSE(f.panel->previewTimer.isActive());
}

TEST(CommandPanelFields, AChoiceRebuildsTheRowsAfterItsEventAndHiddenValuesStay) {
  PanelFixture f;
  const int fillet = f.committed("fillet", {{"radius2", "7 mm"}});
  f.panel->edit(fillet, false);
  const int rows = f.rowCount();
  QWidget* form = f.panel->form;
  auto* mode = f.panel->form->findChild<QComboBox*>();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->currentText(), QStringLiteral("Konstant"));
  mode->setCurrentIndex(1);
  EXPECT_EQ(f.panel->form, form);  // not inside the combo box's own signal
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.panel->form != form; }, tvk::test::kHangGuardMs));
  EXPECT_EQ(f.rowCount(), rows + 1);
  EXPECT_EQ(f.valueField(QStringLiteral("Endradius"))->text(), QStringLiteral("7 mm"));

  form = f.panel->form;
  f.panel->form->findChild<QComboBox*>()->setCurrentIndex(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.panel->form != form; }, tvk::test::kHangGuardMs));
  EXPECT_EQ(f.rowCount(), rows);
  EXPECT_EQ(f.feature(fillet).params.value("radius2").toString(), QStringLiteral("7 mm"));
}

TEST(CommandPanelOutcome, OkCommitsOneStepAndPutsTheRollbackBehindTheFeature) {
  struct Case {
    int rollback;  // before the new feature is added
    int expected;
  };
  for (const Case c : {Case{-1, -1}, Case{1, 2}}) {
    PanelFixture f;
    f.committed("box");
    f.committed("box");
    f.doc().rollback = c.rollback;
    f.controller.commit(QStringLiteral("Zeitachse"));
    const int box = f.doc().addFeature(QStringLiteral("box"), {}, c.rollback)->id;
    QSignalSpy finished(f.panel.get(), &CommandPanel::finished);
    f.panel->edit(box, true);
    EXPECT_TRUE(f.panel->isVisible());
    EXPECT_TRUE(f.panel->okButton->isEnabled());
    f.panel->apply();
    EXPECT_EQ(f.controller.undoLabel(), f.feature(box).name + QStringLiteral(" erstellen"));
    EXPECT_EQ(f.doc().rollback, c.expected) << c.rollback;
    EXPECT_EQ(f.panel->featureId, 0);
    EXPECT_FALSE(f.panel->isVisible());
    EXPECT_EQ(finished.count(), 1);
  }
}

TEST(CommandPanelOutcome, AFeatureThatDoesNotBuildIsNotCommittedOnlyAPromptWhileItsPicksAreEmpty) {
  PanelFixture f;
  f.committed("box");
  const int entries = f.controller.entryCount();
  const int extrude = f.added("extrude");  // no profile yet: the panel asks for one
  f.panel->edit(extrude, true);
  EXPECT_TRUE(f.feature(extrude).error.isEmpty()) << "an empty pick list is no fault of the model";
  EXPECT_FALSE(f.panel->okButton->isEnabled());
  EXPECT_TRUE(f.panel->hintLabel->text().startsWith(QStringLiteral("Auswahl: ")));
  QTest::keyClick(f.panel.get(), Qt::Key_Return);
  f.panel->apply();
  EXPECT_EQ(f.panel->featureId, extrude);
  EXPECT_EQ(f.controller.entryCount(), entries);
  EXPECT_TRUE(f.feature(extrude).error.isEmpty());

  // Cancel takes the new feature out again.
  QTest::keyClick(f.panel.get(), Qt::Key_Escape);
  EXPECT_EQ(f.doc().findFeature(extrude), nullptr);
  EXPECT_EQ(f.panel->featureId, 0);

  // An edit that makes an existing feature fail is refused as well; the
  // message stands under the field that brought it.
  const int box = f.doc().features.front()->id;
  f.panel->edit(box, false);
  QLineEdit* length = f.valueField(QStringLiteral("Länge"));
  typeInto(length, QStringLiteral("-5 mm"));
  f.panel->preview();
  const QString error = f.feature(box).error;
  ASSERT_FALSE(error.isEmpty());
  EXPECT_FALSE(f.panel->okButton->isEnabled());
  auto* message = length->parentWidget()->findChild<QLabel*>(QStringLiteral("FieldMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), error);
  EXPECT_FALSE(message->isHidden());
  QTest::keyClick(length, Qt::Key_Return);
  EXPECT_EQ(f.panel->featureId, box);
  EXPECT_EQ(f.controller.entryCount(), entries);
  QTest::keyClick(f.panel.get(), Qt::Key_Escape);
  EXPECT_TRUE(f.feature(box).error.isEmpty());
  EXPECT_EQ(f.controller.entryCount(), entries);

  // A feature that failed already when opened may still be committed.
  f.feature(box).params.insert(QStringLiteral("length"), QStringLiteral("-5 mm"));
  f.controller.commit(QStringLiteral("kaputt"));
  ASSERT_FALSE(f.feature(box).error.isEmpty());
  f.panel->edit(box, false);
  EXPECT_TRUE(f.panel->okButton->isEnabled());
  f.panel->apply();
  EXPECT_EQ(f.panel->featureId, 0);
  EXPECT_FALSE(f.panel->isVisible());
}

TEST(CommandPanelOutcome, CancelRestoresTheRollbackAndEscWhenIdleDoesNothing) {
  PanelFixture f;
  f.committed("box");
  f.committed("box");
  f.doc().rollback = 1;
  f.controller.commit(QStringLiteral("Zeitachse"));
  const int entries = f.controller.entryCount();
  const int fillet = f.doc().addFeature(QStringLiteral("fillet"), {}, 1)->id;
  f.panel->edit(fillet, true);
  EXPECT_EQ(f.doc().rollback, 1);  // picking the edges: the fillet is not built
  f.panel->cancel();
  EXPECT_EQ(f.doc().findFeature(fillet), nullptr);
  EXPECT_EQ(f.doc().rollback, 1);
  EXPECT_EQ(f.filter, 51);

  QSignalSpy finished(f.panel.get(), &CommandPanel::finished);
  QTest::keyClick(f.panel.get(), Qt::Key_Escape);
  f.panel->apply();
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(f.controller.entryCount(), entries);
  EXPECT_EQ(f.doc().features.size(), 2u);
}

// The button row sits in a column without spacing: "Abbrechen" and "OK"
// keep a gap of their own.
TEST(CommandPanelOutcome, CancelAndOkDoNotTouch) {
  PanelFixture f;
  f.panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.panel.get()));
  const QPushButton* cancelButton = nullptr;
  const QPushButton* okButton = nullptr;
  for (const QPushButton* button : f.panel->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Abbrechen")) cancelButton = button;
    if (button->text() == QStringLiteral("OK")) okButton = button;
  }
  ASSERT_TRUE(cancelButton && okButton);
  EXPECT_GE(okButton->x() - cancelButton->geometry().right() - 1, kButtonGap);
}

TEST(CommandPanelPicking, EdgesToggleFaceAndEdgeReferencesWithTheirCaptions) {
  PanelFixture f;
  f.committed("box");
  const int fillet = f.added("fillet");
  f.panel->edit(fillet, true);
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("edges"));
  EXPECT_EQ(f.filter, 3);
  EXPECT_EQ(f.doc().rollback, 1);  // the model before the fillet
  QAbstractButton* button = f.panel->selectButtons.at(QStringLiteral("edges"));
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->text(), QStringLiteral("Im Modell wählen …"));
  EXPECT_FALSE(f.panel->okButton->isEnabled());  // nothing picked yet: the new fillet cannot be built
  EXPECT_TRUE(f.feature(fillet).error.isEmpty()) << "a prompt, not an error";
  EXPECT_EQ(f.panel->hintLabel->text().toStdString(),
            "Auswahl: Kanten – im Modell anklicken (Strg/Umschalt für mehrere)");

  // A copy: the previews below replace the build state it lies in.
  const model::Body body = firstBody(f.doc());
  const Pick face{1, body.id, 0, firstSub(body.shape, TopAbs_FACE)};
  const Pick edge{2, body.id, 0, firstSub(body.shape, TopAbs_EDGE)};
  f.picks = {face};
  f.panel->acceptSelection();
  EXPECT_TRUE(f.picks.isEmpty());  // the selection is cleared
  f.picks = {edge};
  f.panel->acceptSelection();
  const QJsonArray edges = f.feature(fillet).params.value("edges").toArray();
  ASSERT_EQ(edges.size(), 2);
  EXPECT_EQ(edges[0].toObject().value("kind").toString(), QStringLiteral("face"));
  EXPECT_EQ(edges[1].toObject().value("kind").toString(), QStringLiteral("edge"));
  EXPECT_EQ(edges[1].toObject().value("body").toInt(), body.id);
  EXPECT_EQ(button->text(), QStringLiteral("2 Kanten"));
  EXPECT_TRUE(button->property("filled").toBool());
  f.panel->preview();
  EXPECT_TRUE(f.panel->okButton->isEnabled());
  EXPECT_EQ(f.panel->hintLabel->text().toStdString(),
            "Auswahl: Kanten – im Modell anklicken (Strg/Umschalt für mehrere)");

  f.picks = {face};
  f.panel->acceptSelection();
  EXPECT_EQ(button->text(), QStringLiteral("Kante von ") + f.doc().bodyName(body.id));
  // A pick the parameter does not take is dropped, the selection still cleared.
  f.picks = {Pick{5, -1}};
  f.panel->acceptSelection();
  EXPECT_TRUE(f.picks.isEmpty());
  EXPECT_EQ(f.feature(fillet).params.value("edges").toArray().size(), 1);

  f.panel->setPickKey(QString());  // the row's button again: picking stops
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(f.filter, 51);
  EXPECT_EQ(f.doc().rollback, -1);
  f.picks = {edge};
  f.panel->acceptSelection();
  EXPECT_EQ(f.feature(fillet).params.value("edges").toArray().size(), 1);

  // The clear button of an array parameter stores an empty array and picks it again.
  f.panel->buildFields();
  auto* clear = f.panel->form->findChild<QAbstractButton*>(QStringLiteral("TitleButton"));
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(f.feature(fillet).params.value("edges"), QJsonValue(QJsonArray()));
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("edges"));
  EXPECT_EQ(f.filter, 3);
}

TEST(CommandPanelPicking, ReferencesByParameterAndPickKind) {
  PanelFixture f;
  const int sketch = f.committed("sketch");
  const int revolve = f.added("revolve");
  f.panel->edit(revolve, true);
  const model::FeatureType* type = model::findFeatureType(QStringLiteral("revolve"));
  const model::ParamDef& profile = type->params[0];
  const model::ParamDef& axis = type->params[1];
  const model::ParamDef bodies(QStringLiteral("b"), QStringLiteral("Körper"), model::ParamKind::Bodies, {});
  struct Case {
    const model::ParamDef* def;
    Pick pick;
    QJsonValue expected;
  };
  const Case cases[] = {
      {&axis, Pick{10, sketch, 4}, QJsonObject{{"kind", "sketchline"}, {"sketch", sketch}, {"entity", 4}}},
      {&profile, Pick{10, sketch, 4}, QJsonObject{{"kind", "sketch"}, {"id", sketch}}},
      {&axis, Pick{6, -12}, QJsonObject{{"kind", "origin"}, {"id", -12}}},
      {&axis, Pick{8, 9}, QJsonObject{{"kind", "feature"}, {"id", 9}}},
      {&profile, Pick{9, sketch, 0, {}, 1.5, -2},
       QJsonObject{{"kind", "region"}, {"sketch", sketch}, {"pt", QJsonArray{1.5, -2}}}},
      {&bodies, Pick{4, 301}, 301},
      {&axis, Pick{4, 301}, QJsonObject{{"kind", "body"}, {"id", 301}}},
      {&axis, Pick{0, 0}, QJsonValue()},
  };
  for (const Case& c : cases) EXPECT_EQ(f.panel->referenceForPick(*c.def, c.pick), c.expected) << c.pick.kind;
  for (const auto& [kind, mask] : std::initializer_list<std::pair<int, int>>{
           {6, 0}, {7, 65}, {9, 3}, {10, 8}, {11, 17}, {12, 35}, {13, 130}, {14, 0}, {16, 384}, {17, 0}})
    EXPECT_EQ(CommandPanel::selectionMask(kind), mask) << kind;
}

TEST(CommandPanelPicking, ASingleReferenceMovesOnToTheNextEmptyParameter) {
  PanelFixture f;
  const int revolve =
      f.added("revolve", {{"profile", QJsonArray{QJsonObject{{"kind", "sketch"}, {"id", 99}}}}});
  f.panel->edit(revolve, true);
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("axis"));
  EXPECT_EQ(f.filter, 35);
  f.picks = {Pick{7, 9}, Pick{8, 9}, Pick{6, -12}};  // a datum plane is dropped; of the rest the last counts
  f.panel->acceptSelection();
  EXPECT_EQ(f.feature(revolve).params.value("axis").toObject(),
            (QJsonObject{{"kind", "origin"}, {"id", -12}}));
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("axis"));  // the advance waits for the event loop
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.panel->pickKey.isEmpty(); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(f.filter, 51);
  EXPECT_EQ(f.panel->selectButtons.at(QStringLiteral("axis"))->text(), QStringLiteral("Y-Achse"));

  // The clear button empties it and picks it again.
  auto* clear = f.panel->form->findChildren<QAbstractButton*>(QStringLiteral("TitleButton")).value(1);
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(f.feature(revolve).params.value("axis"), QJsonValue(QJsonObject()));
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("axis"));
}

TEST(CommandPanelPicking, TimelineClicksToggleFeatureIdsButNotTheEditedOne) {
  PanelFixture f;
  const int box = f.committed("box");
  const int pattern = f.added("pattern_rect");
  f.panel->edit(pattern, true);
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("features"));
  EXPECT_EQ(f.filter, 51);
  f.panel->toggleFeature(pattern);
  EXPECT_EQ(f.feature(pattern).params.value("features").toArray(), QJsonArray());
  f.panel->toggleFeature(box);
  EXPECT_EQ(f.feature(pattern).params.value("features").toArray(), QJsonArray{box});
  EXPECT_EQ(f.panel->selectButtons.at(QStringLiteral("features"))->text(), f.feature(box).name);
  // 3D picks do not land among the feature ids.
  f.picks = {Pick{6, -11}};
  f.panel->acceptSelection();
  EXPECT_EQ(f.feature(pattern).params.value("features").toArray(), QJsonArray{box});
  f.panel->toggleFeature(box);
  EXPECT_EQ(f.feature(pattern).params.value("features").toArray(), QJsonArray());
}

TEST(CommandPanelPicking, BodiesAreStoredAsPlainIdsAndToggled) {
  PanelFixture f;
  f.committed("box");
  const int pattern = f.added("pattern_rect", {{"source", "bodies"}});
  f.panel->edit(pattern, true);
  EXPECT_EQ(f.panel->pickKey, QStringLiteral("bodies"));
  EXPECT_EQ(f.filter, 8);
  const model::Body& body = firstBody(f.doc());
  f.picks = {Pick{1, body.id, 0, firstSub(body.shape, TopAbs_FACE)}};  // a face counts as its body
  f.panel->acceptSelection();
  EXPECT_EQ(f.feature(pattern).params.value("bodies").toArray(), QJsonArray{body.id});
  EXPECT_EQ(f.panel->selectButtons.at(QStringLiteral("bodies"))->text(), f.doc().bodyName(body.id));
  f.picks = {Pick{4, body.id}};
  f.panel->acceptSelection();
  EXPECT_EQ(f.feature(pattern).params.value("bodies").toArray(), QJsonArray());
}

TEST(CommandPanelPicking, ARegionStaysHighlightedWhileARegionHoldsItsPoint) {
  PanelFixture f;
  model::Feature* sketch = f.doc().addSketch(model::datumRef(model::OriginXY), -1);
  addRectangle(*sketch->sketch, {0, 0}, {20, 10});
  const int sketchId = sketch->id;
  f.controller.commit(QStringLiteral("Skizze"));
  const QJsonObject region{{"kind", "region"}, {"sketch", sketchId}, {"pt", QJsonArray{5, 5}}};
  const int extrude = f.added("extrude", {{"profile", QJsonArray{region}}});
  f.panel->edit(extrude, true);
  f.panel->setPickKey(QStringLiteral("profile"));
  EXPECT_EQ(f.filter, 65);
  ASSERT_EQ(f.highlighted.size(), 1);

  // The sketch grows: the point is still inside.
  model::Feature& s = f.feature(sketchId);
  s.sketch->entities.clear();
  s.sketch->constraints.clear();
  addRectangle(*s.sketch, {-5, -5}, {40, 30});
  f.panel->preview();
  EXPECT_EQ(f.highlighted.size(), 1);

  // It moves away from the point: nothing left to show, the reference stays.
  s.sketch->entities.clear();
  s.sketch->constraints.clear();
  addRectangle(*s.sketch, {50, 50}, {60, 60});
  f.panel->preview();
  EXPECT_TRUE(f.highlighted.isEmpty());
  EXPECT_EQ(f.feature(extrude).params.value("profile").toArray(), QJsonArray{region});
}

}  // namespace
}  // namespace tvk::test
namespace tvk::test {
namespace {

// Every type's panel with its defaults: no choice, selection caption or
// label is cut off, however long the labels beside them (a gear's "Gegenrad:
// Zähnezahl (0 = keins)" once left its plane "XY-Eb" and "Neuer Körp"), and
// the form stays within the panel. A choice too long for the panel at all
// fills the row and opens a list wide enough for it.
TEST(CommandPanelLook, EveryPanelShowsItsChoicesCaptionsAndLabelsWhole) {
  PanelFixture f;
  f.panel->resize(f.panel->width(), 900);
  f.panel->show();
  for (const model::FeatureType& type : model::featureRegistry()) {
    SCOPED_TRACE(type.key.toStdString());
    f.panel->edit(f.added(type.key.toLatin1().constData()), true);
    QApplication::processEvents();
    auto* layout = static_cast<QFormLayout*>(f.panel->form->layout());
    const int room = f.panel->form->parentWidget()->width();
    EXPECT_LE(f.panel->form->width(), room);
    for (int row = 0; row < layout->rowCount(); ++row) {
      if (QLayoutItem* item = layout->itemAt(row, QFormLayout::LabelRole)) {
        auto* label = static_cast<QLabel*>(item->widget());
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
      }
      QLayoutItem* item = layout->itemAt(row, QFormLayout::FieldRole);
      if (!item) continue;
      if (auto* combo = qobject_cast<QComboBox*>(item->widget())) {
        for (int i = 0; i < combo->count(); ++i) {
          // The text, the drop-down arrow and the frame.
          const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i)) + 30;
          if (combo->width() < room - 20) {
            EXPECT_LE(needed, combo->width()) << combo->itemText(i).toStdString();
          } else {
            EXPECT_LE(needed, combo->view()->minimumWidth()) << combo->itemText(i).toStdString();
          }
        }
      }
      for (QPushButton* button : item->widget()->findChildren<QPushButton*>()) {
        const int needed =
            button->fontMetrics().horizontalAdvance(button->text()) + button->iconSize().width() + 16;
        EXPECT_LE(needed, button->width()) << button->text().toStdString();
      }
    }
    f.panel->cancel();
  }
}

}  // namespace
}  // namespace tvk::test
