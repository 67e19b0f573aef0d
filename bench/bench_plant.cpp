// The backup of a whole plant, end to end: krnsim serves N chassis (a
// monitor and a scanner in each, every request through the bridge answered
// 5 ms late), and `lookwell-cli backup --jobs 32` saves every monitor. For
// each run it prints the wall time, the requests sent per device (from the
// command's summary), the bound the latency sets,
//     ceil(N / jobs) x requests per device x latency,
// the ratio of the two, and the command's peak memory (its maximum resident
// set). With a tenth of the chassis silent the bound grows by two request
// time-outs. The goals: ratio <= 1.5, the same with silent chassis after
// the two time-outs, and the peak memory flat from 64 to 256 chassis.
//
//
// With --chassis N it runs that one plant instead, the whole range krnsim
// serves (4096 chassis on one port, on a few threads): for instance
//   build/bin/bench_plant --chassis 4096 --jobs 64
//   build/bin/bench_plant --chassis 4096 --jobs 256
//
//   build/bin/bench_plant [--runs R] [--jobs J] [--latency MS] [--chassis N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "link/chassis_browse.h"
#include "measured_run.h"
#include "support/krnsim_process.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using krn::bench::Measured;
using krn::bench::RunMeasured;
using krn::test::KrnsimProcess;
using krn::test::TempDir;

// "... 11520 requests over 256 connections ..." from backup's summary.
long RequestsSent(const std::string& summary) {
  const auto at = summary.find(" requests over ");
  if (at == std::string::npos) return -1;
  auto begin = summary.rfind(' ', at - 1);
  return std::stol(summary.substr(begin + 1, at - begin - 1));
}

struct Scenario {
  int chassis;
  bool silentTenth;
};

void RunScenario(const Scenario& s, int jobs, int latencyMs, int runs) {
  std::vector<std::string> simArgs = {"--chassis", std::to_string(s.chassis), "--variant", "both",
                                      "--latency", std::to_string(latencyMs)};
  std::size_t silent = 0;
  if (s.silentTenth) {
    // Every tenth chassis from the fifth: 26 of 256.
    std::string list;
    for (int n = 5; n <= s.chassis; n += 10) {
      list += (list.empty() ? "" : ",") + std::to_string(n);
      ++silent;
    }
    simArgs.insert(simArgs.end(), {"--silent-chassis", list});
  }
  KrnsimProcess sim(simArgs, "127.0.1.1");
  if (!sim.Start()) {
    std::printf("krnsim: %s\n", sim.error().c_str());
    return;
  }
  TempDir dir;
  std::string devices;
  for (int n = 1; n <= s.chassis; ++n) {
    // The n-th address from 127.0.1.1, as krnsim counts them.
    const int at = 256 + n;
    devices += "127." + std::to_string(at / 65536) + "." + std::to_string(at / 256 % 256) + "." +
               std::to_string(at % 256) + ":" + std::to_string(sim.Port()) + "\n";
  }
  const std::string list = dir.Write("devices.txt", devices);

  std::vector<Measured> results;
  for (int r = 0; r < runs; ++r) {
    results.push_back(RunMeasured(
        "lookwell-cli",
        {"backup", "--devices", list, "--out", dir.Path("out"), "--jobs", std::to_string(jobs)},
        dir));
  }
  std::sort(results.begin(), results.end(),
            [](const Measured& a, const Measured& b) { return a.wallSeconds < b.wallSeconds; });
  const Measured& median = results[results.size() / 2];
  const long requests = RequestsSent(median.err);
  // A silent chassis costs one request: the first slot probe, unanswered.
  const std::size_t answering = static_cast<std::size_t>(s.chassis) - silent;
  const double perDevice = answering > 0
                               ? static_cast<double>(requests - static_cast<long>(silent)) /
                                     static_cast<double>(answering)
                               : 0;
  const double rounds = std::ceil(static_cast<double>(s.chassis) / jobs);
  const double bound = rounds * perDevice * latencyMs / 1000.0;
  const double timeouts = s.silentTenth ? 2 * krn::kBrowseTimeoutMs / 1000.0 : 0;
  const double limit = 1.5 * bound + timeouts;
  long maxRss = 0;
  for (const Measured& m : results) maxRss = std::max(maxRss, m.maxRssKb);
  std::printf("%4d chassis (%zu silent), jobs %d, latency %d ms: exit %d\n", s.chassis, silent,
              jobs, latencyMs, median.exitCode);
  std::printf("  wall %.2f s median of %d (min %.2f, max %.2f); %.1f requests per device\n",
              median.wallSeconds, runs, results.front().wallSeconds, results.back().wallSeconds,
              perDevice);
  std::printf(
      "  bound %.0f x %.1f x %d ms = %.2f s; limit 1.5 x bound + %.1f s = %.2f s; "
      "wall / bound %.2f (%s)\n",
      rounds, perDevice, latencyMs, bound, timeouts, limit, median.wallSeconds / bound,
      median.wallSeconds <= limit ? "within" : "OVER");
  std::printf("  peak memory of lookwell-cli %ld KiB\n", maxRss);
  if (median.exitCode != (s.silentTenth ? 1 : 0))
    std::printf("  unexpected exit; summary: %s", median.err.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, jobs = 32, latencyMs = 5, chassis = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--runs") runs = std::max(1, value);
    if (name == "--jobs") jobs = std::max(1, value);
    if (name == "--latency") latencyMs = std::max(0, value);
    if (name == "--chassis") chassis = std::clamp(value, 1, 4096);
  }
  if (chassis > 0) {
    RunScenario(Scenario{chassis, false}, jobs, latencyMs, runs);
    return 0;
  }
  for (const Scenario s : {Scenario{64, false}, Scenario{256, false}, Scenario{256, true}})
    RunScenario(s, jobs, latencyMs, runs);
  return 0;
}
