// The I/O list of the largest configuration (sixteen racks, every slot
// used, points included) beside the tag export of the same configuration:
// the list is built and written as HTML within five times the export's
// time. The print layout (texts of every cell, for the PDF and the
// printer) is measured too; painting the pages is Qt's and not measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "largest_configuration.h"
#include "logix/io_report.h"
#include "logix/io_report_html.h"
#include "logix/io_report_print.h"
#include "logix/tag_export.h"

namespace krn {
namespace {

using bench::AllocatedLargest;

const ModuleVariant& VariantOf(const benchmark::State& state) {
  return state.range(0) == 0 ? MonitorVariant() : ScannerVariant();
}

// On a shared machine the fastest repetition is the figure least disturbed
// by other work; run with --benchmark_repetitions=N.
double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

constexpr IoReportOptions Options() {
  return {.points = true, .moduleSlot = 3, .fileName = {}, .date = {}};
}

void BM_TagExportText(benchmark::State& state) {
  const ModuleVariant& v = VariantOf(state);
  const ConfigImage img = AllocatedLargest(v);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = TagExportText(img, v, {.moduleSlot = 3});
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The whole list as the report command makes it: model, then page.
void BM_IoListHtmlWithPoints(benchmark::State& state) {
  const ModuleVariant& v = VariantOf(state);
  const ConfigImage img = AllocatedLargest(v);
  IoReportOptions options = Options();
  options.fileName = "largest.cfg";
  options.date = "2024-01-01 00:00";
  std::size_t bytes = 0, points = 0;
  for (auto _ : state) {
    const IoReport report = BuildIoReport(img, v, options);
    const std::string html = IoReportHtml(report);
    bytes = html.size();
    points = report.points.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["tag_lines"] = static_cast<double>(points);
}

void BM_IoListModelOnly(benchmark::State& state) {
  const ModuleVariant& v = VariantOf(state);
  const ConfigImage img = AllocatedLargest(v);
  for (auto _ : state) benchmark::DoNotOptimize(BuildIoReport(img, v, Options()).points.data());
}

void BM_IoListPrintLayout(benchmark::State& state) {
  const ModuleVariant& v = VariantOf(state);
  const ConfigImage img = AllocatedLargest(v);
  const IoReport report = BuildIoReport(img, v, Options());
  for (auto _ : state) benchmark::DoNotOptimize(IoReportPrintDocument(report).blocks.data());
}

// The two side by side in one run, each the fastest of many tries, so that
// the ratio the goal is about holds still on a busy machine.
void BM_IoListVsTagExport(benchmark::State& state) {
  const ModuleVariant& v = VariantOf(state);
  const ConfigImage img = AllocatedLargest(v);
  const auto fastest = [](auto&& job) {
    double best = 1e300;
    for (int i = 0; i < 50; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      job();
      best = std::min(
          best,
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  };
  double exportUs = 1e300, listUs = 1e300;
  for (auto _ : state) {
    exportUs = std::min(exportUs, fastest([&] {
                          benchmark::DoNotOptimize(TagExportText(img, v, {.moduleSlot = 3}).data());
                        }));
    listUs =
        std::min(listUs, fastest([&] {
                   benchmark::DoNotOptimize(IoReportHtml(BuildIoReport(img, v, Options())).data());
                 }));
  }
  state.counters["export_us"] = exportUs;
  state.counters["list_us"] = listUs;
  state.counters["ratio"] = listUs / exportUs;
}
BENCHMARK(BM_IoListVsTagExport)
    ->ArgName("scanner")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

#define KRN_IO_LIST_BENCH(fn)         \
  BENCHMARK(fn)                       \
      ->ArgName("scanner")            \
      ->Arg(0)                        \
      ->Arg(1)                        \
      ->Unit(benchmark::kMicrosecond) \
      ->ComputeStatistics("min", Fastest)

KRN_IO_LIST_BENCH(BM_TagExportText);
KRN_IO_LIST_BENCH(BM_IoListHtmlWithPoints);
KRN_IO_LIST_BENCH(BM_IoListModelOnly);
KRN_IO_LIST_BENCH(BM_IoListPrintLayout);

}  // namespace
}  // namespace krn

BENCHMARK_MAIN();
