// The sketch editor's tools on its tool stack: each one entered alone, Escape
// dropping a pending step before it leaves the tool, another tool replacing
// it — and none of this reaching the sketch or its undo history.
#include "app/shell/ActiveTools.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/ReferenceImage.h"
#include "app/sketcher/SketchTools.h"
#include "app/view/Viewer.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/SketchWindowFixture.h"

#include <QImage>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tvk::test {
namespace {

using app::SketchEditor;
using sketch::Vec2;

class SketchToolStack : public SketchWindowFixture {
 protected:
  bool escape() {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    return editor->keyPress(&event);
  }

  // A press and release through the view, as the user clicks.
  void click(Vec2 p) {
    app::Viewer* viewer = window->context().viewer();
    const QPointF at(pixel(p));
    for (const auto& [type, button, buttons] :
         {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
          std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
      QMouseEvent event(type, at, viewer->mapToGlobal(at), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(viewer, &event);
    }
  }

  std::vector<SketchEditor::Tool> entered() const {
    std::vector<SketchEditor::Tool> tools;
    for (int t = SketchEditor::Line; t <= SketchEditor::ImageMove; ++t)
      if (editor->toolEntered(SketchEditor::Tool(t))) tools.push_back(SketchEditor::Tool(t));
    return tools;
  }

  bool pending(SketchEditor::Tool tool) const {
    const app::SketchTool& state = editor->toolOf<app::SketchTool>(tool);
    return !state.clickPoints.empty() || !state.clickSnaps.empty() || !state.picks.empty();
  }

  // A grey 40 × 20 mm image around the origin, for the image tools.
  void addReferenceImage() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::gray);
    editor->setImageBlock(QJsonObject{{QStringLiteral("data"), app::encodeReferenceImage(image)},
                                      {QStringLiteral("x"), -20},
                                      {QStringLiteral("y"), -10},
                                      {QStringLiteral("w"), 40},
                                      {QStringLiteral("h"), 20}});
  }

  // Chooses the tool as its command does.
  void choose(SketchEditor::Tool tool, sketch::ConstraintType kind) {
    if (tool == SketchEditor::Constraint)
      editor->startConstraintTool(kind);
    else
      editor->setTool(tool);
  }
};

TEST_F(SketchToolStack, EachToolIsEnteredAndLeftThroughTheStack) {
  // A line to pick and an image to calibrate and move.
  addReferenceImage();
  const int line = sketch().addLine(Vec2{-20, -30}, Vec2{20, -30});
  editor->refresh();
  const Vec2 onLine{0, -30};
  const Vec2 free{7, 11};

  struct Case {
    SketchEditor::Tool tool;
    SketchEditor::Tool second;
    // Where a click leaves something pending (a click or a pick); none for
    // the tools whose click does its work at once.
    bool takesAClick;
    Vec2 where;
  };
  const Case cases[] = {
      {SketchEditor::Line, SketchEditor::Rect, true, free},
      {SketchEditor::Rect, SketchEditor::RectCenter, true, free},
      {SketchEditor::RectCenter, SketchEditor::Circle, true, free},
      {SketchEditor::Circle, SketchEditor::Circle3, true, free},
      {SketchEditor::Circle3, SketchEditor::Arc3, true, free},
      {SketchEditor::Arc3, SketchEditor::ArcCenter, true, free},
      {SketchEditor::ArcCenter, SketchEditor::Point, true, free},
      {SketchEditor::Point, SketchEditor::Polygon, false, free},
      {SketchEditor::Polygon, SketchEditor::Slot, true, free},
      {SketchEditor::Slot, SketchEditor::Trim, true, free},
      {SketchEditor::Trim, SketchEditor::Fillet, false, free},
      {SketchEditor::Fillet, SketchEditor::Dimension, false, free},
      {SketchEditor::Dimension, SketchEditor::Constraint, true, onLine},
      {SketchEditor::Constraint, SketchEditor::Project, true, onLine},
      {SketchEditor::Project, SketchEditor::Ellipse, false, free},
      {SketchEditor::Ellipse, SketchEditor::Spline, true, free},
      {SketchEditor::Spline, SketchEditor::MirrorAxis, true, free},
      {SketchEditor::MirrorAxis, SketchEditor::TextPlace, false, free},
      {SketchEditor::TextPlace, SketchEditor::ImageCalibrate, false, free},
      {SketchEditor::ImageCalibrate, SketchEditor::ImageMove, true, free},
      {SketchEditor::ImageMove, SketchEditor::Line, true, free},
  };
  ASSERT_EQ(std::size(cases), size_t(SketchEditor::ImageMove));
  const size_t undoSteps = editor->undoStack().size();
  const size_t entities = sketch().entities.size();
  const QString sketchEntry = QStringLiteral("sketch");

  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.tool));
    // Parallel needs two lines: one pick stays pending.
    choose(c.tool, sketch::Parallel);
    ASSERT_EQ(editor->tool(), c.tool);
    EXPECT_EQ(entered(), std::vector{c.tool});
    if (c.takesAClick) {
      click(c.where);
      ASSERT_TRUE(pending(c.tool));
      EXPECT_TRUE(escape());
      EXPECT_EQ(editor->tool(), c.tool);
      EXPECT_EQ(entered(), std::vector{c.tool});
      EXPECT_FALSE(pending(c.tool));
    }
    EXPECT_TRUE(escape());
    EXPECT_EQ(editor->tool(), SketchEditor::Select);
    EXPECT_TRUE(entered().empty());
    // Escape ends the tool, never the sketch.
    EXPECT_TRUE(window->context().tools().isOpen(sketchEntry));

    choose(c.tool, sketch::Parallel);
    if (c.takesAClick) click(c.where);
    choose(c.second, sketch::Parallel);
    EXPECT_EQ(editor->tool(), c.second);
    EXPECT_EQ(entered(), std::vector{c.second});
    EXPECT_FALSE(pending(c.tool));
    EXPECT_FALSE(pending(c.second));
    editor->setTool(SketchEditor::Select);
    EXPECT_TRUE(entered().empty());

    EXPECT_EQ(editor->undoStack().size(), undoSteps);
    EXPECT_EQ(sketch().entities.size(), entities);
    EXPECT_TRUE(sketch().constraints.empty());
    ASSERT_NE(sketch().findEntity(line), nullptr);
  }
}

