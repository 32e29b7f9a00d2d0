// Files that declare or nest far more than their bytes hold fail fast with a
// German message, and the memory they cost stays bounded.
#include "tests/io/Fixtures.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include "io/Import.h"
#include "io/MemoryBudget.h"
#include "io/ShapeBlob.h"

#include <Standard_Failure.hxx>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using tvk::test::TempDir;

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 60 million poles ask for 1.4 GB, which the machine would grant and fill.
constexpr quint32 kClaimedPoles = 60'000'000;

TEST(HostileInput, BlobClaimingHugeArraysFailsWithinBudget) {
  const QString blob = tvk::test::blobClaimingPoles(kClaimedPoles);
  ASSERT_FALSE(blob.isEmpty());
  const long before = peakKilobytes();
  QElapsedTimer clock;
  clock.start();
  try {
    (void)tvk::io::shapeFromBlob(blob);
    ADD_FAILURE() << "the blob was read";
  } catch (const Standard_Failure& failure) {
    EXPECT_TRUE(QString::fromUtf8(failure.GetMessageString()).startsWith(QStringLiteral("Die B-rep-Daten")))
        << failure.GetMessageString();
  }
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_LT(peakKilobytes() - before, 700 * 1024);
  // The sound blob it was made from still reads.
  EXPECT_FALSE(tvk::io::shapeFromBlob(tvk::test::blobClaimingPoles(37)).IsNull());
}

TEST(HostileInput, ImportRefusesWhatTheFileCannotHold) {
  TempDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  const Case cases[] = {
      {"riesig.stl", tvk::test::stlClaimingFacets(577'000'000),
       "Die STL-Datei ist beschädigt: sie kündigt 577000000 Dreiecke an, hat aber nur Platz für 80"},
      {"kurz.stl", QByteArray(40, '\0'), "Die STL-Datei ist zu kurz für eine binäre STL-Datei"},
      {"zyklisch.step", tvk::test::cyclicStep(),
       "Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 Ebenen)"},
      // The kernel's parser checks edge loops by following their edges.
      {"kante.step",
       tvk::test::cyclicStep()
           .replace("#20=MAPPED_ITEM('',#21,#11);", "#20=EDGE_LOOP('',(#21));")
           .replace("#21=REPRESENTATION_MAP(#11,#22);", "#21=ORIENTED_EDGE('',*,*,#21,.T.);")
           .replace("(#11,#20),#30);\n#11", "(#11),#30);\n#11"),
       "Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 Ebenen)"},
      // A stray quote before the cycle must not hide it: the kernel's parser
      // recovers from the broken string and follows the references after it.
      {"anfuehrung.step",
       tvk::test::cyclicStep()
           .replace("#4=PRODUCT('p','p','',(#3));", "#4=PRODUCT('p','p','',(#3)');")
           .replace("#20=MAPPED_ITEM('',#21,#11);", "#20=EDGE_LOOP('',(#21));")
           .replace("#21=REPRESENTATION_MAP(#11,#22);", "#21=ORIENTED_EDGE('',*,*,#21,.T.);")
           .replace("(#11,#20),#30);\n#11", "(#11),#30);\n#11"),
       "Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 Ebenen)"},
      {"anfuehrung-verweis.step",
       tvk::test::cyclicStep()
           .replace("#4=PRODUCT('p','p','',(#3));", "#4=PRODUCT('p','p','',(#3)');")
           .replace("#22=SHAPE_REPRESENTATION('',(#11,#20),#30);", "#22=SHAPE_REPRESENTATION('',(#11),#30);")
           .replace("#12=CARTESIAN_POINT", "#19=CARTESIAN_POINT"),
       "Die STEP-Datei verweist auf Einträge, die sie nicht enthält; sie ist beschädigt"},
      {"verweis.step",
       tvk::test::cyclicStep()
           .replace("#22=SHAPE_REPRESENTATION('',(#11,#20),#30);", "#22=SHAPE_REPRESENTATION('',(#11),#30);")
           .replace("#12=CARTESIAN_POINT", "#19=CARTESIAN_POINT"),
       "Die STEP-Datei verweist auf Einträge, die sie nicht enthält; sie ist beschädigt"},
      // Infinite numbers send the transfer into endless loops.
      {"unendlich.step", tvk::test::cyclicStep().replace("(0.,0.,0.)", "(0.,-1.2E715,0.)"),
       "Die STEP-Datei enthält Zahlen außerhalb des darstellbaren Bereichs"},
      {"unendlich.igs", tvk::test::igesWithoutEntities().replace("1.E-06,1000.", "1.E-06,1.0D400"),
       "Die IGES-Datei enthält Zahlen außerhalb des darstellbaren Bereichs"},
  };
  for (const Case& c : cases) {
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error, QString::fromUtf8(c.error)) << c.name;
  }
}

// A chain of references as long as the bound allows is still read; one
// level more is refused before the transfer recurses through it.
TEST(HostileInput, StepReferenceDepthIsBoundedNotCut) {
  TempDir dir;
  const auto mapChain = [](int levels) -> QByteArray {
    QByteArray data = tvk::test::cyclicStep();
    // Replace the cycle by a chain of representation maps ending in a plain
    // shape representation.
    QByteArray chain;
    int next = 100;
    chain += "#20=MAPPED_ITEM('',#21,#11);\n#21=REPRESENTATION_MAP(#11,#22);\n";
    QByteArray rep = "#22";
    for (int i = 0; i < levels; ++i) {
      const QByteArray mapped = "#" + QByteArray::number(next++);
      const QByteArray map = "#" + QByteArray::number(next++);
      const QByteArray inner = "#" + QByteArray::number(next++);
      chain += rep + "=SHAPE_REPRESENTATION('',(#11," + mapped + "),#30);\n";
      chain += mapped + "=MAPPED_ITEM(''," + map + ",#11);\n";
      chain += map + "=REPRESENTATION_MAP(#11," + inner + ");\n";
      rep = inner;
    }
    chain += rep + "=SHAPE_REPRESENTATION('',(#11),#30);\n";
    const qsizetype from = data.indexOf("#20=");
    const qsizetype to = data.indexOf("#30=");
    return data.left(from) + chain + data.mid(to);
  };
  const tvk::io::ImportResult deep = tvk::io::importShapes(dir.write("tief.step", mapChain(400)));
  EXPECT_TRUE(deep.error.contains(QStringLiteral("zu tief verschachtelte"))) << deep.error.toStdString();
  const tvk::io::ImportResult shallow = tvk::io::importShapes(dir.write("flach.step", mapChain(3)));
  EXPECT_FALSE(shallow.error.contains(QStringLiteral("Verweise"))) << shallow.error.toStdString();
}

// The ceiling of one reader is lifted when it ends, also when budgets overlap.
TEST(HostileInput, BudgetRestoresTheProcessCeiling) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  {
    const tvk::io::MemoryBudget outer(tvk::io::readerBudget(1000));
    rlimit inside{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &inside), 0);
    EXPECT_LT(inside.rlim_cur, before.rlim_cur);
    const tvk::io::MemoryBudget inner(tvk::io::readerBudget(1000));
  }
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
}

}  // namespace
