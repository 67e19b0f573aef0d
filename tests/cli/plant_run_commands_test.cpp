// plant-run CONFIG end to end: lookwell-cli and pacewell-cli against a
// krnsim plant on loopback, into real git repositories, with a small script
// as the alert command that keeps the environment and the JSON it was given.
// Alerts fire exactly on change, failure and staleness, and again after
// remind-after; a hanging alert command is ended at its time-out; a failed
// push or dashboard makes the exit status at least 3; two sites push to one
// bare repository in turns and at the same moment.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "cli/cli_fixture.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"

namespace krn::test {
namespace {

namespace fs = std::filesystem;

// The third octet of every plant address in these tests. Address(n) puts it between "127.0." and
// the chassis number n, so chassis 2 is reached at 127.0.8.2.
constexpr int kThird = 8;  // these plants serve 127.0.8.1, 127.0.8.2, ...

// Keeps what each alert was given: N.env (its arguments and KRN735_*
// variables) and N.json (a copy of the summary), N counting up.
constexpr const char* kAlertScript = R"(#!/bin/sh
d="$(dirname "$0")/alerts"
mkdir -p "$d"
n=$(ls "$d" | grep -c env)
{
  echo "args=$*"
  echo "event=$KRN735_EVENT"
  echo "run=$KRN735_RUN"
  echo "history=$KRN735_HISTORY"
  echo "count=$KRN735_COUNT"
  echo "summary=$KRN735_SUMMARY"
} > "$d/$n.env"
cp "$KRN735_SUMMARY" "$d/$n.json"
exit 4
)";

// Returns the value after the first "name=" in env, up to the next newline or the end of the text.
// It returns "?" when the key is absent, so a missing key shows in a failed comparison instead of
// matching an empty value.
std::string Field(const std::string& env, const std::string& name) {
  const auto at = env.find(name + "=");
  if (at == std::string::npos) return "?";
  const auto start = at + name.size() + 1;
  return env.substr(start, env.find('\n', start) - start);
}

// Each test gets a fresh folder, from the CliTest fixture, holding the alert script, the history
// repository and any alerts folder.
class PlantRunTest : public CliTest {
 protected:
  // The script must be executable before any configuration names it as an alert command. owner_all
  // replaces the written file's permissions with read, write and execute for the owner.
  void SetUp() override {
    history = dir.Path("history");
    script = dir.Write("alert.sh", kAlertScript);
    fs::permissions(script, fs::perms::owner_all);
  }

  // Before StartPlant the port is still 0. Device lists built from this must therefore be written
  // after the plant has started.
  std::string Address(int n) const {
    return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + ":" + std::to_string(port);
  }
  std::string ModulePath(int n) const { return "ENET\\" + Address(n) + "\\Backplane\\3"; }

  void StartPlant(int chassis) {
    sim = std::make_unique<KrnsimProcess>(
        std::vector<std::string>{"--chassis", std::to_string(chassis), "--variant", "both",
                                 "--flash-dir", dir.Path("flash")},
        "127.0." + std::to_string(kThird) + ".1", port);
    ASSERT_TRUE(sim->Start()) << sim->error();
    port = sim->Port();
  }
  // Writes one "address:port" per line for the chassis numbers given, and returns the file's path.
  std::string DeviceList(const std::string& name, const std::vector<int>& chassis) {
    std::string text;
    for (const int n : chassis) text += Address(n) + "\n";
    return dir.Write(name, text);
  }
  // Renames the module at chassis n. The next plant-run then sees exactly one changed module.
  void Change(int n, const std::string& name) { DownloadNamedSample(ModulePath(n), name); }
  std::string Config(const std::string& name, const std::string& devices, const std::string& more) {
    return dir.Write(name, "# a line of the plant\nkind = monitor\ndevices = " + devices +
                               "\nhistory = " + history + "\n" + more);
  }
  // Each event runs the same script with its own event name as the argument, so args= in the saved
  // env shows which key fired.
  std::string AlertKeys() const {
    return "on-change = " + script + " change\non-failure = " + script +
           " failure\non-stale = " + script + " stale\n";
  }

