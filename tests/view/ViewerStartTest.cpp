// Start of the 3D view: the pending-start mark, the crash test, an OpenGL
// context that cannot be used, and the scene environment it is built with.
#include "app/platform/CrashLog.h"
#include "app/view/Viewer.h"
#include "tests/view/ViewerFixtures.h"

#include <Graphic3d_TransformPers.hxx>
#include <Prs3d_Drawer.hxx>
#include <V3d_Light.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace tvk::app {
namespace {

using test::showViewer;

TEST(ViewerStart, FirstFrameRemovesThePendingMarkAndInitialisesOnce) {
  QSettings().setValue(QStringLiteral("glStartPending"), true);
  {
    Viewer hidden;
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(QSettings().contains(QStringLiteral("glStartPending"))) << "a view never shown drew no frame";

  Viewer viewer;
  QSignalSpy initialized(&viewer, &Viewer::initialized);
  showViewer(viewer);
  EXPECT_FALSE(QSettings().contains(QStringLiteral("glStartPending")));
  viewer.hide();
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  viewer.grabImage();
  EXPECT_EQ(initialized.count(), 1);
  // Scene and panels reach the controller through the meta-object cast.
  EXPECT_EQ(viewer.qt_metacast("AIS_ViewController"), static_cast<AIS_ViewController*>(&viewer));
}

TEST(ViewerStart, SceneEnvironmentFollowsItsTables) {
  Viewer viewer;
  struct Light {
    Graphic3d_TypeOfLightSource type;
    Quantity_Color colour;
    gp_Dir direction;
    bool head;
    float intensity;
  };
  const Light expected[] = {
      {Graphic3d_TypeOfLightSource_Ambient, Quantity_Color(0.3, 0.33, 0.4, Quantity_TOC_RGB), gp::DZ(), false,
       1.0f},
      {Graphic3d_TypeOfLightSource_Directional, Quantity_NOC_WHITE, gp_Dir(-0.25, 0.35, -1), true, 0.55f},
      {Graphic3d_TypeOfLightSource_Directional, Quantity_Color(0.8, 0.86, 1.0, Quantity_TOC_RGB),
       gp_Dir(-0.4, -0.6, -1), false, 0.45f},
      {Graphic3d_TypeOfLightSource_Directional, Quantity_Color(0.55, 0.85, 1.0, Quantity_TOC_RGB),
       gp_Dir(0.6, 0.8, 0.3), false, 0.1f},
  };
  int index = 0;
  for (V3d_ListOfLightIterator it(viewer.v3dViewer->DefinedLightIterator()); it.More(); it.Next(), ++index) {
    ASSERT_LT(index, 4);
    const Handle(V3d_Light)& light = it.Value();
    const Light& want = expected[index];
    EXPECT_EQ(light->Type(), want.type) << index;
    EXPECT_TRUE(light->Color().IsEqual(want.colour)) << index;
    EXPECT_EQ(light->IsHeadlight(), want.head) << index;
    EXPECT_FLOAT_EQ(light->Intensity(), want.intensity) << index;
    if (want.type == Graphic3d_TypeOfLightSource_Directional) {
      EXPECT_TRUE(light->Direction().IsEqual(want.direction, 1e-6)) << index;
    }
    EXPECT_TRUE(test::lightIsOn(viewer, light)) << index;
  }
  EXPECT_EQ(index, 4);

  const Handle(AIS_InteractiveContext)& context = viewer.context;
  EXPECT_EQ(context->MainSelector()->CustomPixelTolerance(), 6);
  const Handle(Prs3d_Drawer)& hover = context->HighlightStyle(Prs3d_TypeOfHighlight_Dynamic);
  const Handle(Prs3d_Drawer)& selected = context->HighlightStyle(Prs3d_TypeOfHighlight_Selected);
  EXPECT_EQ(hover->DisplayMode(), 1);
  EXPECT_NEAR(hover->Transparency(), 0.15, 1e-6);
  EXPECT_NEAR(context->HighlightStyle(Prs3d_TypeOfHighlight_LocalDynamic)->Transparency(), 0.25, 1e-6);
  EXPECT_EQ(selected->DisplayMode(), 1);
  EXPECT_NEAR(context->HighlightStyle(Prs3d_TypeOfHighlight_LocalSelected)->Transparency(), 0.1, 1e-6);
  EXPECT_FALSE(hover->Color().IsEqual(selected->Color())) << "hover in accent, selection in accent3";

  const Handle(AIS_ViewCube)& cube = viewer.viewCube;
  EXPECT_DOUBLE_EQ(cube->Size(), 58);
  const std::pair<V3d_TypeOfOrientation, const char*> labels[] = {{V3d_Xpos, "RECHTS"}, {V3d_Ypos, "HINTEN"},
                                                                  {V3d_Zpos, "OBEN"},   {V3d_Xneg, "LINKS"},
                                                                  {V3d_Yneg, "VORNE"},  {V3d_Zneg, "UNTEN"}};
  for (const auto& [side, label] : labels) EXPECT_STREQ(cube->BoxSideLabel(side).ToCString(), label);
  EXPECT_EQ(cube->TransformPersistence()->Corner2d(), Aspect_TOTP_RIGHT_UPPER);
  EXPECT_EQ(cube->TransformPersistence()->Offset2d(), Graphic3d_Vec2i(90));
  EXPECT_EQ(cube->ViewAnimation().get(), viewer.ViewAnimation().get())
      << "the cube animates the view's camera";
  EXPECT_EQ(viewer.view->RenderingParams().NbMsaaSamples, 4);
  EXPECT_EQ(viewer.RotationMode(), AIS_RotationMode_PickLast);
}

TEST(ViewerStartDeathTest, CrashTestEndsTheRunAtTheStartStep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child re-runs this body: it takes the folder its parent made.
  std::optional<QTemporaryDir> made;
  if (!qEnvironmentVariableIsSet("TVK_VIEW_CRASH_DATA")) {
    made.emplace();
    qputenv("TVK_VIEW_CRASH_DATA", made->path().toLocal8Bit());
  }
  const QString data = qEnvironmentVariable("TVK_VIEW_CRASH_DATA");
  EXPECT_DEATH(
      {
        // The re-run test program made a home of its own; the note goes here.
        qputenv("XDG_DATA_HOME", qgetenv("TVK_VIEW_CRASH_DATA"));
        qputenv("TARVIK_CRASHLOG", "1");
        diagnostics::initCrashLog();
        qputenv("TARVIK_TEST_CRASH", "1");
        Viewer viewer;
        viewer.resize(200, 200);
        viewer.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.grabImage();
      },
      "");
  qunsetenv("TVK_VIEW_CRASH_DATA");
  QFile note(QDir(data).filePath(QStringLiteral("Kestrune/Tarvik/absturz.txt")));
  ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << note.fileName().toStdString();
  EXPECT_TRUE(note.readAll().startsWith("3D-Ansicht starten\n"));
}

// An OpenGL context the kernel cannot use, in a run nobody watches: the
// reason goes to standard error and the event loop ends with 1.
class FailingViewer : public Viewer {
 public:
  using Viewer::failOpenGl;
};

TEST(ViewerStart, OpenGlFailureInAnUnwatchedRunEndsIt) {
  if (qEnvironmentVariableIsSet("TVK_VIEW_CHILD")) {
    FailingViewer viewer;
    testing::internal::CaptureStderr();
    QEventLoop loop;
    QTimer::singleShot(0, &viewer, [&viewer] { viewer.failOpenGl(); });
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 1);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find(
            "OpenGL konnte nicht initialisiert werden.\nBitte Grafiktreiber prüfen (OpenGL 3.3 oder neuer)."),
        std::string::npos);
    EXPECT_FALSE(viewer.firstFrameDone);
    return;
  }
  const struct {
    const char* platform;
    QStringList arguments;
  } runs[] = {{"offscreen", {}}, {"xcb", {QStringLiteral("--screenshot=bild.png")}}};
  for (const auto& run : runs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TVK_VIEW_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(run.platform));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        QStringList{QStringLiteral("--gtest_filter=ViewerStart.OpenGlFailureInAnUnwatchedRunEndsIt")} +
            run.arguments);
    ASSERT_TRUE(child.waitForFinished(60000)) << run.platform;
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << run.platform << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
  }
}

}  // namespace
}  // namespace tvk::app
