// G-code of the milling core: whole programs in the three dialects written by
// hand, programs of the bracket read back by an independent reader and cut
// in the material-removal simulator, the bytes a control reads, tool changes
// and numbers.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <map>

#include "cam/PostProcess.h"
#include "cam/Toolpaths.h"
#include "tests/support/GcodeReader.h"
#include "tests/support/MillChecks.h"
#include "tests/support/MillFixtures.h"

using namespace tvk;
using namespace tvk::test;
using cam::Operation;

namespace {

// The program's lines with the date of the header masked.
QStringList linesOf(QString program) {
  program.replace(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")),
                  QStringLiteral("DATE"));
  EXPECT_TRUE(program.endsWith(QLatin1Char('\n')));
  QStringList lines = program.split(QLatin1Char('\n'));
  lines.removeLast();
  return lines;
}

void expectLines(const QStringList& got, const QStringList& expected) {
  for (int i = 0; i < std::max(got.size(), expected.size()); ++i)
    EXPECT_EQ(got.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
}

cam::Toolpath path(std::vector<cam::Move> moves, double minutes = 0) {
  cam::Toolpath tp;
  tp.moves = std::move(moves);
  tp.ok = true;
  tp.minutes = minutes;
  return tp;
}

Operation withTool(int no, double rpm, int kind = Operation::FaceMill) {
  Operation op;
  op.kind = kind;
  op.tool.no = no;
  op.tool.rpm = rpm;
  return op;
}

}  // namespace

TEST(CamPost, HandWrittenProgramsInThreeDialects) {
  // 70 × 40 × 15 body with two ⌀5 through holes; stock X −2…72, Y −2…42,
  // Z 0…17; origin 1 puts the zero at (35, 20, 17), safe Z at 5, change Z at 25.
  TopoDS_Shape body = cut(cut(box(0, 0, 0, 70, 40, 15), rod(20, 20, 5, -1, 16)), rod(50, 20, 5, -1, 16));
  cam::Setup setup;
  setup.origin = 1;
  Operation face = withTool(3, 9000);
  face.tool.d = 25;
  Operation drill = withTool(5, 3000, Operation::Drill);
  drill.tool.type = 1;
  drill.tool.d = 5;
  drill.peck = 4;
  drill.faces = cylinders(body, 5);
  const std::vector<Operation> ops = {face, drill};

  // Face milling: one level at z 15 (−2), step 11.25, rows at y −2, 9.25, 20.5,
  // 31.75, 42 (−22 … 22), x from −15.5 to 85.5 (±50.5). Time: 1/250 + (5 × 101
  // + 44)/800 + 13/5000. Drilling: holes at x −15 and 15, entered at 18 (1),
  // pecks to 11, 7, 3, −1 (−6 … −18) back to 16 (−1), through to 15 − 17 −
  // (2.5 / tan 59° + 0.5) = −19.002. Time: 2 × 64.0022/250 + 174.0044/5000.
  // Total 0.6929 + 0.5468 = 1.2 min.
  const QStringList faceMoves = {"G0 X-50.500 Y-22.000 Z5.000",
                                 "G0 Z-1.000",
                                 "G1 Z-2.000 F250",
                                 "G1 X50.500 F800",
                                 "G1 Y-10.750",
                                 "G1 X-50.500",
                                 "G1 Y0.500",
                                 "G1 X50.500",
                                 "G1 Y11.750",
                                 "G1 X-50.500",
                                 "G1 Y22.000",
                                 "G1 X50.500",
                                 "G0 Z5.000"};
  const QStringList pecks = {"G0 Z1.000",  "G1 Z-6.000",  "G0 Z-1.000", "G1 Z-10.000",
                             "G0 Z-1.000", "G1 Z-14.000", "G0 Z-1.000", "G1 Z-18.000",
                             "G0 Z-1.000", "G1 Z-19.002", "G0 Z5.000"};
  QStringList drillMoves = {"G0 X-15.000 Y0.000 Z5.000"};
  drillMoves << pecks;
  drillMoves[2] = "G1 Z-6.000 F250";
  drillMoves << "G0 X15.000" << pecks;

  const QStringList linuxcnc =
      QStringList{"(Halter – Tarvik CAM DATE)",
                  "(Rohteil 74.000 x 44.000 x 17.000 mm, Nullpunkt Oberseite Mitte)",
                  "(Geschätzte Laufzeit 1.2 min)",
                  "G21 G90 G17 G40 G49 G80 G94",
                  "(1: Planfräsen – Schaftfräser ⌀25)",
                  "G0 Z25.000",
                  "M5 M9",
                  "T3 M6",
                  "G43 H3",
                  "S9000 M3",
                  "M8"}
      << faceMoves
      << QStringList{"(2: Bohren – Bohrer ⌀5)", "G0 Z25.000", "M5 M9", "T5 M6", "G43 H5", "S3000 M3", "M8"}
      << drillMoves << QStringList{"G0 Z25.000", "M5 M9", "M30"};
  const QStringList grbl = QStringList{"; Halter - Tarvik CAM DATE",
                                       "; Rohteil 74.000 x 44.000 x 17.000 mm, Nullpunkt Oberseite Mitte",
                                       "; Geschaetzte Laufzeit 1.2 min",
                                       "G21 G90 G17 G94",
                                       "; 1: Planfraesen - Schaftfraeser D25",
                                       "G0 Z25.000",
                                       "M5",
                                       "; Werkzeug 3 einsetzen: Schaftfraeser D25",
                                       "M0",
                                       "S9000 M3"}
                           << faceMoves
                           << QStringList{"; 2: Bohren - Bohrer D5",           "G0 Z25.000", "M5",
                                          "; Werkzeug 5 einsetzen: Bohrer D5", "M0",         "S3000 M3"}
                           << drillMoves << QStringList{"G0 Z25.000", "M5", "M30"};
  const QStringList fanuc =
      QStringList{"%",
                  "O1000",
                  "(Halter - Tarvik CAM DATE)",
                  "(Geschaetzte Laufzeit 1.2 min)",
                  "(Rohteil 74.000 x 44.000 x 17.000 mm, Nullpunkt Oberseite Mitte)",
                  "G21 G90 G17 G40 G49 G80 G94",
                  "(1: Planfraesen - Schaftfraeser D25)",
                  "G0 Z25.000",
                  "M5",
                  "M9",
                  "T3 M6",
                  "G43 H3",
                  "S9000 M3",
                  "M8"}
      << faceMoves
      << QStringList{"(2: Bohren - Bohrer D5)", "G0 Z25.000", "M5", "M9", "T5 M6", "G43 H5", "S3000 M3", "M8"}
      << drillMoves << QStringList{"G0 Z25.000", "M5", "M9", "M30", "%"};

  std::vector<cam::Toolpath> paths;
  for (const Operation& op : ops) paths.push_back(cam::computeToolpaths(setup, op, body));
  ASSERT_TRUE(paths[1].ok) << paths[1].error.toStdString();
  for (const auto& [dialect, expected] :
       {std::pair{"linuxcnc", linuxcnc}, {"grbl", grbl}, {"fanuc", fanuc}}) {
    SCOPED_TRACE(dialect);
    setup.dialect = QString::fromLatin1(dialect);
    expectLines(linesOf(cam::postProcess(setup, ops, paths, body, QStringLiteral("Halter"))), expected);
  }
  // Dialect names are compared exactly.
  setup.dialect = QStringLiteral("GRBL");
  expectLines(linesOf(cam::postProcess(setup, ops, paths, body, QStringLiteral("Halter"))), linuxcnc);
}

TEST(CamPost, FaceMillingExampleProgram) {
  Operation op = withTool(1, 9000);
  op.tool.d = 10;
  op.tool.stepover = 0.4;
  const TopoDS_Shape body = box(2, 2, 0, 36, 6, 10);
  const cam::Setup setup;
  const QStringList expected = {"(Halter – Tarvik CAM DATE)",
                                "(Rohteil 40.000 x 10.000 x 12.000 mm, Nullpunkt Oberseite Ecke links vorn)",
                                "(Geschätzte Laufzeit 0.3 min)",
                                "G21 G90 G17 G40 G49 G80 G94",
                                "(1: Planfräsen – Schaftfräser ⌀10)",
                                "G0 Z25.000",
                                "M5 M9",
                                "T1 M6",
                                "G43 H1",
                                "S9000 M3",
                                "M8",
                                "G0 X-6.000 Y0.000 Z5.000",
                                "G0 Z-1.000",
                                "G1 Z-2.000 F250",
                                "G1 X46.000 F800",
                                "G1 Y4.000",
                                "G1 X-6.000",
                                "G1 Y8.000",
                                "G1 X46.000",
                                "G1 Y10.000",
                                "G1 X-6.000",
                                "G0 Z5.000",
                                "G0 Z25.000",
                                "M5 M9",
                                "M30"};
  expectLines(linesOf(cam::postProcess(setup, {op}, {cam::computeToolpaths(setup, op, body)}, body,
                                       QStringLiteral("Halter"))),
              expected);
}

TEST(CamPost, BracketReadBackAndSimulated) {
  const Bracket b = bracket();
  const std::vector<Operation> ops = {b.face, b.pocket, b.contour, b.through, b.blind};
  for (const char* dialect : {"linuxcnc", "grbl", "fanuc"})
    for (const int origin : {0, 1, 2}) {
      SCOPED_TRACE(std::string(dialect) + " origin " + std::to_string(origin));
      cam::Setup setup;
      setup.dialect = QString::fromLatin1(dialect);
      setup.origin = origin;
      std::vector<cam::Toolpath> paths;
      for (const Operation& op : ops) paths.push_back(cam::computeToolpaths(setup, op, b.body));
      const QString text = cam::postProcess(setup, ops, paths, b.body, QStringLiteral("Bügel"));
      const GcodeProgram prog = readGcode(text.toStdString());
      ASSERT_EQ(prog.error, "");
      const cam::StockBox stock = cam::stockBox(b.body, setup);
      const gp_Pnt zero = cam::zeroPoint(stock, origin);
      const double changeZ = stock.zmax + 25 - zero.Z();
      const bool grbl = setup.dialect == QLatin1String("grbl");

      // The program's moves apart from the tool-change retracts, operation by operation.
      std::size_t r = 0;
      double minutes = 0;
      MillSimulator sim(stock.xmin, stock.ymin, stock.xmax, stock.ymax, stock.zmax);
      for (std::size_t k = 0; k < ops.size(); ++k) {
        const cam::Tool& tool = ops[k].tool;
        // Each tool change goes up to the change height first.
        ASSERT_LT(r, prog.moves.size());
        EXPECT_NEAR(prog.moves[r].z, changeZ, 5e-4);
        EXPECT_TRUE(prog.moves[r].rapid);
        ++r;
        std::vector<SimMove> cutMoves;
        double lx = 1e300, ly = 1e300, lz = 1e300;
        bool first = true;
        for (const cam::Move& m : paths[k].moves) {
          const double x = m.x - zero.X(), y = m.y - zero.Y(), z = m.z - zero.Z();
          if (std::abs(x - lx) <= 5e-4 && std::abs(y - ly) <= 5e-4 && std::abs(z - lz) <= 5e-4) continue;
          lx = x, ly = y, lz = z;
          ASSERT_LT(r, prog.moves.size());
          const GcodeMove& g = prog.moves[r];
          EXPECT_TRUE(std::abs(g.x - x) < 5e-4 && std::abs(g.y - y) < 5e-4 && std::abs(g.z - z) < 5e-4)
              << "line " << g.line << ": (" << g.x << ", " << g.y << ", " << g.z << ") for (" << x << ", "
              << y << ", " << z << ")";
          EXPECT_EQ(g.rapid, m.mode == cam::Move::Rapid) << g.line;
          if (g.rapid) {
            EXPECT_FALSE(g.hasF) << g.line;
          } else {
            EXPECT_EQ(g.feed, std::trunc(m.feed)) << g.line;
            EXPECT_EQ(g.spindle, std::trunc(tool.rpm)) << g.line;
          }
          if (!grbl) {
            EXPECT_EQ(g.tool, tool.no) << g.line;
            EXPECT_EQ(g.h, tool.no) << g.line;
          }
          // The estimate's sum: every move but an operation's first.
          if (!first) {
            const GcodeMove& p = prog.moves[r - 1];
            const double s =
                std::sqrt((g.x - p.x) * (g.x - p.x) + (g.y - p.y) * (g.y - p.y) + (g.z - p.z) * (g.z - p.z));
            minutes += s / std::max(1.0, g.rapid ? setup.rapidFeed : g.feed);
          }
          first = false;
          cutMoves.push_back({g.rapid, g.x + zero.X(), g.y + zero.Y(), g.z + zero.Z()});
          const double grow = tool.d / 2 + 1 + 1e-3;
          EXPECT_TRUE(cutMoves.back().x >= stock.xmin - grow && cutMoves.back().x <= stock.xmax + grow &&
                      cutMoves.back().y >= stock.ymin - grow && cutMoves.back().y <= stock.ymax + grow)
              << g.line;
          const double lowest =
              stock.zmin - (tool.type == 1 ? tool.d / 2 / 1.6642794823505174 + 0.5 : 0.5) - 1e-3;
          EXPECT_TRUE(g.z + zero.Z() >= lowest && g.z <= changeZ + 1e-9) << g.line;
          ++r;
        }
        sim.run(simCutter(tool), cutMoves);
      }
      // The end's retract, nothing after it.
      ASSERT_EQ(r + 1, prog.moves.size());
      EXPECT_NEAR(prog.moves[r].z, changeZ, 5e-4);
      EXPECT_EQ(prog.stops, grbl ? 5 : 0);
      EXPECT_EQ(prog.changes, grbl ? 0 : 5);

      EXPECT_TRUE(sim.rapidHits().empty()) << joined(sim.rapidHits());
      const std::vector<double> top = bodyTopField(b.body, sim);
      int gouges = 0;
      for (int j = 0; j < sim.ny(); ++j)
        for (int i = 0; i < sim.nx(); ++i) {
          const double t = top[static_cast<std::size_t>(j) * sim.nx() + i];
          if (t != noBody && sim.height(i, j) < t - 0.1) ++gouges;
        }
      EXPECT_EQ(gouges, 0);

      QRegularExpressionMatch time =
          QRegularExpression(QStringLiteral("Gesch(ä|ae)tzte Laufzeit ([0-9.]+) min")).match(text);
      ASSERT_TRUE(time.hasMatch());
      EXPECT_NEAR(time.captured(2).toDouble(), minutes, 0.05 + 1e-9);
    }
}

TEST(CamPost, ControlsReadOnlyPlainBytes) {
  const Bracket b = bracket();
  const std::vector<Operation> ops = {b.pocket, b.blind};
  cam::Setup setup;
  std::vector<cam::Toolpath> paths;
  for (const Operation& op : ops) paths.push_back(cam::computeToolpaths(setup, op, b.body));
  const QString title = QStringLiteral("Bügel (Ä) – Test\nG0 Z-50\t×\r😀");
  for (const char* dialect : {"grbl", "fanuc"}) {
    SCOPED_TRACE(dialect);
    setup.dialect = QString::fromLatin1(dialect);
    const QByteArray bytes = cam::postProcess(setup, ops, paths, b.body, title).toUtf8();
    for (const char c : bytes)
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << int(static_cast<unsigned char>(c));
    const QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    EXPECT_FALSE(lines.contains(QStringLiteral("G0 Z-50")));
    EXPECT_EQ(readGcode(bytes.toStdString()).error, "");
    const QString header = lines[setup.dialect == QLatin1String("fanuc") ? 2 : 0];
    if (setup.dialect == QLatin1String("grbl")) {
      EXPECT_TRUE(header.startsWith(QStringLiteral("; Buegel (Ae) - Test G0 Z-50 x ? - Tarvik CAM ")))
          << header.toStdString();
    } else {
      EXPECT_TRUE(header.startsWith(QStringLiteral("(Buegel [Ae] - Test G0 Z-50 x ? - Tarvik CAM ")))
          << header.toStdString();
    }
  }
  setup.dialect = QStringLiteral("linuxcnc");
  const QStringList lines = cam::postProcess(setup, ops, paths, b.body, title).split(QLatin1Char('\n'));
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("(Bügel [Ä] – Test G0 Z-50 × 😀 – Tarvik CAM ")))
      << lines[0].toStdString();
  EXPECT_FALSE(lines.contains(QStringLiteral("G0 Z-50")));

  // Characters these controls act on even inside a comment: grbl's feed hold
  // and cycle start, Fanuc's end of program.
  for (const auto& [dialect, header] :
       {std::pair{"grbl", "; 50% ?? - Tarvik CAM "}, {"fanuc", "(50? !~ - Tarvik CAM "}}) {
    setup.dialect = QString::fromLatin1(dialect);
    const QStringList out =
        cam::postProcess(setup, ops, paths, b.body, QStringLiteral("50% !~")).split(QLatin1Char('\n'));
    EXPECT_TRUE(out[setup.dialect == QLatin1String("fanuc") ? 2 : 0].startsWith(QLatin1String(header)))
        << dialect;
    EXPECT_EQ(out.filter(QLatin1String("%")).size(), setup.dialect == QLatin1String("fanuc") ? 2 : 1)
        << dialect;
  }

  // A name with parentheses: brackets in a bracketed comment, kept after a semicolon.
  std::vector<Operation> named = ops;
  named[0].name = QStringLiteral("Nut (innen)");
  setup.dialect = QStringLiteral("linuxcnc");
  EXPECT_TRUE(
      cam::postProcess(setup, named, paths, b.body, title).contains(QStringLiteral("(1: Nut [innen] – ")));
  setup.dialect = QStringLiteral("grbl");
  EXPECT_TRUE(
      cam::postProcess(setup, named, paths, b.body, title).contains(QStringLiteral("; 1: Nut (innen) - ")));
}

