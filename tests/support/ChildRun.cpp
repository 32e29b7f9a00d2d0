#include "tests/support/ChildRun.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tvk::test {

namespace {

constexpr const char* kChildMark = "TVK_CHILD_RUN";

}  // namespace

bool inChildRun() {
  return qEnvironmentVariableIsSet(kChildMark);
}

void rerunCurrentTest(const QStringList& env, int processors) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter =
      QStringLiteral("--gtest_filter=%1.%2")
          .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
  for (const QString& entry : env)
    environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
#if defined(__linux__)
  if (processors > 0) {
    // The first processors of this process's own set, as taskset would give them.
    child.setChildProcessModifier([processors] {
      cpu_set_t allowed;
      CPU_ZERO(&allowed);
      if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
      cpu_set_t first;
      CPU_ZERO(&first);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &first);
        ++taken;
      }
      sched_setaffinity(0, sizeof first, &first);
    });
  }
#endif
  child.start(QCoreApplication::applicationFilePath(), {filter});
  ASSERT_TRUE(child.waitForFinished(120000)) << "child run did not finish";
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // A filter that matched nothing also exits with 0.
  EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

}  // namespace tvk::test
