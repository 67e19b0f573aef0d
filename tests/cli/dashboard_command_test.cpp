// The dashboard end to end: histories made by real backups (krnsim on
// loopback, lookwell-cli and pacewell-cli), `dashboard` run as a program,
// and the pages read as files and in headless Chromium. The site is a link
// switched to each new folder; pages that did not change are the same
// files; a SITE that is not the dashboard's link, and links planted in the
// last folder, are never written through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"

namespace krn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kThird = 6;  // these plants serve 127.0.6.1, 127.0.6.2, ...

// A module name a user could type: markup and quotes that a page must show
// as text (StoreModuleName keeps 15 characters).
constexpr const char* kMarkupName = "<b>&\"Line\"</b>";
constexpr const char* kMarkupNameEscaped = "&lt;b&gt;&amp;&quot;Line&quot;&lt;/b&gt;";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DashboardTest : public CliTest {
 protected:
  void SetUp() override {
    history = dir.Path("history");
    fs::create_directory(dir.Path("www"));
    site = dir.Path("www/line4");
  }

  std::string Address(int n) const {
    return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + ":" +
           std::to_string(sim->Port());
  }
  std::string ModulePath(int n, int slot = 3) const {
    return "ENET\\" + Address(n) + "\\Backplane\\" + std::to_string(slot);
  }
  std::string FileName(int n) const {
    return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + "_" +
           std::to_string(sim->Port()) + "-slot3.lkw";
  }
  std::string ModulePage(int n) const { return site + "/modules/root/" + FileName(n) + ".html"; }

  void StartPlant(int chassis) {
    sim = std::make_unique<KrnsimProcess>(
        std::vector<std::string>{"--chassis", std::to_string(chassis), "--variant", "both"},
        "127.0." + std::to_string(kThird) + ".1");
    ASSERT_TRUE(sim->Start()) << sim->error();
    std::string text;
    for (int n = 1; n <= chassis; ++n) text += Address(n) + "\n";
    devices = dir.Write("devices.txt", text);
  }

  void Backup(const std::vector<std::string>& extra, const ModuleVariant& v = MonitorVariant()) {
    std::vector<std::string> args = {"backup", "--devices", devices, "--history", history};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun run = Run(v, args);
    ASSERT_LE(run.exitCode, 1) << run.err;
  }

  void Change(int n, const std::string& name) { DownloadNamedSample(ModulePath(n), name); }

  ProgramRun Dashboard(const ModuleVariant& v = MonitorVariant()) {
    return Run(v, {"dashboard", "--history", history, "-o", site});
  }

  // Three monitors, released; a run without a change; the second monitor
  // renamed; a scanner backup in site "north".
  void MakeHistory() {
    StartPlant(3);
    Backup({"--who", "Ann Example", "--why", "commissioning"});
    const ProgramRun release = Lookwell({"release", "--history", history, "--who", "Q&A \"team\"",
                                         "--why", "first <i>release</i>"});
    ASSERT_EQ(release.exitCode, 0) << release.err;
    Backup({"--who", "Cy"});
    Change(2, kMarkupName);
    Backup({"--who", "Bo", "--why", "line 4 <rebuilt> & tested"});
    Backup({"--site", "north"}, ScannerVariant());
  }

  std::unique_ptr<KrnsimProcess> sim;
  std::string devices;
  std::string history;
  std::string site;
};