TEST(CamPost, ToolChangesAndSpindleSpeeds) {
  const TopoDS_Shape body = box(0, 0, 0, 10, 10, 10);
  const cam::Toolpath one = path({{0, 1, 1, 15, 0}, {1, 2, 2, 10, 500}});
  const struct {
    std::vector<std::pair<int, double>> tools;
    int changes;
    std::vector<int> speeds;  // every S word in order
  } cases[] = {
      {{{1, 9000}, {2, 9000}, {1, 9000}}, 3, {9000, 9000, 9000}},
      {{{1, 9000}, {1, 9000}}, 1, {9000}},
      {{{1, 9000}, {1, 12000}}, 1, {9000, 12000}},
      {{{-1, 9000}}, 1, {9000}},  // the first operation changes whatever its number
  };
  for (const char* dialect : {"linuxcnc", "fanuc", "grbl"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(dialect) + " " + std::to_string(c.tools.size()));
      cam::Setup setup;
      setup.dialect = QString::fromLatin1(dialect);
      std::vector<Operation> ops;
      for (const auto& [no, rpm] : c.tools) ops.push_back(withTool(no, rpm));
      const std::vector<cam::Toolpath> paths(ops.size(), one);
      const QString text = cam::postProcess(setup, ops, paths, body, QStringLiteral("T"));
      const QStringList lines = text.split(QLatin1Char('\n'));
      const bool grbl = setup.dialect == QLatin1String("grbl");
      EXPECT_EQ(text.count(grbl ? QStringLiteral("\nM0\n") : QStringLiteral(" M6\n")), c.changes);
      std::vector<int> speeds;
      for (const QString& l : lines)
        if (l.startsWith(QLatin1Char('S')))
          speeds.push_back(l.mid(1).section(QLatin1Char(' '), 0, 0).toInt());
      EXPECT_EQ(speeds, c.speeds);
      // The spindle turns at the operation's speed at every cutting move.
      const GcodeProgram prog = readGcode(text.toStdString());
      ASSERT_EQ(prog.error, "");
      std::size_t op = 0;
      for (const GcodeMove& m : prog.moves) {
        if (m.rapid || op >= c.tools.size()) continue;
        EXPECT_EQ(m.spindle, c.tools[op].second) << m.line;
        ++op;
      }
    }
  cam::Setup fanuc;
  fanuc.dialect = QStringLiteral("fanuc");
  const QStringList lines =
      cam::postProcess(fanuc, {withTool(1, 9000)}, {one}, body, QStringLiteral("T")).split(QLatin1Char('\n'));
  EXPECT_EQ(lines.mid(lines.size() - 5), (QStringList{"M5", "M9", "M30", "%", ""}));
}

