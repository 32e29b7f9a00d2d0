// A shown drawing window on a 50 × 30 × 20 mm box with its front view alone
// at (150, 150) on an A3 sheet at 1:1, and clicks on its canvas in sheet
// millimetres, for the tests of the click tools.
#pragma once

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "tests/app/DrawingFixtures.h"

namespace tvk::test {

struct FrontViewTools : ::testing::Test {
  BoxDocument doc{50, 30, 20};
  WindowGuard w{doc.controller};
  drawing::View* front = nullptr;

  void SetUp() override {
    drawing::Sheet& sheet = w->currentSheet();
    sheet.views = {view(sheet.next++, drawing::ViewFront, 150, 150)};
    sheet.scale = 1;
    sheet.notes.clear();
    w->recordChange(QStringLiteral("Ansicht"));
    w->resize(1400, 900);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
    w->canvas()->fitSheet();
    front = &w->currentSheet().views.front();
    w->geometry(*front);
  }
  drawing::Sheet& sheet() { return w->currentSheet(); }
  QPoint pixel(drawing::P2 p) {
    const QPointF q = w->canvas()->sheetTransform().map(QPointF(p.x, p.y));
    return {int(std::lround(q.x())), int(std::lround(q.y()))};
  }
  // The sheet point the canvas reads for the click's pixel.
  drawing::P2 clicked(drawing::P2 p) {
    const QPointF q = w->canvas()->sheetTransform().inverted().map(QPointF(pixel(p)));
    return {q.x(), q.y()};
  }
  void click(drawing::P2 p) { QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, pixel(p)); }
  QString hint() { return w->hintLabel()->text(); }
};

}  // namespace tvk::test
