/*
 * Checks how external programs are found, chosen and run. The lookup tests steer findTool and
 * solverName through environment variables, which ScopedEnv puts back at the end of each scope so
 * that no case reaches the next. The runProcess tests write small shell scripts into a temporary
 * folder, run them there and compare the collected text word for word, German messages included.
 * The last test stops a run from a second thread through a shared atomic flag and then watches the
 * script's own child disappear.
 */
#include "sim/Programs.h"

#include "tests/sim/SimTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace tvk::sim {
namespace {

using test::ScopedEnv;
using test::shellScript;
using test::TempDir;

TEST(SimPrograms, FindsTheInstalledGmsh) {
  // An override in the caller's environment would otherwise decide the result instead of the
  // normal search.
  const ScopedEnv noOverride("TARVIK_GMSH", std::nullopt);
  const QString gmsh = findTool("gmsh");
  ASSERT_FALSE(gmsh.isEmpty());
  EXPECT_TRUE(QFileInfo(gmsh).isExecutable());
}

TEST(SimPrograms, SolverChoice) {
  const QString realCcx = QStandardPaths::findExecutable("ccx");
  ASSERT_FALSE(realCcx.isEmpty()) << "calculix-ccx is not installed";
  TempDir dir;
  const QString copy = dir.write("ccx-copy", "not a program");  // exists, not executable
  const QByteArray emptyPath = dir.path().toLocal8Bit();
  // Read before the loop, because each case there replaces PATH.
  const QByteArray systemPath = qgetenv("PATH");

  struct Where {
    std::optional<QByteArray> ccxEnv;
    QByteArray path;
    bool found;
  };
  // The first row pairs a PATH without ccx with a valid TARVIK_CCX, so the hit can only come from
  // the variable. In the second the variable names a file that exists but cannot be executed,
  // which counts as not found.
  const Where wheres[] = {{realCcx.toLocal8Bit(), emptyPath, true},
                          {copy.toLocal8Bit(), emptyPath, false},
                          {std::nullopt, systemPath, true},
                          {std::nullopt, emptyPath, false}};
  // The flag marks choices that give Tarvik even when ccx is there. The others, the unknown xyz
  // included, follow the lookup: CalculiX when ccx is found, otherwise Tarvik, so asking for
  // calculix without ccx still yields Tarvik.
  const std::pair<std::optional<QByteArray>, bool> choices[] = {
      {std::nullopt, false}, {"Intern", true}, {"TARVIK", true}, {"calculix", false}, {"xyz", false}};
  for (const Where& w : wheres) {
    const ScopedEnv ccx("TARVIK_CCX", w.ccxEnv);
    const ScopedEnv path("PATH", w.path);
    EXPECT_EQ(findTool("ccx").isEmpty(), !w.found);
    for (const auto& [choice, builtin] : choices) {
      const ScopedEnv solver("TARVIK_SOLVER", choice);
      const QString expected = builtin || !w.found ? "Tarvik" : "CalculiX";
      EXPECT_EQ(solverName(), expected) << choice.value_or("(unset)").constData() << " " << w.found;
    }
  }
}

TEST(SimPrograms, RunProcessOutcomes) {
  TempDir dir;
  struct Case {
    const char* name;
    QByteArray script;
    int timeoutMs;
    bool ok;
    QString output;
  };
  // fails.sh writes to stderr only, so its row shows that this stream is collected too. slow.sh
  // prints before it sleeps past its 300 ms limit: the text so far must survive, with the timeout
  // message after it.
  const Case cases[] = {
      {"ok.sh", "echo Netz fertig\n", 5000, true, "Netz fertig\n"},
      {"fails.sh", "echo kaputt 1>&2\nexit 2\n", 5000, false, "kaputt\n"},
      {"slow.sh", "echo begonnen\nsleep 5\n", 300, false, "begonnen\nZeitüberschreitung\n"},
  };
  for (const Case& c : cases) {
    // Starts non-empty to prove that runProcess appends to the caller's text and does not replace
    // it.
    QString out = "vorher\n";
    EXPECT_EQ(runProcess(shellScript(dir, c.name, c.script), {}, dir.path(), &out, c.timeoutMs), c.ok)
        << c.name;
    EXPECT_EQ(out, "vorher\n" + c.output) << c.name;
  }
  const QString missing = dir.file("gibt-es-nicht");
  QString out;
  EXPECT_FALSE(runProcess(missing, {}, dir.path(), &out, 1000));
  EXPECT_EQ(out, missing + " ließ sich nicht starten\n");
  // A null output pointer is allowed even on the path that has a message to report.
  EXPECT_FALSE(runProcess(missing, {}, dir.path(), nullptr, 1000));
}

TEST(SimPrograms, ArgumentsAreNotInterpretedByAShell) {
  TempDir dir;
  const QString script = shellScript(dir, "args.sh", "for a in \"$@\"; do echo \"[$a]\"; done\n");
  QString out;
  ASSERT_TRUE(runProcess(script, {"a b", "$(touch x)", ";ls"}, dir.path(), &out, 5000));
  EXPECT_EQ(out, "[a b]\n[$(touch x)]\n[;ls]\n");
  // Had a shell expanded $(touch x), the file would now lie in the working folder.
  EXPECT_FALSE(QFile::exists(dir.file("x")));
}

// The child gets the cores the machine has idle (CalculiX's threads spin
// while they wait for each other), or the count the user set.
TEST(SimPrograms, ChildSeesTheIdleCoresOrTheUsersThreadCount) {
  TempDir dir;
  const QString script = shellScript(dir, "env.sh", "echo \"$OMP_NUM_THREADS $CCX_NPROC_EQUATION_SOLVER\"\n");
  {
    const ScopedEnv unset("OMP_NUM_THREADS", std::nullopt);
    QString out;
    ASSERT_TRUE(runProcess(script, {}, dir.path(), &out, 5000));
    // If either variable were unset, trimming would leave a single word and the size check below
    // would fail.
    const QStringList counts = out.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(counts.size(), 2) << out.toStdString();
    EXPECT_EQ(counts[0], counts[1]);
    double load = 0;
    ASSERT_EQ(getloadavg(&load, 1), 1);
    // With 8 cores and a load of 2.6, rounded to 3, the child should see 5, and 4 to 6 pass. A
    // load of 12 clamps to 1. The lower bound of one core keeps the clamp's range valid.
    const int cores = std::max(1, QThread::idealThreadCount());
    // The load may move by one while the child starts.
    EXPECT_NEAR(counts[0].toInt(), std::clamp(cores - int(std::lround(load)), 1, cores), 1);
  }
  const ScopedEnv three("OMP_NUM_THREADS", QByteArray("3"));
  QString out;
  ASSERT_TRUE(runProcess(script, {}, dir.path(), &out, 5000));
  // The user's count is capped at the cores present: 3 on an 8-core machine, but 2 on a dual-core
  // one.
  const QString n = QString::number(std::min(3, std::max(1, QThread::idealThreadCount())));
  EXPECT_EQ(out, n + " " + n + "\n");
}

// The mesher and the solver are handed numbers and give numbers back: they
// read and write them with a point under any locale of the user, and keep the
// user's language for everything else.
TEST(SimPrograms, ChildUsesTheCLocalesNumbersAndTheUsersLanguage) {
  TempDir dir;
  const QString script =
      shellScript(dir, "locale.sh", "echo \"[$LC_ALL] [$LANG] [$LC_MESSAGES] [$LC_NUMERIC]\"\n");
  struct Case {
    std::optional<QByteArray> all, lang, messages;
    QString seen;
  };
  // LC_ALL outranks LC_NUMERIC, so it must be gone for the C numbers to take effect. Its value
  // moves to LANG, and LC_MESSAGES is dropped in that row because it would outrank LANG and change
  // the language LC_ALL had set. Without LC_ALL both pass through unchanged.
  const Case cases[] = {
      {"de_DE.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "[] [de_DE.UTF-8] [] [C]\n"},
      {std::nullopt, "de_DE.UTF-8", "fr_FR.UTF-8", "[] [de_DE.UTF-8] [fr_FR.UTF-8] [C]\n"},
      {std::nullopt, std::nullopt, std::nullopt, "[] [] [] [C]\n"},
  };
  for (const Case& c : cases) {
    const ScopedEnv all("LC_ALL", c.all), lang("LANG", c.lang), messages("LC_MESSAGES", c.messages);
    QString out;
    ASSERT_TRUE(runProcess(script, {}, dir.path(), &out, 5000));
    EXPECT_EQ(out, c.seen);
  }
  // A program that takes its locale from the environment (the German pass
  // runs this under de_DE.UTF-8).
  QString out;
  ASSERT_TRUE(runProcess("/usr/bin/printf", {"%.1f", "1.5"}, dir.path(), &out, 5000));
  EXPECT_EQ(out, "1.5");
}

// Reads the state letter from /proc, as in "123 (sleep) S 1". The program name may itself contain
// a parenthesis, so the last one is searched, and the letter stands two characters after it. A
// file that cannot be opened counts as gone.
bool processGone(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close > 0 && text.mid(close + 2, 1) == "Z";  // a zombie waits only for its reaper
}

TEST(SimPrograms, CancelKillsTheProgramAndItsChildren) {
  TempDir dir;
  // The sleep runs in the background as a child of the shell, and its process number goes to a
  // file for the check below. The wait keeps the shell itself alive until the cancel arrives.
  const QString script = shellScript(dir, "long.sh", "echo los\nsleep 30 &\necho $! > child.pid\nwait\n");
  std::atomic<bool> cancel{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  QElapsedTimer clock;
  clock.start();
  QString out;
  const bool ok = runProcess(script, {}, dir.path(), &out, 60000, &cancel);
  const qint64 elapsed = clock.elapsed();
  // Joined before any ASSERT can leave the test, since destroying a joinable thread ends the whole
  // program.
  setter.join();
  EXPECT_FALSE(ok);
  // The flag is set after about 200 ms, which leaves some 300 ms to notice it and stop, far below
  // the 30 s sleep.
  EXPECT_LT(elapsed, 500);
  EXPECT_EQ(out, "los\nAbgebrochen\n");
  const qint64 child = test::readAll(dir.file("child.pid")).trimmed().toLongLong();
  ASSERT_GT(child, 0);
  bool gone = false;
  // A killed process does not vanish at once, so this polls for up to 50 × 20 ms, one second.
  for (int i = 0; i < 50 && !gone; ++i) {
    gone = processGone(child);
    if (!gone) QThread::msleep(20);
  }
  EXPECT_TRUE(gone) << "sleep " << child << " outlived the cancelled run";
}

}  // namespace
}  // namespace tvk::sim