TEST(CamPost, NumbersFailedOperationsAndTheReader) {
  // Moves through the zero point and beside it: no negative zero.
  cam::Setup setup;
  setup.origin = 2;
  const TopoDS_Shape body = box(-5, -5, -5, 10, 10, 10);
  const cam::Toolpath tp = path({{0, -0.0004, 0.0004, 20, 0},
                                 {0, 0, 0, 1, 0},
                                 {1, -0.0006, 0, 0, 100},
                                 {1, 0.0006, -0.0001, -0.0002, 100},
                                 {1, -1e-9, 0, 0, 99.9}},
                                0.5);
  const QString text = cam::postProcess(setup, {withTool(1, 9000)}, {tp}, body, QStringLiteral("N"));
  EXPECT_FALSE(text.contains(QStringLiteral("-0.000")));
  const QStringList lines = text.split(QLatin1Char('\n'));
  const int first = lines.indexOf(QStringLiteral("M8")) + 1;
  EXPECT_EQ(lines.mid(first, 5), (QStringList{"G0 X0.000 Y0.000 Z20.000", "G0 Z1.000",
                                              "G1 X-0.001 Z0.000 F100", "G1 X0.001", "G1 X0.000 F99"}));
  // Origin 2: model coordinates, the change height 25 above the stock top (7).
  EXPECT_TRUE(lines.contains(QStringLiteral("G0 Z32.000")));

  // A failed second operation leaves no trace; the third keeps its number.
  cam::Toolpath failed;
  failed.error = QStringLiteral("Keine Bahnen erzeugt");
  Operation drill = withTool(2, 9000, Operation::Drill);
  drill.tool.type = 1;
  drill.tool.d = 6.5;
  const QString three = cam::postProcess(setup, {withTool(1, 9000), withTool(5, 9000), drill},
                                         {tp, failed, tp}, body, QStringLiteral("N"));
  EXPECT_TRUE(three.contains(QStringLiteral("(3: Bohren – Bohrer ⌀6,5)\n")));
  EXPECT_FALSE(three.contains(QStringLiteral("(2:")));
  EXPECT_FALSE(three.contains(QStringLiteral("T5")));
  EXPECT_TRUE(three.contains(QStringLiteral("(Geschätzte Laufzeit 1.0 min)")));

  // Nothing usable: the frame alone.
  setup.dialect = QStringLiteral("fanuc");
  EXPECT_EQ(linesOf(cam::postProcess(setup, {withTool(1, 9000)}, {failed}, body, QStringLiteral("N"))),
            (QStringList{"%", "O1000", "(N - Tarvik CAM DATE)", "(Geschaetzte Laufzeit 0.0 min)",
                         "(Rohteil 14.000 x 14.000 x 12.000 mm, Nullpunkt Modellursprung)",
                         "G21 G90 G17 G40 G49 G80 G94", "G0 Z32.000", "M5", "M9", "M30", "%"}));

  // The reader refuses what it does not know, naming the line and the word.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {{"G21\nG2 X1 Y1\n", "line 2: unknown word G2"},  {"G0 X1\nM7\n", "line 2: unknown word M7"},
             {"(ok)\nG1 X1 Q5\n", "line 2: unknown word Q5"}, {"X1\n", "line 1: move without G0 or G1"},
             {"G1 X\n", "line 1: word X without a number"},   {"(open\n", "line 1: comment not closed"}};
  for (const auto& c : bad) EXPECT_EQ(readGcode(c.text).error, c.error);
}