TEST_F(DashboardTest, ListsEveryModuleWithItsStatesVersionsAndRunsEscaped) {
  MakeHistory();
  const ProgramRun run = Dashboard();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("dashboard: 6 modules; "), std::string::npos) << run.err;
  ASSERT_TRUE(fs::is_symlink(site));
  EXPECT_EQ(fs::read_symlink(site), "line4.site-1");

  const std::string overview = FileText(site + "/index.html");
  // One row per module of both kinds, each with its state in the last run
  // of its kind and against the release.
  EXPECT_EQ(Count(overview, "<tr data-state="), 6u);
  for (int n : {1, 3})
    EXPECT_NE(overview.find("<tr data-state=\"same\" data-release=\"as released\"><td "
                            "data-label=\"Site\"><span class=\"meta\">(root)</span></td><td "
                            "data-label=\"Path\"><a class=\"mono\" href=\"modules/root/" +
                            FileName(n) + ".html\">" + ModulePath(n) + "</a>"),
              std::string::npos)
        << n;
  EXPECT_NE(overview.find("<tr data-state=\"changed\" data-release=\"differs from release\">"),
            std::string::npos);
  EXPECT_EQ(Count(overview,
                  "<tr data-state=\"new\" data-release=\"not released\"><td "
                  "data-label=\"Site\">north</td>"),
            3u);
  EXPECT_NE(overview.find(">2 same</a>"), std::string::npos);
  EXPECT_NE(overview.find(">1 differs from release</a>"), std::string::npos);
  // Who released it; the texts from the module, the commits and the release
  // are shown as text, never as markup.
  EXPECT_NE(overview.find("Q&amp;A &quot;team&quot;"), std::string::npos);
  EXPECT_NE(overview.find(kMarkupNameEscaped), std::string::npos);
  EXPECT_EQ(overview.find(kMarkupName), std::string::npos);
  // Runs: those that changed something link to their page, the run
  // without a change is one line.
  EXPECT_NE(overview.find("Cy &middot; backup: no change (3 devices)</li>"), std::string::npos);
  EXPECT_EQ(Count(overview, "<li><a href=\"runs/"), 4u);
  // Self-contained: nothing fetched from elsewhere.
  for (const char* outside : {"http:", "https:", "<link", "src=\"/", "@import"})
    EXPECT_EQ(overview.find(outside), std::string::npos) << outside;

  // The changed module's page: its versions with who and why, the
  // comparison with the version before, each version's file as the history
  // holds it, and the I/O list of the current one.
  const std::string page = FileText(ModulePage(2));
  EXPECT_NE(page.find("line 4 &lt;rebuilt&gt; &amp; tested"), std::string::npos);
  EXPECT_NE(page.find("KRN735-Monitor: name: &quot;Chassis2&quot; -&gt; &quot;" +
                      std::string(kMarkupNameEscaped)),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find(kMarkupName), std::string::npos);
  EXPECT_EQ(Count(page, " download=\""), 2u);
  const std::string current = FileText(history + "/" + FileName(2));
  bool found = false;
  for (const auto& e : fs::directory_iterator(site + "/files"))
    found = found || FileText(e.path().string()) == current;
  EXPECT_TRUE(found) << "the current file is one of the downloads, byte for byte";
  const auto io = page.find(".io-");
  ASSERT_NE(io, std::string::npos);
  const std::string ioName =
      page.substr(page.rfind('"', io) + 1, page.find('"', io) - page.rfind('"', io) - 1);
  EXPECT_NE(FileText(site + "/modules/root/" + ioName).find("Rack Address"), std::string::npos);

  // A run's page: its summary, why, and what changed.
  bool runPage = false;
  for (const auto& e : fs::directory_iterator(site + "/runs")) {
    const std::string text = FileText(e.path().string());
    if (text.find("backup: 1 changed, 2 same") == std::string::npos) continue;
    runPage = true;
    EXPECT_NE(text.find("line 4 &lt;rebuilt&gt; &amp; tested"), std::string::npos);
    EXPECT_NE(text.find("href=\"../modules/root/" + FileName(2) + ".html\""), std::string::npos);
    EXPECT_NE(text.find("Cfg Id: "), std::string::npos);
  }
  EXPECT_TRUE(runPage);
}

TEST_F(DashboardTest, KeepsThePagesThatDidNotChangeAndSwitchesTheLink) {
  MakeHistory();
  ASSERT_EQ(Dashboard().exitCode, 0);
  const ino_t first = Inode(ModulePage(1)), third = Inode(ModulePage(3));
  const std::string firstOverview = FileText(site + "/index.html");

  // Nothing new in the history: every page kept, from either companion.
  ProgramRun run = Dashboard(ScannerVariant());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("; 0 pages written, "), std::string::npos) << run.err;
  EXPECT_EQ(fs::read_symlink(site), "line4.site-2");
  EXPECT_FALSE(fs::exists(dir.Path("www/line4.site-1"))) << "the old folder is removed";
  EXPECT_EQ(Inode(ModulePage(1)), first);
  EXPECT_EQ(FileText(site + "/index.html"), firstOverview);

  // The third module changes: its page, the new run's and the overview are
  // written, the first module's page is kept.
  Change(3, "Rebuilt");
  Backup({"--who", "Di"});
  run = Dashboard();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(fs::read_symlink(site), "line4.site-3");
  EXPECT_EQ(Inode(ModulePage(1)), first);
  EXPECT_NE(Inode(ModulePage(3)), third);
  EXPECT_NE(FileText(ModulePage(3)).find("&quot;Rebuilt&quot;"), std::string::npos);
  const std::string overview = FileText(site + "/index.html");
  EXPECT_NE(overview.find("Di &middot; backup: 1 changed, 2 same"), std::string::npos);

  // Set back to an earlier configuration: one file serves both versions.
  Change(3, "Again");
  Backup({"--who", "Ed"});
  Change(3, "Rebuilt");
  Backup({"--who", "Flo"});
  run = Dashboard();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Count(FileText(ModulePage(3)), " download=\""), 4u);
  EXPECT_EQ(fs::read_symlink(site), "line4.site-4");

  // Nothing but the link, the live folder and the lock beside SITE.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path("www")))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".line4.lock", "line4", "line4.site-4"}));
}

