// Converting a folder of 50 STEP parts into STEP, from the batch conversion
// dialog (worker thread, one result line per file) and with
// "tarvik --batch QUELLE:ZIEL:step" as a whole process on the same folder.
// Both run in turn within each iteration, so that a change of the machine's
// load hits them alike; the counters are medians in ms of the wall time.
// Before each dialog run the sources get a new modification time, so that
// the loader's cache of the process does not spare the dialog any reading.
#include "WidgetBenchmarks.h"
#include "app/macros/BatchConvertDialog.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kParts = 50;

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// 50 plates of different sizes, each with a row of holes.
const QString& sourceFolder() {
  static const QString path = [] {
    const QString source = folder().filePath(QStringLiteral("teile"));
    QDir().mkpath(source);
    STEPControl_Controller::Init();
    for (int i = 0; i < kParts; ++i) {
      TopoDS_Compound holes;
      BRep_Builder builder;
      builder.MakeCompound(holes);
      for (int j = 0; j < 1 + i % 5; ++j)
        builder.Add(holes,
                    BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(10 + 15 * j, 15, -1), gp::DZ()), 4, 12).Shape());
      const TopoDS_Shape plate =
          BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(90 + i, 30, 8 + i % 4).Shape(), holes).Shape();
      STEPControl_Writer writer;
      const QString file = source + QStringLiteral("/teil%1.step").arg(i, 2, 10, QLatin1Char('0'));
      if (writer.Transfer(plate, STEPControl_AsIs) != IFSelect_RetDone ||
          writer.Write(QFile::encodeName(file).constData()) != IFSelect_RetDone)
        std::abort();
    }
    return source;
  }();
  return path;
}

void touchSources() {
  const QDateTime now = QDateTime::currentDateTime();
  for (const QString& name : QDir(sourceFolder()).entryList(QDir::Files)) {
    QFile file(sourceFolder() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(now, QFileDevice::FileModificationTime))
      std::abort();
  }
}

double dialogMs(const QString& target) {
  touchSources();
  tvk::app::BatchConvertDialog dialog(nullptr);
  dialog.sourceEdit()->setText(sourceFolder());
  dialog.targetEdit()->setText(target);
  dialog.formatBox()->setCurrentIndex(0);
  QElapsedTimer clock;
  clock.start();
  dialog.start();
  // The results arrive as queued calls; the loop runs until the last one.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!dialog.running()) loop.quit();
  });
  poll.start(1);
  loop.exec();
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  const QString last = dialog.resultList()->item(dialog.resultList()->count() - 1)->text();
  if (last != QStringLiteral("Fertig: %1 von %1 Dateien umgewandelt").arg(kParts)) std::abort();
  return ms;
}

double processMs(const QString& target) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(
      QStringLiteral(TVK_TARVIK_EXE),
      {QStringLiteral("--batch"), sourceFolder() + QLatin1Char(':') + target + QStringLiteral(":step")});
  if (!process.waitForFinished(600000) || process.exitCode() != 0) std::abort();
  return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_BatchDialogAgainstProcess(benchmark::State& state) {
  sourceFolder();
  std::vector<double> dialog, process;
  int round = 0;
  for (auto _ : state) {
    const QString out = folder().filePath(QStringLiteral("aus%1").arg(round++));
    dialog.push_back(dialogMs(out + QStringLiteral("_dialog")));
    process.push_back(processMs(out + QStringLiteral("_prozess")));
    QDir(out + QStringLiteral("_dialog")).removeRecursively();
    QDir(out + QStringLiteral("_prozess")).removeRecursively();
  }
  state.counters["dialog_ms"] = median(dialog);
  state.counters["tarvik_batch_ms"] = median(process);
  state.counters["ratio"] = median(dialog) / median(process);
}
BENCHMARK(BM_BatchDialogAgainstProcess)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runWidgetBenchmarks(argc, argv);
}
