// The plant history, end to end, against krnsim serving N chassis (a
// monitor and a scanner in each, every request through the bridge answered
// 5 ms late), lookwell-cli with --jobs 32:
//   - an unchanged `backup --history` run beside the same run with --out
//     (taken in turns, median of R each): what the history adds, fsync on,
//     goal at most 0.3 s; and the peak memory of each;
//   - what an unchanged run adds to the repository (apparent size of .git),
//     goal at most 50 KB;
//   - `history PATH` of one module in a history of 1,000 runs of a
//     256-module plant (written through the history store, one module
//     changed every tenth run), median of R whole-process runs, goal 1 s.
//
//   build/bin/bench_history [--runs R] [--chassis N ...] [--long-history 0|1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/image.h"
#include "measured_run.h"
#include "plant/history_store.h"
#include "plant/history_text.h"
#include "plant/plant_backup.h"
#include "support/krnsim_process.h"

namespace {

namespace fs = std::filesystem;
using krn::bench::FolderBytes;
using krn::bench::Measured;
using krn::bench::Median;
using krn::bench::RunMeasured;
using krn::test::KrnsimProcess;
using krn::test::TempDir;

constexpr int kJobs = 32;
constexpr int kLatencyMs = 5;

void RunPlant(int chassis, int runs) {
  KrnsimProcess sim({"--chassis", std::to_string(chassis), "--variant", "both", "--latency",
                     std::to_string(kLatencyMs)},
                    "127.0.1.1");
  if (!sim.Start()) {
    std::printf("krnsim: %s\n", sim.error().c_str());
    return;
  }
  TempDir dir;
  std::string devices;
  for (int n = 1; n <= chassis; ++n)
    devices += "127.0." + std::to_string(1 + n / 256) + "." + std::to_string(n % 256) + ":" +
               std::to_string(sim.Port()) + "\n";
  const std::string list = dir.Write("devices.txt", devices);
  const std::string history = dir.Path("history");
  const std::vector<std::string> common = {"backup", "--devices", list, "--jobs",
                                           std::to_string(kJobs)};
  auto withHistory = common;
  withHistory.insert(withHistory.end(), {"--history", history, "--who", "bench"});
  auto withOut = common;
  withOut.insert(withOut.end(), {"--out", dir.Path("out")});

  const Measured first = RunMeasured("lookwell-cli", withHistory, dir);
  RunMeasured("lookwell-cli", withOut, dir);
  std::vector<double> out, hist, added, growth;
  long outRss = 0, histRss = 0;
  int exits = 0;
  for (int r = 0; r < runs; ++r) {
    const Measured o = RunMeasured("lookwell-cli", withOut, dir);
    const std::uintmax_t before = FolderBytes(history + "/.git");
    const Measured h = RunMeasured("lookwell-cli", withHistory, dir);
    growth.push_back(static_cast<double>(FolderBytes(history + "/.git") - before));
    out.push_back(o.wallSeconds);
    hist.push_back(h.wallSeconds);
    added.push_back(h.wallSeconds - o.wallSeconds);
    outRss = std::max(outRss, o.maxRssKb);
    histRss = std::max(histRss, h.maxRssKb);
    exits += h.exitCode != 0 || o.exitCode != 0;
  }
  std::printf("%d chassis, jobs %d, latency %d ms (%d runs each, in turns; %d bad exits)\n",
              chassis, kJobs, kLatencyMs, runs, exits);
  std::printf("  first --history run (every module new): %.2f s, peak %ld KiB\n", first.wallSeconds,
              first.maxRssKb);
  std::printf(
      "  --out %.2f s, --history %.2f s (medians); added by the history %.3f s "
      "(median of the pairs; goal <= 0.3 s)\n",
      Median(out), Median(hist), Median(added));
  std::printf("  peak memory: --out %ld KiB, --history %ld KiB\n", outRss, histRss);
  std::printf("  an unchanged run grows .git by %.1f KB (median; goal <= 50 KB)\n",
              Median(growth) / 1000.0);
  if (exits > 0) std::printf("  last summary: %s", first.err.c_str());
  std::fflush(stdout);
}

// A history of `count` runs of a plant of `modules` modules, written through
// the store as backup does: each run commits the manifest, one module's file
// changes every tenth run.
bool WriteLongHistory(const std::string& dir, int count, int modules, std::string& path) {
  std::string error;
  auto store = krn::HistoryStore::OpenForWriting(dir, std::chrono::milliseconds(0), error);
  if (!store) {
    std::printf("history: %s\n", error.c_str());
    return false;
  }
  const krn::ModuleVariant& variant = krn::MonitorVariant();
  std::vector<std::string> names;
  for (int n = 0; n < modules; ++n)
    names.push_back("10.1." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250) +
                    "-slot3.lkw");
  path = "ENET\\10.1.0.8\\Backplane\\3";
  krn::ConfigImage sample;
  const std::string sampleText =
      krn::bench::ReadWhole(std::string(KRN_TEST_DATA_DIR) + "/config/sample.lkw");
  if (krn::ReadConfigFile(sampleText, sample, variant).formatError) {
    std::printf("the sample configuration cannot be read\n");
    return false;
  }
  for (int run = 0; run < count; ++run) {
    std::vector<krn::HistoryStore::Change> changes;
    auto file = [&](int n, const std::string& name) {
      krn::ConfigImage image = sample;
      krn::StoreModuleName(image, name);
      krn::UpdateCfgId(image);
      changes.push_back({names[static_cast<std::size_t>(n)],
                         store->WriteText(krn::ConfigFileText(image), error)});
    };
    if (run == 0)
      for (int n = 0; n < modules; ++n) file(n, "Line_" + std::to_string(n));
    else if (run % 10 == 0)
      file((run / 10) % 16, "Run_" + std::to_string(run));
    std::string manifest = krn::ManifestHeader();
    for (int n = 0; n < modules; ++n)
      manifest += "ENET\\" + names[static_cast<std::size_t>(n)] +
                  ",CLX-KRN735-MON,00735003,"
                  "82931b3d,ok,2026-05-01T12:" +
                  std::to_string(10 + run % 50) + ":00Z\r\n";
    changes.push_back({krn::HistoryManifestName(variant), store->WriteText(manifest, error)});
    std::string id;
    if (!store->Commit(changes, "bench", "backup: run " + std::to_string(run) + "\n", id, error)) {
      std::printf("history: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

void RunLongHistory(int runs) {
  TempDir dir;
  const std::string history = dir.Path("history");
  std::string path;
  const auto started = std::chrono::steady_clock::now();
  if (!WriteLongHistory(history, 1000, 256, path)) return;
  const double written =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::vector<double> walls;
  long rss = 0;
  Measured last;
  for (int r = 0; r < std::max(runs, 5); ++r) {
    last = RunMeasured("lookwell-cli", {"history", "--history", history, path}, dir);
    walls.push_back(last.wallSeconds);
    rss = std::max(rss, last.maxRssKb);
  }
  std::printf(
      "history PATH in 1,000 runs of 256 modules (written in %.1f s, .git %.1f MB): "
      "%.3f s median of %zu (goal <= 1 s), peak %ld KiB, exit %d\n",
      written, static_cast<double>(FolderBytes(history + "/.git")) / 1e6, Median(walls),
      walls.size(), rss, last.exitCode);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool longHistory = true;
  std::vector<int> plants;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--chassis") plants.push_back(std::max(1, std::atoi(argv[i + 1])));
    if (name == "--long-history") longHistory = std::atoi(argv[i + 1]) != 0;
  }
  if (plants.empty()) plants = {256, 1024};
  if (longHistory) RunLongHistory(runs);
  for (const int chassis : plants) RunPlant(chassis, runs);
  return 0;
}
