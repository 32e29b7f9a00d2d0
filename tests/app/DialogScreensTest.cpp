// Pictures of the parameters and appearance dialogs on a small part with two
// bodies, rendered on an X server (Xvfb under scripts/test) and kept in
// build/screens/ for a look by eye.
#include "app/dialogs/AppearanceDialog.h"
#include "app/dialogs/ParametersDialog.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "sketch/Sketch.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// Puts a small document together in memory, then opens two dialogs on the same controller, one
// after the other, and checks the logical size of each picture. The test body passes through two
// processes: the outer one only makes sure there is a display and runs the same test again on the
// xcb platform, and the child does the building and drawing. The commit has to come before the
// dialogs are constructed, so that both start from the finished document.
model::Parameter param(const char* name, const char* expr, const char* comment) {
  model::Parameter p;
  p.name = QString::fromUtf8(name);
  p.expr = QString::fromUtf8(expr);
  p.comment = QString::fromUtf8(comment);
  return p;
}

TEST(Screens, ParametersAndAppearanceDialogs) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  lookAsTheProgram();
  app::DocumentController c;
  model::Document& doc = c.document();
  model::Feature* sketch = doc.addSketch(QJsonObject{{"kind", "origin"}, {"id", -1}}, -1);
  sketch::Sketch& s = *sketch->sketch;
  const auto a = s.addPoint({0, 0}, true);
  const auto b = s.addPoint({80, 0}, true);
  const auto top = s.addPoint({0, 40}, true);
  const auto base = s.addLine(a, b);
  const auto side = s.addLine(a, top);
  // The constraint values match the points as placed: 80 from (0, 0) to (80, 0), and pi/2 radians
  // between the horizontal and the vertical line.
  s.addConstraint(sketch::Distance, a, b, -1, 80);
  s.addConstraint(sketch::Angle, base, side, -1, 1.5707963267948966);
  doc.addFeature(QStringLiteral("box"), {}, -1);
  doc.addFeature(QStringLiteral("cylinder"), {}, -1);
  doc.bodyNames[200] = QStringLiteral("Lagerbuchse");
  // "Höhe" is listed twice on purpose, so the table has a duplicate name to show next to the valid
  // rows.
  doc.parameters = {param("Breite", "80 mm", "Außenmaß des Gehäuses"), param("Höhe", "Breite / 2", ""),
                    param("Wandstärke", "2.5", "für Spritzguss"), param("Bohrung", "d1 / 4 + 0.2", ""),
                    param("Höhe", "3", "doppelt")};
  c.commit(QStringLiteral("Teil"));

  app::ParametersDialog parameters(&c, nullptr);
  const QImage parametersImage = dialogPicture(parameters, QStringLiteral("parameters.png"));
  // The picture is measured in device pixels. Dividing by the ratio gives the logical size, so
  // 1440 x 960 at ratio 2 also counts as 720 x 480.
  EXPECT_EQ(parametersImage.size() / parametersImage.devicePixelRatio(), QSize(720, 480));

  app::AppearanceDialog appearance(&c, 200, nullptr);
  const QImage appearanceImage = dialogPicture(appearance, QStringLiteral("appearance.png"));
  EXPECT_EQ(appearanceImage.size() / appearanceImage.devicePixelRatio(), QSize(460, 340));
}

}  // namespace
}  // namespace tvk::test
