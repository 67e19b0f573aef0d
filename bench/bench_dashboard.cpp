// The dashboard of a large plant: 4,096 modules in 16 sites of 256, 1,000
// runs of history written through the store as backup writes them (each
// run commits its site's manifest; one module changes every tenth run).
// Measures `lookwell-cli dashboard` as a whole process: the first
// generation, one with nothing new, one after a run that changed a module;
// the site's size after 100 runs without a change and after 10 with one;
// and, when Chromium is there, how long the overview takes to load in it.
//
//   bench_dashboard [--browser 0]
//   bench_dashboard --history-only DIR   (writes the history into DIR and
//                                         stops, for timing the command alone)
#include <unistd.h>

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
#include "plant/dashboard_html.h"
#include "plant/history_store.h"
#include "plant/history_text.h"
#include "plant/plant_backup.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
using krn::bench::FolderBytes;
using krn::bench::Measured;
using krn::bench::RunMeasured;
using krn::test::TempDir;

constexpr int kSites = 16;
constexpr int kModulesPerSite = 256;
constexpr int kRuns = 1000;
constexpr int64_t kFirstRunTime = 1777593600;  // 2026-05-01, UTC

class LongHistory {
 public:
  bool Open(const std::string& dir) {
    std::string error;
    store_ = krn::HistoryStore::OpenForWriting(dir, std::chrono::milliseconds(0), error);
    const std::string text =
        krn::bench::ReadWhole(std::string(KRN_TEST_DATA_DIR) + "/config/sample.lkw");
    if (!store_ || krn::ReadConfigFile(text, sample_, krn::MonitorVariant()).formatError) {
      std::printf("history: %s\n", error.c_str());
      return false;
    }
    return true;
  }

  // Run `run` of the history: the site's manifest; every module of the
  // site in its first run; one module changed when `change`.
  bool Run(int run, bool change) {
    const int site = run % kSites;
    const std::string folder = "site" + std::to_string(site);
    std::vector<krn::HistoryStore::Change> changes;
    std::string error;
    auto file = [&](int n, const std::string& name) {
      krn::ConfigImage image = sample_;
      krn::StoreModuleName(image, name);
      krn::UpdateCfgId(image);
      changes.push_back(
          {folder + "/" + Name(site, n), store_->WriteText(krn::ConfigFileText(image), error)});
    };
    if (run < kSites)
      for (int n = 0; n < kModulesPerSite; ++n) file(n, "L" + std::to_string(site * 1000 + n));
    else if (change)
      file((run / kSites) % kModulesPerSite, "R" + std::to_string(run));
    std::string manifest = krn::ManifestHeader();
    for (int n = 0; n < kModulesPerSite; ++n)
      manifest += "ENET\\" + Address(site, n) +
                  "\\Backplane\\3,CLX-KRN735-MON,00735003,82931b3d,ok," +
                  krn::DashboardTime(kFirstRunTime + int64_t{3600} * run) + "\r\n";
    changes.push_back({folder + "/" + krn::HistoryManifestName(krn::MonitorVariant()),
                       store_->WriteText(manifest, error)});
    std::string id;
    if (!store_->Commit(changes, "bench", "backup: run " + std::to_string(run) + "\n", id, error)) {
      std::printf("history: %s\n", error.c_str());
      return false;
    }
    return true;
  }

 private:
  static std::string Address(int site, int n) {
    return "10." + std::to_string(site) + "." + std::to_string(n / 250) + "." +
           std::to_string(1 + n % 250);
  }
  static std::string Name(int site, int n) { return Address(site, n) + "-slot3.lkw"; }

  std::unique_ptr<krn::HistoryStore> store_;
  krn::ConfigImage sample_;
};

void Report(const char* what, const Measured& m, const std::string& site) {
  std::printf("%-40s %6.2f s (cpu %5.2f s)  peak %6ld KiB  exit %d  site %.1f MB  %s", what,
              m.wallSeconds, m.cpuSeconds, m.maxRssKb, m.exitCode,
              static_cast<double>(FolderBytes(site)) / 1e6, m.err.c_str());
  std::fflush(stdout);
}

// The overview in headless Chromium: the whole process, and the time from
// the navigation's start to the end of the page's own script (a copy of the
// overview with one line that records it).
void Browse(const TempDir& dir, const std::string& site) {
  const char* chromium = "/usr/bin/chromium";
  if (::access(chromium, X_OK) != 0) {
    std::printf("chromium: not installed, the load time is not measured\n");
    return;
  }
  std::string page = krn::test::FileText(site + "/index.html");
  const std::string mark =
      "<script>document.body.setAttribute('data-ready-ms',performance.now().toFixed(0))"
      "</script>\n</body>";
  page.replace(page.rfind("</body>"), 7, mark);
  const std::string timed = site + "/../timed-overview.html";
  krn::test::WriteText(timed, page);
  const std::vector<std::string> flags = {"--headless",
                                          "--no-sandbox",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--disable-extensions",
                                          "--disable-component-update",
                                          "--user-data-dir=" + dir.Path("profile"),
                                          "--dump-dom"};
  std::vector<std::string> args = flags;
  args.push_back("file://" + fs::canonical(timed).string());
  const auto started = std::chrono::steady_clock::now();
  const krn::test::ProgramRun run =
      krn::test::RunProgram(chromium, args, std::chrono::seconds(600));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto at = run.out.find("data-ready-ms=\"");
  const std::string ready =
      at == std::string::npos ? "?" : run.out.substr(at + 15, run.out.find('"', at + 15) - at - 15);
  std::printf(
      "overview in headless Chromium: loaded and filtered %s ms after navigation "
      "(goal <= 2000); whole process %.1f s with start-up; %zu rows in the DOM\n",
      ready.c_str(), wall,
      static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool browser = true;
  std::string historyOnly;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--browser") browser = std::atoi(argv[i + 1]) != 0;
    if (std::string(argv[i]) == "--history-only") historyOnly = argv[i + 1];
  }
  TempDir dir;
  const std::string history = historyOnly.empty() ? dir.Path("history") : historyOnly;
  const std::string site = dir.Path("www/plant");
  fs::create_directories(dir.Path("www"));
  LongHistory h;
  if (!h.Open(history)) return 1;
  const auto started = std::chrono::steady_clock::now();
  int run = 0;
  for (; run < kRuns; ++run)
    if (!h.Run(run, run % 10 == 0)) return 1;
  std::printf("%d modules in %d sites, %d runs (written in %.1f s, .git %.1f MB)\n",
              kSites * kModulesPerSite, kSites, kRuns,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              static_cast<double>(FolderBytes(history + "/.git")) / 1e6);
  if (!historyOnly.empty()) return 0;
  const std::vector<std::string> args = {"dashboard", "--history", history, "-o", site};
  Report("first generation (goal <= 5 s)", RunMeasured("lookwell-cli", args, dir), site);
  Report("again, nothing new", RunMeasured("lookwell-cli", args, dir), site);
  if (!h.Run(run++, true)) return 1;
  Report("after a run that changed a module", RunMeasured("lookwell-cli", args, dir), site);
  for (int i = 0; i < 100; ++i)
    if (!h.Run(run++, false)) return 1;
  Report("after 100 runs without a change", RunMeasured("lookwell-cli", args, dir), site);
  for (int i = 0; i < 10; ++i)
    if (!h.Run(run++, true)) return 1;
  Report("after 10 runs with a change each", RunMeasured("lookwell-cli", args, dir), site);
  if (browser) Browse(dir, site);
  return 0;
}
