// Typing latency of the calculator dialogs: one update of each dialog after
// a spin-box change (arithmetic, result label, fit diagram, painted on the
// offscreen platform), against the bare calls of the same arithmetic.
#include "WidgetBenchmarks.h"
#include "app/calculators/BoltCalcDialog.h"
#include "app/calculators/FitCalcDialog.h"
#include "app/calculators/SpringCalcDialog.h"
#include "app/calculators/ToleranceChainDialog.h"
#include "app/theme/Theme.h"
#include "drawing/Iso286.h"
#include "model/calculators/BoltPreload.h"
#include "model/calculators/SpringRate.h"
#include "model/calculators/Tolerances.h"

#include <QDoubleSpinBox>

namespace {

// Alternates the dialog's first spin box between two values and lets the
// dialog repaint, so that every iteration is one full update.
template <class Dialog>
void updateAfterSpinChange(benchmark::State& state, double a, double b) {
  tvk::app::Theme::instance().apply(*qApp);
  Dialog dialog(nullptr);
  dialog.show();
  QCoreApplication::processEvents();
  QDoubleSpinBox* box = dialog.template findChildren<QDoubleSpinBox*>().first();
  bool flip = false;
  for (auto _ : state) {
    box->setValue(flip ? a : b);
    flip = !flip;
    QCoreApplication::processEvents();
  }
}

void BM_FitDialogUpdate(benchmark::State& state) {
  updateAfterSpinChange<tvk::app::FitCalcDialog>(state, 20, 100);
}
BENCHMARK(BM_FitDialogUpdate)->Unit(benchmark::kMicrosecond);

void BM_ChainDialogUpdate(benchmark::State& state) {
  updateAfterSpinChange<tvk::app::ToleranceChainDialog>(state, 50, 52);
}
BENCHMARK(BM_ChainDialogUpdate)->Unit(benchmark::kMicrosecond);

void BM_BoltDialogUpdate(benchmark::State& state) {
  updateAfterSpinChange<tvk::app::BoltCalcDialog>(state, 0.12, 0.14);
}
BENCHMARK(BM_BoltDialogUpdate)->Unit(benchmark::kMicrosecond);

void BM_SpringDialogUpdate(benchmark::State& state) {
  updateAfterSpinChange<tvk::app::SpringCalcDialog>(state, 2, 2.5);
}
BENCHMARK(BM_SpringDialogUpdate)->Unit(benchmark::kMicrosecond);

// The floor: the table look-ups and formulas alone.
void BM_BareFitDeviations(benchmark::State& state) {
  double upper = 0;
  double lower = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tvk::drawing::fitDeviations(QStringLiteral("H7"), 20, &upper, &lower));
    benchmark::DoNotOptimize(tvk::drawing::fitDeviations(QStringLiteral("g6"), 20, &upper, &lower));
  }
}
BENCHMARK(BM_BareFitDeviations)->Unit(benchmark::kMicrosecond);

void BM_BareBoltPreload(benchmark::State& state) {
  tvk::model::BoltInput in;
  for (auto _ : state) benchmark::DoNotOptimize(tvk::model::boltPreload(in));
}
BENCHMARK(BM_BareBoltPreload)->Unit(benchmark::kMicrosecond);

void BM_BareSpringRate(benchmark::State& state) {
  const tvk::model::SpringInput in{2, 20, 6, 40, 10, 81.5, 1700};
  for (auto _ : state) benchmark::DoNotOptimize(tvk::model::springRate(in));
}
BENCHMARK(BM_BareSpringRate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return runWidgetBenchmarks(argc, argv);
}
