// Test entry point: kernel faults become exceptions, and the user's own
// settings and data folders are never touched.
#include <OSD.hxx>

#include <QCoreApplication>
#include <QTemporaryDir>

#ifdef TVK_TEST_GUI
#include <QApplication>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The folder given by "--german-locale=FOLDER", taken off the arguments; null
// when the option is not given.
const char* takeGermanLocale(int& argc, char** argv) {
  static const char option[] = "--german-locale=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], option, sizeof option - 1) != 0) continue;
    const char* folder = argv[i] + sizeof option - 1;
    for (int k = i; k < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    return folder;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  OSD::SetSignal(false);

  // The pass under the users' German locale, made in the folder given where
  // the system has none: the application object below sets the C library's
  // locale from the environment as the program's does, and the programs the
  // tests start inherit it.
  const char* germanLocale = takeGermanLocale(argc, argv);
  if (germanLocale) {
    setenv("LOCPATH", germanLocale, 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
  }

  QTemporaryDir home;
  const QByteArray root = home.path().toLocal8Bit();
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    const QByteArray dir = root + "/" + var;
    setenv(var, dir.constData(), 1);
  }
  setenv("HOME", root.constData(), 1);
  setenv("XDG_RUNTIME_DIR", root.constData(), 1);
  // The software renderer compiles the same shaders in every test process
  // (and every program a test starts): beside the test programs they are
  // compiled once, as a user's runs share them in the user's cache. The
  // cache is safe for processes that run at once.
  std::error_code noExe;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", noExe);
  if (!getenv("MESA_SHADER_CACHE_DIR") && !noExe)
    setenv("MESA_SHADER_CACHE_DIR", (exe.parent_path() / "mesa-shader-cache").c_str(), 1);
#ifdef TVK_TEST_GL
  // The 3D view needs OpenGL from a real X server (Xvfb with Mesa).
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
#else
  // Widget tests run without a display unless a test asks for a real one.
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif

  ::testing::InitGoogleMock(&argc, argv);
  // Listing the tests at build time needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
#ifdef TVK_TEST_GL
  // As the program does: OpenGL contexts of recreated windows share resources.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
#endif
#ifdef TVK_TEST_GUI
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  if (germanLocale) {
    // Under any other locale the pass would test nothing.
    char written[16];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    if (std::strcmp(written, "1,5") != 0) {
      std::fprintf(stderr, "Das deutsche Gebietsschema fehlt in %s: printf schreibt 1.5 als %s\n",
                   germanLocale, written);
      return 1;
    }
  }
  QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
  QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
  return RUN_ALL_TESTS();
}
