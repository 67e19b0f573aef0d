// plant-run against backup --out, end to end: krnsim serving N chassis (a
// monitor and a scanner in each, every request through the bridge answered
// 5 ms late), lookwell-cli with 32 jobs. An unchanged `plant-run CONFIG`
// (the history with fsync, the comparisons, the alerts' decisions and
// memory; the dashboard when --dashboard 1) beside `backup --out` of the
// same plant, taken in turns, median of R each. Goal: plant-run costs at
// most 20 % over backup --out at 256 chassis.
//
//   build/bin/bench_plant_run [--runs R] [--chassis N ...] [--dashboard 0|1]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "measured_run.h"
#include "support/krnsim_process.h"

namespace {

using krn::bench::Measured;
using krn::bench::Median;
using krn::bench::RunMeasured;
using krn::test::KrnsimProcess;
using krn::test::TempDir;

constexpr int kJobs = 32;
constexpr int kLatencyMs = 5;

void RunPlant(int chassis, int runs, bool dashboard) {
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
  std::string config = "kind = monitor\ndevices = " + list + "\nhistory = " + dir.Path("history") +
                       "\njobs = " + std::to_string(kJobs) +
                       "\non-change = /bin/true\non-failure = /bin/true\non-stale = /bin/true\n";
  if (dashboard) config += "dashboard = " + dir.Path("www") + "\n";
  const std::vector<std::string> plantRun = {"plant-run", dir.Write("line.conf", config)};
  const std::vector<std::string> out = {
      "backup", "--devices", list, "--jobs", std::to_string(kJobs), "--out", dir.Path("out")};

  // The first runs make the history and the folder.
  const Measured first = RunMeasured("lookwell-cli", plantRun, dir);
  RunMeasured("lookwell-cli", out, dir);
  std::vector<double> outWalls, runWalls;
  int exits = 0;
  Measured last;
  for (int r = 0; r < runs; ++r) {
    const Measured o = RunMeasured("lookwell-cli", out, dir);
    last = RunMeasured("lookwell-cli", plantRun, dir);
    outWalls.push_back(o.wallSeconds);
    runWalls.push_back(last.wallSeconds);
    exits += o.exitCode != 0 || last.exitCode != 0;
  }
  const double o = Median(outWalls), p = Median(runWalls);
  std::printf("%d chassis, jobs %d, latency %d ms%s (%d runs each, in turns; %d bad exits)\n",
              chassis, kJobs, kLatencyMs, dashboard ? ", dashboard" : "", runs, exits);
  std::printf("  first plant-run (every module new): %.2f s\n", first.wallSeconds);
  std::printf(
      "  backup --out %.2f s, plant-run %.2f s (medians): +%.1f %% (goal <= 20 %%), peak %ld "
      "KiB\n",
      o, p, (p / o - 1) * 100, last.maxRssKb);
  if (exits > 0) std::printf("  last stderr: %s", last.err.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool dashboard = false;
  std::vector<int> plants;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--chassis") plants.push_back(std::max(1, std::atoi(argv[i + 1])));
    if (name == "--dashboard") dashboard = std::atoi(argv[i + 1]) != 0;
  }
  if (plants.empty()) plants = {256};
  for (const int chassis : plants) RunPlant(chassis, runs, dashboard);
  return 0;
}