TEST_F(DashboardTest, RefusesASiteThatIsNotItsLinkAndWritesThroughNoLink) {
  MakeHistory();
  const std::string outside = dir.Path("outside");
  fs::create_directory(outside);
  const std::string secret = dir.Write("outside/secret.txt", "kept as it is");

  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a real folder", [&] { fs::create_directory(site); }, "is not the dashboard's link"},
      {"a file", [&] { dir.Write("www/line4", "notes"); }, "is not the dashboard's link"},
      {"a link elsewhere", [&] { fs::create_directory_symlink(outside, site); },
       "which no dashboard made"},
  };
  for (const Case& c : cases) {
    c.plant();
    const ProgramRun run = Dashboard();
    EXPECT_EQ(run.exitCode, 3) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(FileText(secret), "kept as it is");
    EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "secret.txt");
    fs::remove_all(site);
    EXPECT_FALSE(fs::exists(dir.Path("www/line4.site-1"))) << c.what;
  }

  // Links planted in the live folder (a page, a folder of pages, the list
  // of keys) are not followed: the next folder has real pages of its own.
  ASSERT_EQ(Dashboard().exitCode, 0);
  const std::string live = dir.Path("www/line4.site-1");
  fs::remove(ModulePage(1));
  fs::create_symlink(secret, ModulePage(1));
  fs::remove_all(live + "/files");
  fs::create_directory_symlink(outside, live + "/files");
  fs::remove(live + "/dashboard-keys.txt");
  fs::create_symlink(secret, live + "/dashboard-keys.txt");
  const ProgramRun run = Dashboard();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& p : {ModulePage(1), site + "/files", site + "/dashboard-keys.txt"})
    EXPECT_FALSE(fs::is_symlink(p)) << p;
  EXPECT_NE(FileText(ModulePage(1)).find(ModulePath(1)), std::string::npos);
  EXPECT_EQ(FileText(secret), "kept as it is");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);

  // A history that cannot be read leaves the site as it was.
  const fs::path before = fs::read_symlink(site);
  const ProgramRun bad =
      Run(MonitorVariant(), {"dashboard", "--history", dir.Path("none"), "-o", site});
  EXPECT_EQ(bad.exitCode, 3);
  EXPECT_NE(bad.err.find("the dashboard was not changed"), std::string::npos) << bad.err;
  EXPECT_EQ(fs::read_symlink(site), before);
}

// --- in a real browser --------------------------------------------------

// Debian's chromium, or the program CHROMIUM names; empty when it is not
// there (CHROMIUM=none skips the browser's test).
std::string Chromium() {
  if (const char* named = std::getenv("CHROMIUM"); named && *named)
    return ::access(named, X_OK) == 0 ? named : "";
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (::access(path, X_OK) == 0) return path;
  return {};
}

class DashboardInBrowserTest : public DashboardTest {
 protected:
  // Chromium's start is slow on a loaded machine: a generous deadline.
  ProgramRun Browse(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--no-first-run",
                                    "--disable-extensions",
                                    "--disable-component-update",
                                    "--disable-background-networking",
                                    "--disable-sync",
                                    "--user-data-dir=" + dir.Path("browser-profile")};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(chromium, all, std::chrono::seconds(300));
  }
  std::string chromium = Chromium();
};

TEST_F(DashboardInBrowserTest, OverviewListsEveryModuleFiltersAndFitsBothWidths) {
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh)";
  MakeHistory();
  ASSERT_EQ(Dashboard().exitCode, 0);
  const std::string url = "file://" + site + "/index.html";

  // The page as the browser built it, filtered by the state in its
  // address: every module listed with its states, all but the one that
  // differs from its release hidden by the script.
  ProgramRun run = Browse({"--dump-dom", url + "#state=differs+from+release&q=127.0."});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Count(run.out, "<tr data-state="), 6u) << run.out;
  EXPECT_EQ(Count(run.out, "<tr data-state=\"new\" data-release=\"not released\" hidden=\"\">"),
            3u);
  EXPECT_EQ(Count(run.out, "<tr data-state=\"same\" data-release=\"as released\" hidden=\"\">"),
            2u);
  EXPECT_EQ(Count(run.out, "<tr data-state=\"changed\" data-release=\"differs from release\">"),
            1u);
  EXPECT_NE(run.out.find("1 of 6 modules shown"), std::string::npos);
  EXPECT_NE(run.out.find("<form id=\"filter\" onsubmit"), std::string::npos) << "shown";

  // At desktop and at phone width: pictures of the whole page.
  for (const char* size : {"1280,900", "390,844"}) {
    const std::string png = dir.Path(std::string("overview-") + size + ".png");
    run = Browse(
        {"--screenshot=" + png, "--window-size=" + std::string(size), "--hide-scrollbars", url});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(fs::exists(png)) << run.err;
    EXPECT_GT(fs::file_size(png), 10000u);
    if (const char* keep = std::getenv("KRN_KEEP_SCREENSHOTS"); keep && *keep)
      fs::copy_file(png, fs::path(keep) / fs::path(png).filename(),
                    fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace krn::test
