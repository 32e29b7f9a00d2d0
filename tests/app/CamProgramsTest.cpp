// The milling core's G-code from outside: the bracket's programs in the three
// dialects written to files beside the screenshots, read back and drawn from
// above side by side.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "cam/PostProcess.h"
#include "cam/Toolpaths.h"
#include "tests/support/GcodeReader.h"
#include "tests/support/MillFixtures.h"
#include "tests/support/ModalAnswer.h"

using namespace tvk;
using namespace tvk::test;

TEST(CamPrograms, BracketProgramsWrittenReadBackAndDrawn) {
  const Bracket b = bracket();
  const std::vector<cam::Operation> ops = {b.face, b.pocket, b.contour, b.through, b.blind};
  const struct {
    const char* dialect;
    const char* file;
  } outputs[] = {
      {"linuxcnc", "bracket-linuxcnc.ngc"}, {"grbl", "bracket-grbl.gcode"}, {"fanuc", "bracket-fanuc.nc"}};

  constexpr int panel = 520, pad = 30;
  QImage picture(3 * panel, panel * 80 / 120 + 2 * pad, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(outputs[k].dialect);
    cam::Setup setup;
    setup.origin = 1;
    setup.dialect = QString::fromLatin1(outputs[k].dialect);
    std::vector<cam::Toolpath> paths;
    for (const cam::Operation& op : ops) paths.push_back(cam::computeToolpaths(setup, op, b.body));
    const QByteArray bytes =
        cam::postProcess(setup, ops, paths, b.body, QStringLiteral("Bügel – Halter")).toUtf8();
    QFile file(screenshotPath(QString::fromLatin1(outputs[k].file)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    if (k > 0) {
      for (const char c : bytes) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E));
    }

    const GcodeProgram prog = readGcode(bytes.toStdString());
    ASSERT_EQ(prog.error, "");
    // Program coordinates back to the model: the zero is the stock top's centre.
    const cam::StockBox stock = cam::stockBox(b.body, setup);
    const gp_Pnt zero = cam::zeroPoint(stock, 1);
    const double scale = (panel - 2 * pad) / (stock.xmax - stock.xmin + 20);
    const auto at = [&](double x, double y) {
      return QPointF(k * panel + pad + (x + zero.X() - stock.xmin + 10) * scale,
                     picture.height() - pad - (y + zero.Y() - stock.ymin + 10) * scale);
    };
    painter.setPen(QPen(QColor(180, 180, 180), 1));
    painter.drawRect(QRectF(at(stock.xmin - zero.X(), stock.ymax - zero.Y()),
                            at(stock.xmax - zero.X(), stock.ymin - zero.Y())));
    painter.setPen(Qt::black);
    painter.drawText(k * panel + pad, pad - 10, QString::fromLatin1(outputs[k].file));
    const QPen feed(QColor(20, 90, 200), 1.2), rapid(QColor(220, 60, 40), 0.8, Qt::DashLine);
    for (std::size_t i = 1; i < prog.moves.size(); ++i) {
      const GcodeMove& p = prog.moves[i - 1];
      const GcodeMove& m = prog.moves[i];
      if (std::isnan(p.x) || std::isnan(m.x)) continue;
      // Every move stays over the stock grown by the cutter and 1 mm.
      EXPECT_TRUE(m.x + zero.X() > stock.xmin - 12 && m.x + zero.X() < stock.xmax + 12 &&
                  m.y + zero.Y() > stock.ymin - 12 && m.y + zero.Y() < stock.ymax + 12)
          << m.line;
      painter.setPen(m.rapid ? rapid : feed);
      painter.drawLine(at(p.x, p.y), at(m.x, m.y));
    }
  }
  painter.end();
  EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("gcode-readback.png"))));
}
