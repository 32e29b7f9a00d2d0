// The layering of the README holds for the tree, and the check that says so
// finds what breaks it.
#include <gtest/gtest.h>

#include "tests/TestPaths.h"
#include "tests/layers/LayerCheck.h"
#include "tests/support/TestSupport.h"

using tvk::test::definitionViolations;
using tvk::test::layerViolations;
using tvk::test::readLayerOrder;
using tvk::test::testIncludeViolations;

namespace {

// One violation a line, so that a failure shows them readably.
std::string texts(const std::vector<tvk::test::LayerViolation>& found) {
  std::string out;
  for (const auto& v : found) out += v.text().toStdString() + '\n';
  return out;
}

// A README with the layer tables of the real one, in small.
const char* const kReadme =
    "| folder | library |\n"
    "|---|---|\n"
    "| `sketch/` | `tvk_sketch` |\n"
    "| `io/` | `tvk_io` |\n"
    "| `model/` | `tvk_model` |\n"
    "| `app/` | `tvk_app` |\n"
    "\n"
    "| folder | holds |\n"
    "|---|---|\n"
    "| `app/theme/` | colours |\n"
    "| `app/view/` | 3D view |\n";

}  // namespace

TEST(Layers, TheTreeKeepsTheReadmesLayering) {
  const QString root = QStringLiteral(TVK_SOURCE_DIR);
  const QStringList order = readLayerOrder(root + QStringLiteral("/README.md"));
  for (const char* folder : {"sketch/", "io/", "drawing/", "model/", "app/", "app/startup/"})
    EXPECT_TRUE(order.contains(QString::fromUtf8(folder))) << folder;
  EXPECT_LT(order.indexOf(QStringLiteral("io/")), order.indexOf(QStringLiteral("model/")));
  EXPECT_EQ(texts(layerViolations(root, order)), "");
  EXPECT_EQ(texts(definitionViolations(root, order)), "");
  EXPECT_EQ(texts(testIncludeViolations(root)), "");
}

TEST(Layers, IncludesThatReachUpwardAreNamedWithFileAndLine) {
  tvk::test::TempDir tree;
  tree.write("README.md", kReadme);
  tree.write("sketch/Sketch.h", "#pragma once\n");
  tree.write("io/Reader.cpp",
             "#include \"io/Reader.h\"\n"
             "#include \"sketch/Sketch.h\"\n"
             "#include <QString>\n"
             "  #  include \"model/Document.h\"\n");
  tree.write("model/Document.cpp", "#include \"io/Reader.h\"\n#include \"app/view/Viewer.h\"\n");
  tree.write("model/Helper.cpp", "#include \"tests/support/TestSupport.h\"\n");
  tree.write("app/view/Viewer.cpp", "#include \"app/theme/Theme.h\"\n#include \"model/Document.h\"\n");
  tree.write("app/theme/Theme.cpp", "#include \"app/view/Viewer.h\"\n");
  tree.write("app/shell/MainWindow.cpp", "#include \"app/view/Viewer.h\"\n");
  tree.write("app/main.cpp", "#include \"app/shell/MainWindow.h\"\n#include \"app/Modules.h\"\n");
  tree.write("app/view/Grid.cpp", "#include \"app/Modules.h\"\n#include \"app/view/Viewer.h\"\n");

  const QStringList order = readLayerOrder(tree.file("README.md"));
  EXPECT_EQ(order.join(' ').toStdString(), "sketch/ io/ model/ app/ app/theme/ app/view/");
  EXPECT_EQ(texts(layerViolations(tree.path(), order)),
            "app/shell/MainWindow.cpp:1: #include \"app/view/Viewer.h\": app/shell/ is missing from the "
            "layer table\n"
            "app/theme/Theme.cpp:1: #include \"app/view/Viewer.h\": app/view/ lies above app/theme/\n"
            "app/view/Grid.cpp:1: #include \"app/Modules.h\": the top of app/ lies above app/view/\n"
            "io/Reader.cpp:4: #include \"model/Document.h\": model/ lies above io/\n"
            "model/Document.cpp:2: #include \"app/view/Viewer.h\": app/ lies above model/\n"
            "model/Helper.cpp:1: #include \"tests/support/TestSupport.h\": product code reaches test code\n");
}

TEST(Layers, TestHelpersAreIncludedAsTestCode) {
  tvk::test::TempDir tree;
  tree.write("model/Document.h", "#pragma once\n");
  tree.write("tests/model/Fixtures.h", "#pragma once\n");
  tree.write("tests/model/DocumentTest.cpp",
             "#include \"model/Document.h\"\n"
             "#include \"tests/model/Fixtures.h\"\n"
             "#include \"Fixtures.h\"\n"
             "#include \"model/Fixtures.h\"\n"
             "#include <gtest/gtest.h>\n");
  EXPECT_EQ(
      texts(testIncludeViolations(tree.path())),
      "tests/model/DocumentTest.cpp:3: #include \"Fixtures.h\": test helpers are included as \"tests/…\"\n"
      "tests/model/DocumentTest.cpp:4: #include \"model/Fixtures.h\": test helpers are included as "
      "\"tests/…\"\n");
}

// Includes cannot show a member whose body lives above its class: the shell
// calls it, the linker finds it one folder up.
TEST(Layers, MembersDefinedAboveTheirClassAreNamed) {
  tvk::test::TempDir tree;
  tree.write("README.md", QByteArray(kReadme) + "| `app/shell/` | window |\n| `app/dialogs/` | dialogs |\n");
  tree.write("app/shell/MainWindow.h",
             "#pragma once\n"
             "class Dialog;\n"
             "class MainWindow : public QMainWindow {\n"
             " public:\n"
             "  void showScratchDialog();\n"
             "  int count() const;\n"
             "};\n");
  tree.write("app/shell/MainWindow.cpp",
             "#include \"app/shell/MainWindow.h\"\n"
             "int MainWindow::count() const { return 1; }\n");
  tree.write("app/dialogs/ScratchDialog.h", "#pragma once\nstruct ScratchDialog {\n  void exec();\n};\n");
  tree.write("app/dialogs/ScratchDialog.cpp",
             "#include \"app/shell/MainWindow.h\"\n"
             "\n"
             "void ScratchDialog::exec() {\n"
             "  MainWindow::count();\n"
             "}\n"
             "\n"
             "void MainWindow::showScratchDialog() {\n"
             "  ScratchDialog().exec();\n"
             "}\n");
  tree.write("app/view/Viewer.cpp", "void ScratchDialog::exec() {}\n");
  tree.write("app/main.cpp", "MainWindow::MainWindow() {}\n");

  const QStringList order = readLayerOrder(tree.file("README.md"));
  EXPECT_EQ(texts(layerViolations(tree.path(), order)), "") << "the includes alone show nothing";
  EXPECT_EQ(texts(definitionViolations(tree.path(), order)),
            "app/dialogs/ScratchDialog.cpp:7: MainWindow::showScratchDialog: declared in app/shell/, defined "
            "above it in app/dialogs/\n"
            "app/main.cpp:1: MainWindow::MainWindow: declared in app/shell/, defined above it in app/\n");
}