// What a tool draws between its first click and the cursor: every drawing
// tool shows its shape once it has a click, and nothing of it once Escape has
// dropped the click.
TEST_F(SketchToolStack, EachDrawingToolPreviewsItsShapeFromThePendingClick) {
  addReferenceImage();
  editor->textHeight() = 8;
  editor->text() = QStringLiteral("Tarvik");
  const Vec2 first{-12, -6};
  const Vec2 cursor{9, 7};
  const auto preview = [this] {
    QImage shot(window->context().viewer()->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    editor->paintToolPreview(&painter);
    painter.end();
    int painted = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) painted += qAlpha(shot.pixel(x, y)) > 0 ? 1 : 0;
    return std::pair{painted, shot};
  };
  const auto moveTo = [this](Vec2 p) {
    app::Viewer* viewer = window->context().viewer();
    const QPointF at(pixel(p));
    QMouseEvent event(QEvent::MouseMove, at, viewer->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewer, &event);
  };

  const SketchEditor::Tool tools[] = {
      SketchEditor::Line,      SketchEditor::Rect,    SketchEditor::RectCenter, SketchEditor::Circle,
      SketchEditor::Circle3,   SketchEditor::Arc3,    SketchEditor::ArcCenter,  SketchEditor::Polygon,
      SketchEditor::Slot,      SketchEditor::Ellipse, SketchEditor::Spline,     SketchEditor::ImageCalibrate,
      SketchEditor::ImageMove,
  };
  // The previews side by side, for looking at.
  const QRect around = QRect(pixel(first), pixel(cursor)).normalized().adjusted(-140, -140, 140, 140);
  QImage sheet(around.width() * 5, around.height() * 3, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter montage(&sheet);
  int n = 0;
  for (const SketchEditor::Tool tool : tools) {
    SCOPED_TRACE(int(tool));
    editor->setTool(tool);
    click(first);
    moveTo(cursor);
    const auto [drawn, shot] = preview();
    montage.drawImage(QPoint(n % 5 * around.width(), n / 5 * around.height()), shot.copy(around));
    ++n;
    EXPECT_TRUE(escape());
    moveTo(cursor);
    EXPECT_GT(drawn, preview().first + 20);
    editor->setTool(SketchEditor::Select);
  }
  // The text follows the cursor before any click.
  editor->setTool(SketchEditor::TextPlace);
  moveTo(cursor);
  const auto [text, shot] = preview();
  montage.drawImage(QPoint(n % 5 * around.width(), n / 5 * around.height()), shot.copy(around));
  montage.end();
  EXPECT_GT(text, 20);
  EXPECT_TRUE(sketch().entities.empty());
  EXPECT_TRUE(sheet.save(screenshotPath(QStringLiteral("sketch-tool-previews.png"))));
}

}  // namespace
}  // namespace tvk::test
