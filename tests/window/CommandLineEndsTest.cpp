// Command-line runs as a user or a script starts them, each in a process of
// its own with its window on this test's X server: every run must end, within
// a time limit far above its work, with its own result line and the status
// that says what happened (0 done, 2 unusable input, 3 failed), whatever the
// input and however the options combine. The rows run side by side.
#include "app/shell/DocumentController.h"
#include "io/ShapeBlob.h"
#include "model/Component.h"
#include "model/Document.h"
#include "tests/TestPaths.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tvk::test {
namespace {

// Far above what any row needs (a few seconds each); a run that hangs fails
// its row instead of the whole test program.
constexpr int kRowLimitMs = 60000;
// Rows at once: each is a program with its window and software OpenGL.
constexpr int kParallelRows = 8;

void writeText(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// The shape as the only body of a part file.
void writePart(const QString& path, const TopoDS_Shape& shape, const QString& name) {
  app::DocumentController controller;
  controller.document().addFeature(
      QStringLiteral("import"),
      QJsonObject{{"file", name}, {"brep", io::shapeToBlob(shape)}, {"names", QJsonArray{name}}}, -1);
  controller.commit(QStringLiteral("Import"));
  ASSERT_TRUE(controller.saveFile(path));
}

// Two blocks side by side as components of an assembly.
void writeAssembly(const QString& path) {
  app::DocumentController controller;
  for (int id : {1, 2}) {
    model::Component component;
    component.id = id;
    component.name = QStringLiteral("Block %1").arg(id);
    component.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(gp_Pnt(30.0 * id, 0, 0), 20, 20, 10).Shape());
    controller.document().components.push_back(component);
  }
  controller.commit(QStringLiteral("Baugruppe"));
  ASSERT_TRUE(controller.saveFile(path));
}

// A closed unit cube of twelve triangles, as STL and as OBJ text.
QByteArray cubeStl() {
  const int v[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int t[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  QByteArray text = "solid netz\n";
  for (const auto& tri : t) {
    text += "facet normal 0 0 0\nouter loop\n";
    for (int k : tri)
      text += QByteArray("vertex ") + QByteArray::number(10 * v[k][0]) + ' ' +
              QByteArray::number(10 * v[k][1]) + ' ' + QByteArray::number(10 * v[k][2]) + '\n';
    text += "endloop\nendfacet\n";
  }
  return text + "endsolid netz\n";
}

QByteArray cubeObj() {
  return "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\nv 0 0 10\nv 10 0 10\nv 10 10 10\nv 0 10 10\n"
         "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\n"
         "f 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";
}

struct Row {
  QStringList args;
  QString line;  // the start of the run's result line
  int status;
  QString notWritten;  // a file the run must leave unwritten; empty: none
  QByteArray input;    // what the run reads on its standard input
};

struct Running {
  const Row* row;
  std::unique_ptr<QProcess> process;
  QElapsedTimer clock;
};

TEST(CommandLineEnds, EveryRunEndsWithItsLineAndStatus) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  QTemporaryDir dir;
  const auto file = [&dir](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
  writeText(file("netz.stl"), cubeStl());
  writeText(file("netz.obj"), cubeObj());
  writePart(file("platte.tvpart"), BRepPrimAPI_MakeBox(60, 40, 8).Shape(), QStringLiteral("Platte"));
  BRepBuilderAPI_MakePolygon polygon(gp_Pnt(0, 0, 0), gp_Pnt(40, 0, 0), gp_Pnt(40, 20, 0), true);
  writePart(file("kanten.tvpart"), polygon.Wire(), QStringLiteral("Kanten"));
  writeAssembly(file("baugruppe.tvpart"));
  writeText(file("leer.x_b"), {});
  ASSERT_TRUE(QDir().mkpath(file("ordner.step")));
  // Standing on XY, it has no face across x to fix: the cantilever fails at once.
  writePart(file("zylinder.tvpart"), BRepPrimAPI_MakeCylinder(10, 30).Shape(), QStringLiteral("Zylinder"));

  const QString meshRefusal = QStringLiteral("ist ein Netzkörper – für CAM zuerst");
  const std::vector<Row> rows = {
      // A body read from a mesh file has no exact faces to mill.
      {{file("netz.stl"), "--cam", file("stl.ngc")}, "CAM: FEHLER – „netz", 3, file("stl.ngc")},
      {{file("netz.obj"), "--cam", file("obj.ngc")}, "CAM: FEHLER – „netz", 3, file("obj.ngc")},
      // Studies that cannot be built end all the same.
      {{file("baugruppe.tvpart"), "--simulate", "static:" + file("b.png")}, "Simulation: FEHLER – ", 3, {}},
      {{file("kanten.tvpart"), "--simulate", "static:" + file("k.png")},
       "Simulation: FEHLER – „Kanten“ hat keine Flächen",
       3,
       file("k.png")},
      {{file("netz.stl"), "--simulate", "static:" + file("n.png")},
       "Simulation: FEHLER – „netz“ ist ein Netzkörper",
       3,
       file("n.png")},
      // A plate without a cylinder along Y has no face for the load.
      {{file("platte.tvpart"), "--simulate", "static:" + file("p.png")},
       "Simulation: FEHLER – „Platte“ hat keine Zylinderfläche mit Achse entlang Y für die Last",
       3,
       file("p.png")},
      // The empty key is the bracket; the program of its example is plain text.
      {{"--demo", "", "--cam", file("bracket.ngc")}, "CAM: ok – Laufzeit ca. ", 0, {}},
      // Without a body each action still ends with its line.
      {{"--cam", file("leer.ngc")}, "CAM: FEHLER – Für CAM wird ein Körper benötigt", 2, file("leer.ngc")},
      {{"--drawing", "--drawing-export", file("leer.pdf")},
       "Zeichnung: FEHLER – Es gibt noch keine Körper für eine Zeichnung",
       2,
       file("leer.pdf")},
      {{"--drawing-export", file("allein.pdf")},
       "Zeichnung: FEHLER – --drawing-export",
       2,
       file("allein.pdf")},
      {{"--doc-extras"}, "Fehler: --doc-extras setzt Anmerkungen für ein Bild", 2, {}},
      {{file("zylinder.tvpart"), "--topopt-demo"}, "Topologie: Mindestens eine Einspannung festlegen", 3, {}},
      {{"--simulate", "modal:" + file("leer.png")},
       "Simulation: FEHLER – Das Dokument hat keinen Körper",
       2,
       file("leer.png")},
      {{"--analysis", "wall:" + file("leer-a.png")},
       "Analyse: FEHLER – Für eine Analyse wird ein Körper benötigt",
       2,
       file("leer-a.png")},
      // A failed analysis says why.
      {{file("platte.tvpart"), "--analysis", "compare@" + file("fehlt.tvpart") + ":" + file("c.png")},
       "Analyse: FEHLER – Datei konnte nicht gelesen werden: Datei nicht gefunden: fehlt.tvpart",
       3,
       {}},
      // A mesh body has no exact faces to measure: said in plain words, as CAM says it.
      {{file("netz.stl"), "--analysis", "wall:" + file("nw.png")},
       "Analyse: FEHLER – „netz“ ist ein Netzkörper – für eine Analyse zuerst mit „Netz → Volumenkörper“",
       3,
       {}},
      {{file("netz.obj"), "--analysis", "print:" + file("np.png")},
       "Analyse: FEHLER – „netz.obj“ ist ein Netzkörper – für eine Analyse zuerst mit „Netz → Volumenkörper“",
       3,
       {}},
      {{file("platte.tvpart"), "--analysis", "distance:" + file("d.png")},
       "Analyse: FEHLER – Zwei verschiedene Körper wählen.",
       3,
       {}},
      // Two outputs in one run: refused before anything is done.
      {{file("baugruppe.tvpart"), "--instructions", file("i.pdf"), "--cam", file("i.ngc")},
       "Fehler: --instructions und --cam lassen sich nicht verbinden",
       2,
       file("i.pdf")},
      {{"--demo", "bracket", "--cam", file("t.ngc"), "--turntable", file("t.gif")},
       "Fehler: --cam und --turntable lassen sich nicht verbinden",
       2,
       file("t.ngc")},
      {{"--convert", file("netz.stl") + ":" + file("netz.step"), "--cam", file("v.ngc")},
       "Fehler: --convert und --cam lassen sich nicht verbinden",
       2,
       file("netz.step")},
      // Sizes the renderer cannot make and suffixes no writer makes.
      {{"--demo", "bracket", "--render", "1:60000x60000:" + file("gross.png")},
       "Render: FEHLER – Bildgröße 60000 × 60000 Pixel geht nicht: je Seite 1 bis 16384 Pixel",
       2,
       file("gross.png")},
      {{"--demo", "bracket", "--render", "1:0x0:" + file("null.png")},
       "Render: FEHLER – Bildgröße 0 × 0 Pixel geht nicht",
       2,
       file("null.png")},
      {{file("baugruppe.tvpart"), "--instructions", file("x.txt")},
       "Montageanleitung: „" + file("x.txt") + "“ wird nicht geschrieben – nur .pdf oder .docx",
       2,
       file("x.txt")},
      // The drawing and its plan are PDF files, whatever the name says.
      {{file("platte.tvpart"), "--drawing", "--drawing-export", file("z.svg")},
       "Zeichnung: FEHLER – „" + file("z.svg") + "“ wird nicht geschrieben – nur .pdf",
       2,
       file("z.svg_Pruefplan.pdf")},
      {{file("platte.tvpart"), "--drawing", "--drawing-export", file("zeichnung")},
       "Zeichnung: FEHLER – „" + file("zeichnung") + "“ wird nicht geschrieben – nur .pdf",
       2,
       file("zeichnung")},
      // An empty view is no picture of a model.
      {{"--turntable", file("t.gif")},
       "Drehteller: FEHLER – Für den Drehteller wird ein Körper benötigt",
       2,
       file("t.gif")},
      {{"--turntable", file("t.mp4")},
       "Drehteller: FEHLER – Für den Drehteller wird ein Körper benötigt",
       2,
       file("t.mp4")},
      {{"--render", "1:320x240:" + file("r.png")},
       "Render: FEHLER – Für ein Bild wird ein Körper benötigt",
       2,
       file("r.png")},
      // Each cause named once, in German, and the one that holds.
      {{file("fehlt.tvpart"), "--screenshot", file("f.png")},
       "Fehler: Datei konnte nicht geöffnet werden: die Datei existiert nicht",
       2,
       file("f.png")},
      {{file("fehlt.step"), "--screenshot", file("fs.png")},
       "Fehler: fehlt.step: Die Datei existiert nicht",
       2,
       file("fs.png")},
      {{"--convert", file("fehlt.step") + ":" + file("fehlt.stl")},
       "Fehler: Die Datei existiert nicht",
       1,
       file("fehlt.stl")},
      {{"--convert", "ohnedoppelpunkt"}, "Aufruf: --convert EINGABE:AUSGABE", 2, {}},
      {{"--convert", file("leer.x_b") + ":" + file("leer.step")},
       "Fehler: Die Datei ist leer (0 Byte)",
       1,
       file("leer.step")},
      {{"--convert", file("platte.tvpart") + ":" + file("ordner.step")},
       "Fehler: STEP-Datei konnte nicht geschrieben werden: „" + file("ordner.step") + "“ ist ein Ordner",
       1,
       {}},
      // A macro from a pipe lies in the system's folder of open files, where nothing can be saved.
      {{"--macro", "/dev/fd/0"},
       "Makro-Fehler in Zeile 1: x.tvpart: Die Datei kann nicht geschrieben werden: im Ordner „/dev/fd“ "
       "lassen "
       "sich keine Dateien anlegen",
       3,
       {},
       "speichere \"x.tvpart\"\n"},
  };

  std::vector<Running> running;
  std::size_t next = 0;
  int home = 0;
  const auto start = [&](const Row& row) {
    // Each run keeps its settings and scratch files to itself.
    const QString own = dir.filePath(QStringLiteral("home%1").arg(home++));
    QDir().mkpath(own);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), own + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), own + QStringLiteral("/cache"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    Running run{&row, std::make_unique<QProcess>(), {}};
    run.process->setProcessEnvironment(env);
    run.process->setWorkingDirectory(own);
    run.process->start(QStringLiteral(TVK_TARVIK_EXE), row.args);
    if (!row.input.isEmpty()) run.process->write(row.input);
    run.process->closeWriteChannel();
    run.clock.start();
    running.push_back(std::move(run));
  };
  const auto judge = [&](Running& run) {
    const Row& row = *run.row;
    SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
    const bool ended = run.process->state() == QProcess::NotRunning;
    if (!ended) {
      run.process->kill();
      run.process->waitForFinished(5000);
    }
    const QString err = QString::fromUtf8(run.process->readAllStandardError());
    EXPECT_TRUE(ended) << "no end within " << kRowLimitMs / 1000 << " s; printed: " << err.toStdString();
    if (!ended) return;
    EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.process->exitCode(), row.status) << err.toStdString();
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(row.line); }))
        << "expected a line starting with: " << row.line.toStdString() << "\nprinted: " << err.toStdString();
    if (row.line.startsWith(QLatin1String("CAM: FEHLER – „netz"))) {
      EXPECT_TRUE(err.contains(meshRefusal)) << err.toStdString();
    }
    // Plain text on a terminal.
    EXPECT_FALSE(err.contains(QLatin1String("<b>")) || err.contains(QLatin1String("<br>")) ||
                 err.contains(QLatin1String("<span")))
        << err.toStdString();
    if (!row.notWritten.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(row.notWritten));
    }
  };
  while (next < rows.size() || !running.empty()) {
    while (next < rows.size() && int(running.size()) < kParallelRows) start(rows[next++]);
    QTest::qWait(50);
    for (auto it = running.begin(); it != running.end();) {
      if (it->process->state() == QProcess::NotRunning || it->clock.elapsed() > kRowLimitMs) {
        judge(*it);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace
}  // namespace tvk::test