  // The alerts since the last call: "event count" each, in order.
  std::vector<std::string> Alerts() {
    // Reads 0.env, 1.env and so on until one is missing, because the script numbers files by
    // counting the env files already there. Removing the folder afterwards restarts that count at
    // 0 for the next run.
    std::vector<std::string> alerts;
    for (int n = 0;; ++n) {
      const std::string env = dir.Path("alerts/" + std::to_string(n) + ".env");
      if (!fs::exists(env)) break;
      const std::string text = FileText(env);
      alerts.push_back(Field(text, "event") + " " + Field(text, "count"));
      // Only the last alert's env and summary survive the loop. The checks after a step look at
      // the most recent alert.
      lastEnv = text;
      lastJson = FileText(dir.Path("alerts/" + std::to_string(n) + ".json"));
    }
    fs::remove_all(dir.Path("alerts"));
    return alerts;
  }

  // Runs git with -C repo ahead of the given arguments, so the command acts on that repository
  // whatever the working directory is.
  ProgramRun Git(const std::vector<std::string>& args, const std::string& repo) {
    std::vector<std::string> all = {"-C", repo};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("git", all);
  }

  std::unique_ptr<KrnsimProcess> sim;
  uint16_t port = 0;
  std::string history;
  std::string script;
  std::string lastEnv, lastJson;
};

TEST_F(PlantRunTest, AConfigurationThatCannotBeRunIsRefusedBeforeAnythingRuns) {
  const std::string devices = dir.Write("devices.txt", "127.0.8.1\n");
  const std::string bad = Config("bad.conf", devices, "stale-after = soon\nwho = me\n");
  ProgramRun run = Lookwell({"plant-run", bad});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(bad + ":5: stale-after takes a number of hours"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(bad + ":6: unknown key \"who\""), std::string::npos) << run.err;
  // Each companion refuses the other's kind.
  run = Pacewell({"plant-run", Config("line.conf", devices, "")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("line.conf:2: kind = monitor is run by lookwell-cli plant-run"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(history));
}

// Exit codes seen here: 0 when nothing is new, 1 when a module changed, 3 when the plant fails.
// Alert counts are the number of modules involved.
TEST_F(PlantRunTest, AlertsFireOnChangeFailureAndStalenessAndAgainAfterRemindAfter) {
  StartPlant(2);
  const std::string devices = DeviceList("devices.txt", {1, 2});
  // 0.003 hours: stale after 10.8 s without a read.
  const std::string config = Config("line.conf", devices, AlertKeys() + "stale-after = 0.003\n");
  const std::string reminding =
      Config("remind.conf", devices, AlertKeys() + "stale-after = 0.003\nremind-after = 0.003\n");
  struct Step {
    const char* what;
    std::function<void()> before;
    std::string config;
    int exit;
    std::vector<std::string> alerts;
  };
  const auto nothing = [] {};
  // 11 s: just over the 10.8 s of stale-after and remind-after.
  const auto wait = [] { std::this_thread::sleep_for(std::chrono::seconds(11)); };
  // Steps run in order and share the plant and the history. Each step's expectations rest on the
  // state the earlier steps left behind. "failure 2" counts both chassis of the stopped plant.
  const Step steps[] = {
      {"first run: every module new", nothing, config, 0, {}},
      {"one module changed", [&] { Change(1, "Changed"); }, config, 1, {"change 1"}},
      {"nothing new", nothing, config, 0, {}},
      {"the plant does not answer", [&] { sim->Stop(); }, config, 3, {"failure 2"}},
      {"still not, after stale-after", wait, config, 3, {"stale 2"}},
      {"still not: told already", nothing, config, 3, {}},
      {"still not, after remind-after", wait, reminding, 3, {"failure 2", "stale 2"}},
      {"read again", [&] { StartPlant(2); }, config, 0, {}},
  };
  for (const Step& s : steps) {
    // Labels any failure inside this iteration with the step's description.
    SCOPED_TRACE(s.what);
    // Runs the step's preparation, such as a change, a stop, a wait or a restart, before
    // plant-run.
    s.before();
    const ProgramRun run = Lookwell({"plant-run", s.config});
    EXPECT_EQ(run.exitCode, s.exit) << run.err;
    // Alerts() also clears the alerts folder, so each step sees only the alerts of its own run.
    EXPECT_EQ(Alerts(), s.alerts) << run.err;
    // A failing alert command is logged and changes nothing of the run.
    if (!s.alerts.empty()) {
      // Takes the event word from the last alert, for example "failure 2" gives "failure", to
      // build the message for the script's exit status 4.
      EXPECT_NE(run.err.find("alert: on-" + s.alerts.back().substr(0, s.alerts.back().find(' ')) +
                             ": " + script + " exited with 4"),
                std::string::npos)
          << run.err;
    }
    if (std::string(s.what) == "one module changed") {
      // rev-parse output ends in a newline, hence the "\n" added to the run field.
      const std::string head = Git({"rev-parse", "HEAD"}, history).out;
      EXPECT_EQ(Field(lastEnv, "run") + "\n", head);
      EXPECT_EQ(Field(lastEnv, "args"), "change");
      EXPECT_EQ(Field(lastEnv, "history"), history);
      // The summary's folder is gone once the command has ended.
      EXPECT_FALSE(fs::exists(Field(lastEnv, "summary")));
      EXPECT_NE(lastJson.find("\"event\": \"change\""), std::string::npos) << lastJson;
      // The first 40 characters are the commit hash without its newline.
      EXPECT_NE(lastJson.find("\"run\": \"" + head.substr(0, 40) + "\""), std::string::npos);
      // JSON doubles each backslash. The loop inserts one before each backslash and steps 2 past
      // the pair it just made, so "ENET\127" becomes "ENET\\127".
      std::string path = ModulePath(1);
      for (std::size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2)
        path.insert(at, "\\");
      // The changed module's entry has an empty site, because the configuration has no site key.
      // Its first line shows the old and new names, with JSON-escaped quotes.
      EXPECT_NE(lastJson.find("{\"path\": \"" + path +
                              "\", \"site\": \"\", \"state\": \"changed\", \"release\": "
                              "\"not released\", \"lines\": [\"KRN735-Monitor: name: "
                              "\\\"Chassis1\\\" -> \\\"Changed\\\"\", "),
                std::string::npos)
          << lastJson;
      // Only checks that the read time starts with a year in the 2000s.
      EXPECT_NE(lastJson.find("\"last_read\": \"20"), std::string::npos) << lastJson;
    }
    if (std::string(s.what) == "still not, after stale-after") {
      // By the stale step the plant has been stopped, so chassis 1's entry is unreachable, has no
      // release, and names the refused connection.
      EXPECT_NE(lastJson.find("\"state\": \"unreachable\", \"release\": null, \"lines\": [\"" +
                              Address(1) + " refused the connection"),
                std::string::npos)
          << lastJson;
    }
  }
}

TEST_F(PlantRunTest, AHangingAlertCommandIsEndedAtItsTimeOutWithWhatItStarted) {
  StartPlant(1);
  const std::string devices = DeviceList("devices.txt", {1});
  const std::string pidFile = dir.Path("child.pid");
  // The failure command starts a sleep in the background, writes its process id to child.pid, and
  // waits on it. Only the 1 s time-out can end it early.
  const std::string config =
      Config("line.conf", devices,
             "alert-timeout = 1\non-failure = /bin/sh -c \"sleep 300 & echo $! > " + pidFile +
                 "; wait\"\n");
  // A first run with the plant up succeeds and fires no failure alert. The next run then has a
  // failure to report.
  ASSERT_EQ(Lookwell({"plant-run", config}).exitCode, 0);
  sim->Stop();
  const auto started = std::chrono::steady_clock::now();
  // RunProgram's 30 s limit keeps a hung run from stalling the test.
  const ProgramRun run =
      RunProgram("lookwell-cli", {"plant-run", config}, std::chrono::seconds(30));
  // 20 s is far below the 300 s sleep, so the command must have been ended by the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("alert: on-failure: /bin/sh was ended at its time-out of 1 s"),
            std::string::npos)
      << run.err;
  // The command's own child went with it.
  const int pid = std::atoi(FileText(pidFile).c_str());
  // A pid of 0 would mean the command never wrote the file.
  ASSERT_GT(pid, 0);
  // Gone, or a zombie left for whoever inherited it to reap.
  const auto gone = [pid] {
    // kill with signal 0 only checks that the process exists.
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the last ')' and a space in /proc/<pid>/stat. Searching from the
    // end skips any ')' inside the process name.
    const auto paren = stat.rfind(')');
    return paren != std::string::npos && stat.size() > paren + 2 && stat[paren + 2] == 'Z';
  };
  // Polls for up to 100 × 20 ms = 2 s before the final check.
  for (int i = 0; i < 100 && !gone(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(gone());
}

TEST_F(PlantRunTest, AFailedPushOrDashboardMakesTheExitAtLeast3AndIsToldOnce) {
  StartPlant(1);
  const std::string devices = DeviceList("devices.txt", {1});
  // The push target does not exist and the dashboard path is taken, so both fail in one run.
  const std::string config = Config("line.conf", devices,
                                    AlertKeys() + "push = " + dir.Path("nowhere.git") +
                                        "\ndashboard = " + dir.Path("www") + "\n");
  // A real folder where the dashboard's link belongs is never replaced.
  fs::create_directory(dir.Path("www"));
  ProgramRun run = Lookwell({"plant-run", config});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("The push of " + history + " to " + dir.Path("nowhere.git") +
                         " failed: there is no git repository at " + dir.Path("nowhere.git")),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("The dashboard " + dir.Path("www") + " was not updated"),
            std::string::npos)
      << run.err;
  // One failure alert with count 0. No device failed, only the push and the dashboard.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"failure 0"});
  EXPECT_NE(lastJson.find("\"errors\": [\"push: The push of "), std::string::npos) << lastJson;
  // The run itself is recorded.
  EXPECT_EQ(Git({"log", "--format=%s"}, history).out, "backup: 1 new (1 device)\n");
  // A failure that goes on is not told again (remind-after = 0).
  run = Lookwell({"plant-run", config});
  // The second run fails the same way and still exits 3, but no alert fires.
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
}

TEST_F(PlantRunTest, TheDashboardShowsTheRunItFollows) {
  StartPlant(1);
  const std::string config =
      Config("line.conf", DeviceList("devices.txt", {1}), "dashboard = " + dir.Path("www") + "\n");
  const ProgramRun run = Lookwell({"plant-run", config});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The dashboard path is made into a symbolic link.
  EXPECT_TRUE(fs::is_symlink(dir.Path("www")));
  const std::string overview = FileText(dir.Path("www") + "/index.html");
  // Module paths contain "Backplane", so any module row matches. Only the first 2000 characters
  // are printed on failure.
  EXPECT_NE(overview.find("Backplane"), std::string::npos) << overview.substr(0, 2000);
}

TEST_F(PlantRunTest, TwoSitesPushToOneBareRepositoryInTurnsAndAtTheSameMoment) {
  // Three chassis: north reads 1 and 2, south reads 3.
  StartPlant(3);
  const std::string central = dir.Path("central.git");
  ASSERT_EQ(RunProgram("git", {"init", "-q", "--bare", "-b", "main", central}).exitCode, 0);
  std::string configs[2];
  const char* sites[] = {"north", "south"};
  for (int i = 0; i < 2; ++i) {
    // history is reassigned before each Config, so each site's configuration names its own clone
    // folder.
    history = dir.Path(std::string("history-") + sites[i]);
    configs[i] = Config(std::string(sites[i]) + ".conf",
                        DeviceList(std::string(sites[i]) + ".txt",
                                   i == 0 ? std::vector<int>{1, 2} : std::vector<int>{3}),
                        std::string("site = ") + sites[i] + "\npush = " + central + "\n");
  }
  int runs = 0;
  // In turns, one site's module changing between.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2; ++i) {
      const ProgramRun run = Lookwell({"plant-run", configs[i]});
      // 0 or 1: a run may find changes, but must not fail.
      EXPECT_LE(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("push: " + central + ": commit "), std::string::npos) << run.err;
      ++runs;
    }
    // Only south's module changes between rounds. North's second run has nothing new, yet it is
    // still counted and pushed.
    Change(3, "Round" + std::to_string(round));
  }
  // At the same moment.
  for (int round = 0; round < 3; ++round) {
    ProgramRun both[2];
    // The thread writes both[1] by reference. join() must come before the results are read.
    std::thread other([&] { both[1] = Lookwell({"plant-run", configs[1]}); });
    both[0] = Lookwell({"plant-run", configs[0]});
    other.join();
    for (const ProgramRun& run : both) {
      EXPECT_LE(run.exitCode, 1) << run.err;
      EXPECT_NE(run.err.find("push: " + central + ": commit "), std::string::npos) << run.err;
    }
    // runs ends at 2 × 2 + 3 × 2 = 10.
    runs += 2;
  }
  // Every run of both sites, one line of history, both folders.
  EXPECT_EQ(Git({"rev-list", "--count", "main"}, central).out, std::to_string(runs) + "\n");
  // No merge commits: concurrent pushes end up as one linear line.
  EXPECT_EQ(Git({"rev-list", "--merges", "main"}, central).out, "");
  const ProgramRun files = Git({"ls-tree", "-r", "--name-only", "main"}, central);
  for (const char* site : sites)
    EXPECT_NE(files.out.find(std::string(site) + "/manifest-monitor.csv"), std::string::npos)
        << files.out;
  // South's folder holds files for chassis 3, which south alone reads.
  EXPECT_NE(files.out.find("south/127.0.8.3_"), std::string::npos) << files.out;
  EXPECT_EQ(Git({"fsck", "--no-dangling"}, central).exitCode, 0);
  // Each site's clone holds its runs on the central line, its work tree
  // clean.
  for (const char* site : sites) {
    const std::string clone = dir.Path(std::string("history-") + site);
    EXPECT_EQ(Git({"status", "--porcelain"}, clone).out, "");
    const std::string head = Git({"rev-parse", "main"}, clone).out;
    // The clone's main, cut to its 40-character hash, must be contained in central main.
    EXPECT_EQ(Git({"merge-base", "--is-ancestor", head.substr(0, 40), "main"}, central).exitCode, 0)
        << site;
  }
  // The central repository's dashboard shows every site's modules.
  const ProgramRun dashboard = Lookwell({"dashboard", "--history", central, "-o", dir.Path("www")});
  ASSERT_EQ(dashboard.exitCode, 0) << dashboard.err;
  const std::string overview = FileText(dir.Path("www") + "/index.html");
  for (const char* site : sites)
    EXPECT_NE(overview.find(std::string(">") + site + "<"), std::string::npos) << site;
  for (int n = 1; n <= 3; ++n)
    EXPECT_NE(overview.find(ModulePath(n)), std::string::npos) << ModulePath(n);
}

// Two histories that both call themselves "north" write the same files: once
// the module changed, the second one's run cannot go on top of the first's
// without overwriting the first's copy of it.
TEST_F(PlantRunTest, APushThatWouldOverwriteAnotherHistorysFilesIsRefusedAndKeepsTheLocalRuns) {
  StartPlant(1);
  const std::string central = dir.Path("central.git");
  ASSERT_EQ(RunProgram("git", {"init", "-q", "--bare", "-b", "main", central}).exitCode, 0);
  const std::string devices = DeviceList("devices.txt", {1});
  std::string configs[2];
  for (int i = 0; i < 2; ++i) {
    history = dir.Path("history-" + std::to_string(i));
    configs[i] = Config("line" + std::to_string(i) + ".conf", devices,
                        "site = north\npush = " + central + "\n");
  }
  // The first history's run becomes the only commit on central.
  ASSERT_EQ(Lookwell({"plant-run", configs[0]}).exitCode, 0);
  const std::string centralHead = Git({"rev-parse", "main"}, central).out;
  // After the rename, the second history's copy of this module differs from the one central holds.
  Change(1, "Other");

  const ProgramRun second = Lookwell({"plant-run", configs[1]});
  EXPECT_EQ(second.exitCode, 3) << second.err;
  EXPECT_NE(second.err.find("and on the central copy too (is another site writing this folder?)"),
            std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("The local history is kept as it is; nothing was pushed."),
            std::string::npos)
      << second.err;
  // Central is untouched by the refused push.
  EXPECT_EQ(Git({"rev-parse", "main"}, central).out, centralHead);
  const std::string local = dir.Path("history-1");
  // The second history keeps its own single run locally.
  EXPECT_EQ(Git({"rev-list", "--count", "main"}, local).out, "1\n");
  EXPECT_EQ(Git({"status", "--porcelain"}, local).out, "");
}

}  // namespace
}  // namespace krn::test
