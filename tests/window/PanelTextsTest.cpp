// The German texts of the narrow panels shown whole, on the small and the
// common screen: the mate panel's fields and pick buttons and the analysis
// panel's choices, each at least as wide and tall as its text needs. Pictures go to
// build/screens/ to be looked at.
#include "app/analysis/AnalysisPanelWidget.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "app/view/GrabWidgetImage.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/ComponentFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// Wide and tall enough for what it shows: a button or combo box no smaller
// than the size its text asks for; a squeezed height cuts the descenders.
void showsWhole(const QWidget* widget, const QString& what) {
  EXPECT_GE(widget->width(), widget->sizeHint().width()) << what.toStdString();
  EXPECT_GE(widget->height(), widget->sizeHint().height()) << what.toStdString();
}

TEST(PanelTexts, MateAndAnalysisPanelsShowTheirTextsWhole) {
  auto window = shownWindow();
  for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
    const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    SCOPED_TRACE(tag.toStdString());
    window->resize(size);
    twoBlocks(*window, QStringLiteral("Lagerblock:%1"), 40, 30, 20);
    window->startMate(QStringLiteral("planar"));
    QWidget* mate = window->matePanel();
    ASSERT_NE(mate, nullptr);
    QTest::qWait(50);
    for (QPushButton* button : mate->findChildren<QPushButton*>(QStringLiteral("SelectButton")))
      showsWhole(button, button->text());
    for (QComboBox* box : mate->findChildren<QComboBox*>()) showsWhole(box, box->currentText());
    for (QLineEdit* edit : mate->findChildren<QLineEdit*>()) showsWhole(edit, edit->text());
    EXPECT_TRUE(
        grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("mate-panel-%1.png").arg(tag))));
    QTest::keyClick(mate, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->matePanel() == nullptr; }, tvk::test::kHangGuardMs));

    addBox(*window, 0, 0, 30);
    // The longest choice of the analysis and its direction both show.
    auto* panel = qobject_cast<app::AnalysisPanelWidget*>(window->openAnalysisPanel(4));
    ASSERT_NE(panel, nullptr);
    QTest::qWait(50);
    for (QComboBox* box : panel->findChildren<QComboBox*>())
      if (box->isVisible()) showsWhole(box, box->currentText());
    EXPECT_TRUE(
        grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("analysis-panel-%1.png").arg(tag))));
    panel->modeBox->setCurrentIndex(1);
    QTest::qWait(50);
    for (QComboBox* box : panel->findChildren<QComboBox*>())
      if (box->isVisible()) showsWhole(box, box->currentText());
    window->context().tools().remove(QStringLiteral("analysis"));
  }
}

}  // namespace
}  // namespace tvk::test
