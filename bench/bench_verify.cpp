// verify against upload: both read a 16-rack configuration from krnsim over
// one open link with the same 27 chunk reads; verify then compares it with
// the file's configuration and renders the lines it prints. The goal is
// verify <= upload + 1 ms; the comparison alone is measured beside them
// (the same configuration, and one where every slot differs).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "config/document.h"
#include "link/enip_dtl.h"
#include "link/module_comparison.h"
#include "link/modulelink.h"
#include "link/transactions.h"
#include "link_rig.h"
#include "logix/allocation.h"
#include "logix/comparison.h"
#include "support/krnsim_process.h"

namespace krn {
namespace {

using bench::LinkRig;
using bench::SilentUi;

// 16 racks of 12 occupied slots: 8-, 16- and 32-bit digital cards and analog
// cards, inputs and outputs, every address allocated. `flip` turns every
// direction round, so that every slot and address differs.
ConfigImage SixteenRacks(const ModuleVariant& variant, bool flip) {
  ConfigImage image{};
  ClearImage(image, variant);
  image.NumRacks = kMaxRacks;
  static constexpr uint8_t kLengths[kSlotsPerRack] = {1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1};
  for (int r = 0; r < kMaxRacks; ++r) {
    RackRecord& rack = image.Racks[r];
    rack.ByteAddress = static_cast<uint8_t>(r * 15);
    for (int s = 0; s < kSlotsPerRack; ++s) {
      rack.DSlotLen[s] = kLengths[s];
      rack.ASlotLen[s] = s == 4 ? 16 : 0;
      rack.IOTypeArray[s] = static_cast<uint8_t>(((s % 3 == 0) != flip) ? kDirOutput : kDirInput);
      rack.DLen = static_cast<uint8_t>(rack.DLen + rack.DSlotLen[s]);
      rack.ALen = static_cast<uint8_t>(rack.ALen + rack.ASlotLen[s]);
    }
  }
  StoreModuleName(image, "Benchmark");
  SilentUi ui;
  if (!AllocateLogixAddresses(image, variant, ui)) std::fprintf(stderr, "allocation overflowed\n");
  UpdateCfgId(image);
  return image;
}

// krnsim holding the 16-rack configuration, and a link open on it.
struct Module {
  test::KrnsimProcess sim;
  std::unique_ptr<LinkRig> rig;
  ConfigImage image = SixteenRacks(MonitorVariant(), false);

  bool Start(benchmark::State& state) {
    if (!sim.Start()) {
      state.SkipWithError(sim.error().c_str());
      return false;
    }
    rig = std::make_unique<LinkRig>(sim.Path(3));
    rig->document.Image() = image;
    if (rig->transactions.DownloadConfig() != TransactionOutcome::Done) {
      state.SkipWithError("the set-up download failed");
      return false;
    }
    return true;
  }
};

void BM_Upload(benchmark::State& state) {
  Module module;
  if (!module.Start(state)) return;
  for (auto _ : state) {
    if (module.rig->transactions.UploadConfig() != TransactionOutcome::Done) {
      state.SkipWithError("upload failed");
      break;
    }
    benchmark::DoNotOptimize(module.rig->document.Image().CfgId);
  }
  state.counters["requests"] = kConfigChunkCount;
}

void BM_Verify(benchmark::State& state) {
  Module module;
  if (!module.Start(state)) return;
  const ConfigImage file = SixteenRacks(MonitorVariant(), state.range(0) != 0);
  std::size_t lines = 0;
  for (auto _ : state) {
    ConfigImage read;
    if (ReadModuleForComparison(module.rig->link, module.rig->ui, read) !=
        ModuleReadOutcome::Read) {
      state.SkipWithError("read failed");
      break;
    }
    const ConfigComparison comparison = CompareConfigurations(file, read, MonitorVariant());
    const std::string text = ComparisonText(comparison);
    lines = comparison.differences.size() + 1;
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["requests"] = kConfigChunkCount;
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_CompareOnly(benchmark::State& state) {
  const ConfigImage module = SixteenRacks(MonitorVariant(), false);
  const ConfigImage file = SixteenRacks(MonitorVariant(), state.range(0) != 0);
  std::size_t lines = 0;
  for (auto _ : state) {
    const ConfigComparison comparison = CompareConfigurations(file, module, MonitorVariant());
    const std::string text = ComparisonText(comparison);
    lines = comparison.differences.size() + 1;
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Verify)
    ->ArgName("differ")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompareOnly)->ArgName("differ")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace krn

BENCHMARK_MAIN();
