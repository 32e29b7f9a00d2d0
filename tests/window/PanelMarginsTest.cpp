// The texts of the panels over the view and of the dialogs keep the theme's
// margin from the border of the frame they sit in: a new user saw a footer
// text touch its panel's left border.
#include "app/analysis/AnalysisPanelWidget.h"
#include "app/panel/AreaPanels.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "app/view/GrabWidgetImage.h"
#include "tests/support/AnalysisShapes.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

// The inner margin of the panels' and dialogs' rows.
constexpr int kMargin = 14;

// Where the label's text starts, in the frame's pixels: a right-aligned or
// centred text wider than its label starts left of it.
int textLeft(const QLabel* label, const QWidget* frame) {
  const QRect contents = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
  int left = contents.left() + std::max(0, label->indent());
  if (!label->wordWrap() && (label->alignment() & (Qt::AlignRight | Qt::AlignHCenter))) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText)
      document.setHtml(label->text());
    else
      document.setPlainText(label->text());
    const int width = int(std::ceil(document.idealWidth()));
    left = label->alignment() & Qt::AlignRight ? contents.right() + 1 - width
                                               : contents.left() + (contents.width() - width) / 2;
  }
  return label->mapTo(frame, QPoint(left, 0)).x();
}

// The texts of the frame that start nearer to its left border than the margin.
QStringList tightTexts(const QWidget* frame) {
  QStringList tight;
  for (const QLabel* label : frame->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(frame) || label->text().trimmed().isEmpty()) continue;
    const int left = textLeft(label, frame);
    if (left < kMargin) tight << QStringLiteral("„%1“ at %2 px").arg(label->text().left(40)).arg(left);
  }
  return tight;
}

QDialog* shownDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

TEST(PanelMargins, TextsKeepTheThemeMarginFromTheFrameBorder) {
  auto window = shownWindow();
  window->resize(1280, 720);
  app::WindowContext& context = window->context();
  addImportedBody(*window, tvk::test::tube(20, 18, 10), QStringLiteral("Rohr"));
  context.scene()->flush();

  struct Case {
    const char* name;
    std::function<QWidget*()> open;
  };
  const auto feature = [&](const char* type) {
    return [&, type]() -> QWidget* {
      window->createFeature(QString::fromLatin1(type), {});
      return context.commandPanel();
    };
  };
  const auto analysis = [&](int mode) {
    return [&, mode]() -> QWidget* {
      auto* panel = qobject_cast<app::AnalysisPanelWidget*>(window->openAnalysisPanel(mode));
      if (panel && mode == 0) panel->evaluate();
      return panel;
    };
  };
  const Case cases[] = {
      {"extrusion, its pick hint", feature("extrude")},
      {"hole, no points", feature("hole")},
      {"pattern", feature("pattern_rect")},
      {"wall thickness with its result", analysis(0)},
      {"draft", analysis(1)},
      {"comparison", analysis(3)},
      {"simulation", [&]() -> QWidget* { return window->openSimulationPanel(); }},
      {"milling with its example",
       [&]() -> QWidget* {
         auto* panel = qobject_cast<app::CamPanel*>(window->openCamPanel());
         if (panel) panel->createExample();
         return panel;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* frame = c.open();
    ASSERT_NE(frame, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), 2000);
    const QStringList tight = tightTexts(frame);
    EXPECT_TRUE(tight.isEmpty()) << tight.join(QStringLiteral("; ")).toStdString();
    const QPointer<QWidget> open = frame;
    while (context.tools().closeTop()) {
    }
    QTRY_VERIFY_WITH_TIMEOUT(open.isNull() || !open->isVisible(), 2000);
  }

  // The dialogs' button rows and hints, an error in the parameters' footer.
  for (const char* command : {"parameters", "render", "mass", "appearance"}) {
    SCOPED_TRACE(command);
    QStringList tight{QStringLiteral("not shown")};
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY_WITH_TIMEOUT(shownDialog() != nullptr, 3000);
      tight = tightTexts(shownDialog());
      shownDialog()->reject();
    });
    context.commands().action(QString::fromLatin1(command))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(shownDialog() == nullptr, 5000);
    EXPECT_TRUE(tight.isEmpty()) << tight.join(QStringLiteral("; ")).toStdString();
  }
}

}  // namespace
}  // namespace tvk::test
