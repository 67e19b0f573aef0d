// The plant history end to end: lookwell-cli and pacewell-cli against a
// krnsim plant on loopback, into real git repositories on disk that the
// `git` program then reads (log, fsck, status, a bare clone). Three runs give
// the right states, commits and files; a module not read keeps its file; a
// release and the drift from it; a killed run leaves a valid history; two
// runs at once; the reading commands on a bare clone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "cli/cli_fixture.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"
#include "util/platform/file_lock.h"

namespace krn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kThird = 5;  // these plants serve 127.0.5.1, 127.0.5.2, ...

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", unsigned{value});
  return text;
}

class HistoryCommandsTest : public CliTest {
 protected:
  void SetUp() override { history = dir.Path("history"); }

  std::string Address(int n) const {
    return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + ":" +
           std::to_string(sim->Port());
  }
  std::string ModulePath(int n, int slot = 3) const {
    return "ENET\\" + Address(n) + "\\Backplane\\" + std::to_string(slot);
  }
  std::string FileName(int n, int slot = 3, const ModuleVariant& v = MonitorVariant()) const {
    return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + "_" +
           std::to_string(sim->Port()) + "-slot" + std::to_string(slot) + "." + v.fileExtension;
  }

  // A plant of `chassis` chassis, its FLASH kept in the test's folder so a
  // restart (same port) keeps what was downloaded.
  void StartPlant(int chassis, std::vector<std::string> extra = {}, uint16_t port = 0) {
    std::vector<std::string> options = {"--chassis", std::to_string(chassis), "--variant",
                                        "both",      "--flash-dir",           dir.Path("flash")};
    options.insert(options.end(), extra.begin(), extra.end());
    sim = std::make_unique<KrnsimProcess>(options, "127.0." + std::to_string(kThird) + ".1", port);
    ASSERT_TRUE(sim->Start()) << sim->error();
    std::string text = "# the plant\n";
    for (int n = 1; n <= chassis; ++n) text += Address(n) + "\n";
    devices = dir.Write("devices.txt", text);
  }

  ProgramRun Backup(const std::vector<std::string>& extra = {},
                    const ModuleVariant& v = MonitorVariant()) {
    std::vector<std::string> args = {"backup", "--devices", devices, "--history", history};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(v, args);
  }

  // Chassis n's monitor gets a configuration named `name`.
  void Change(int n, const std::string& name) { DownloadNamedSample(ModulePath(n), name); }

  ProgramRun Git(const std::vector<std::string>& args, const std::string& repo = {}) {
    std::vector<std::string> all = {"-C", repo.empty() ? history : repo};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("git", all);
  }
  // What git itself says of the repository: no error, nothing left over.
  void ExpectValid(const std::string& repo = {}) {
    const ProgramRun fsck = Git({"fsck", "--no-dangling"}, repo);
    EXPECT_EQ(fsck.exitCode, 0) << fsck.out << fsck.err;
  }
  std::vector<std::string> Summaries(const std::string& repo = {}) {
    return Lines(Git({"log", "--format=%s"}, repo).out.substr(0));
  }

  std::unique_ptr<KrnsimProcess> sim;
  std::string devices;
  std::string history;
};

TEST_F(HistoryCommandsTest, ThreeRunsGiveTheStatesCommitsAuthorsAndFiles) {
  StartPlant(3);
  ProgramRun run = Backup({"--who", "Ann Example", "--why", "commissioning"});
  EXPECT_EQ(run.exitCode, 0) << run.err;  // new modules are no change
  EXPECT_EQ(run.out, ModulePath(1) + ": new, not released\n" + ModulePath(2) +
                         ": new, not released\n" + ModulePath(3) + ": new, not released\n");
  // The files are those upload saves, byte for byte.
  const std::string uploaded = dir.Path("upload.lkw");
  ASSERT_EQ(Lookwell({"upload", "--path", ModulePath(2), "-o", uploaded}).exitCode, 0);
  EXPECT_EQ(FileText(history + "/" + FileName(2)), FileText(uploaded));
  const auto before = Load(uploaded);

  run = Backup({"--who", "Bo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out)[1], ModulePath(2) + ": same, not released");

  Change(2, "Changed");
  run = Backup({"--who", "Cy", "--why", "line 4 rebuilt"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0], ModulePath(1) + ": same, not released");
  EXPECT_EQ(lines[1], ModulePath(2) + ": changed, not released");
  EXPECT_EQ(lines[2], "    KRN735-Monitor: name: \"Chassis2\" -> \"Changed\"");
  const std::string cfgIdLine =
      "    Cfg Id: " + Hex(before.CfgId) + " -> " + Hex(Load(history + "/" + FileName(2)).CfgId);
  EXPECT_EQ(lines[lines.size() - 2], cfgIdLine);
  EXPECT_EQ(lines.back(), ModulePath(3) + ": same, not released");
  EXPECT_NE(run.err.find("history: backup: 1 changed, 2 same (3 devices); commit "),
            std::string::npos)
      << run.err;

  // git reads it: three runs, their authors (no e-mail) and messages.
  ExpectValid();
  EXPECT_EQ(Summaries(), (std::vector<std::string>{"backup: 1 changed, 2 same (3 devices)",
                                                   "backup: no change (3 devices)",
                                                   "backup: 3 new (3 devices)"}));
  EXPECT_EQ(Git({"log", "--format=%an <%ae>"}).out, "Cy <>\nBo <>\nAnn Example <>\n");
  const std::string message = Git({"log", "-1", "--format=%B"}).out;
  EXPECT_EQ(
      message.rfind("backup: 1 changed, 2 same (3 devices)\n\nline 4 rebuilt\n\n" + ModulePath(2) +
                        "\n    KRN735-Monitor: name: \"Chassis2\" -> "
                        "\"Changed\"\n",
                    0),
      0u)
      << message;
  EXPECT_NE(message.find(cfgIdLine + "\n"), std::string::npos) << message;
  // The work tree is the last commit, CR LF and all; nothing else is in it.
  EXPECT_EQ(Git({"status", "--porcelain", "--ignored"}).out, "");
  EXPECT_EQ(Git({"ls-files"}).out, ".gitattributes\n" + FileName(1) + "\n" + FileName(2) + "\n" +
                                       FileName(3) + "\nmanifest-monitor.csv\n");
  // `git log -p` shows a backup as `show` does once the driver is set up.
  const ProgramRun patch = Git(
      {"-c", "diff.lookwell.textconv=" + ProgramPath("lookwell-cli") + " show", "log", "-1", "-p"});
  EXPECT_NE(patch.out.find("+KRN735-Monitor(Changed), Configuration Signature"), std::string::npos)
      << patch.out;

  // history: a line per run; --changes leaves out the run without one.
  run = Lookwell({"history", "--history", history});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_NE(lines[0].find("  Cy  backup: 1 changed, 2 same (3 devices)"), std::string::npos);
  EXPECT_NE(lines[2].find("  Ann Example  backup: 3 new (3 devices)"), std::string::npos);
  const std::string third = lines[0].substr(0, 10), first = lines[2].substr(0, 10);
  run = Lookwell({"history", "--history", history, "--changes"});
  EXPECT_EQ(Lines(run.out).size(), 2u) << run.out;
  // A module's versions, each with its comparison with the one before.
  run = Lookwell({"history", "--history", history, ModulePath(2)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  lines = Lines(run.out);
  EXPECT_EQ(lines.front().rfind(third + "  ", 0), 0u) << run.out;
  EXPECT_NE(lines.front().find("  Cy  Cfg Id: " + Hex(Load(history + "/" + FileName(2)).CfgId) +
                               "  line 4 rebuilt"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(lines[1], "    KRN735-Monitor: name: \"Chassis2\" -> \"Changed\"");
  EXPECT_NE(lines.back().find("  Ann Example  Cfg Id: " + Hex(before.CfgId) + "  commissioning"),
            std::string::npos)
      << run.out;
  run = Lookwell({"history", "--history", history, FileName(2), "--show", first});
  EXPECT_EQ(run.rawOut, FileText(uploaded));
  run = Lookwell({"history", "--history", history, ModulePath(2), "--diff", third});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.out)[0], "KRN735-Monitor: name: \"Chassis2\" -> \"Changed\"");
  run = Lookwell({"history", "--history", history, ModulePath(2), "--diff", third, first});
  EXPECT_EQ(Lines(run.out)[0], "KRN735-Monitor: name: \"Changed\" -> \"Chassis2\"");

  // The other companion keeps its own manifest in the same history.
  run = Backup({}, ScannerVariant());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out)[0], "ENET\\" + Address(1) + "\\Backplane\\4: new, not released");
  EXPECT_TRUE(fs::exists(history + "/manifest-scanner.csv"));
  EXPECT_TRUE(fs::exists(history + "/" + FileName(1, 4, ScannerVariant())));
  ExpectValid();
}

TEST_F(HistoryCommandsTest, AModuleNotReadKeepsItsLastFileAndOneGoneIsMissing) {
  StartPlant(2);
  ASSERT_EQ(Backup().exitCode, 0);
  const std::string kept = FileText(history + "/" + FileName(2));
  // The same plant with chassis 2 silent and each monitor moved to slot 5.
  const uint16_t port = sim->Port();
  sim.reset();
  StartPlant(2, {"--silent-chassis", "2", "--slot", "5"}, port);
  const ProgramRun run = Backup();
  EXPECT_EQ(run.exitCode, 1) << run.err;  // a module went missing
  EXPECT_EQ(run.out, ModulePath(1, 5) + ": new, not released\n" + ModulePath(1, 3) +
                         ": missing: no KRN735-Monitor module in the slot\n" + ModulePath(2, 3) +
                         ": unreachable: No reply from " + Address(2) + " within 1000 ms\n");
  EXPECT_EQ(Summaries().front(), "backup: 1 new, 1 missing, 1 unreachable (2 devices)");
  // Both keep their last files, in the work tree and the commit.
  EXPECT_EQ(FileText(history + "/" + FileName(2)), kept);
  EXPECT_EQ(Git({"ls-files"}).out, ".gitattributes\n" + FileName(1) + "\n" + FileName(1, 5) + "\n" +
                                       FileName(2) + "\nmanifest-monitor.csv\n");
  // Nothing changed, but chassis 2 cannot be read: exit 3.
  const std::string one = dir.Write("two.txt", Address(2) + "\n");
  const ProgramRun second =
      Lookwell({"backup", "--devices", one, "--history", history, "--why", "chassis 2 only"});
  EXPECT_EQ(second.exitCode, 3) << second.err;
  EXPECT_EQ(Summaries().front(), "backup: no change, 1 unreachable (1 device)");
  ExpectValid();
}

TEST_F(HistoryCommandsTest, ANamedSlotWithoutAModuleIsMissingAndOneNotNamedIsNotTold) {
  StartPlant(2);
  ASSERT_EQ(Backup().exitCode, 0);
  const std::string kept = FileText(history + "/" + FileName(1));
  // Chassis 1: only slot 4 (its scanner); chassis 2: its monitor and an empty slot.
  const std::string named = dir.Write("named.txt", Address(1) + " 4\n" + Address(2) + " 3,5\n");
  const ProgramRun run = Lookwell({"backup", "--devices", named, "--history", history});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, ModulePath(1, 4) + ": missing: no KRN735-Monitor module in the slot\n" +
                         ModulePath(2, 3) + ": same, not released\n" + ModulePath(2, 5) +
                         ": missing: no KRN735-Monitor module in the slot\n");
  // 1 request for chassis 1, 1 + 28 + 1 for chassis 2.
  EXPECT_NE(run.err.find(" 31 requests over 2 connections "), std::string::npos) << run.err;
  EXPECT_EQ(Summaries().front(), "backup: 2 missing, 1 same (2 devices)");
  EXPECT_EQ(FileText(history + "/" + FileName(1)), kept);
  ExpectValid();
}

TEST_F(HistoryCommandsTest, AReleaseThenTheDriftFromItThenAModuleForgotten) {
  StartPlant(2);
  const std::vector<std::string> site = {"--site", "north"};
  ASSERT_EQ(Backup(site).exitCode, 0);
  const std::vector<std::string> edit = {"--history", history, "--site", "north", "--who", "Ann"};
  auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return Lookwell(args);
  };
  ProgramRun run = with({"release", "--why", "commissioned, line 4"}, edit);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string id1 = Hex(Load(history + "/north/" + FileName(1)).CfgId);
  EXPECT_EQ(Lines(run.out)[0], ModulePath(1) + ": released, Cfg Id: " + id1);
  const std::vector<std::string> rows = Lines(Git({"show", "HEAD:north/released.csv"}).out);
  ASSERT_EQ(rows.size(), 3u);  // the header and two rows
  EXPECT_EQ(rows[0], "path,Cfg Id,who,time,why");
  EXPECT_EQ(rows[1].rfind(ModulePath(1) + "," + id1 + ",Ann,", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find("Z,\"commissioned, line 4\""), std::string::npos) << rows[1];
  EXPECT_EQ(FileText(history + "/north/released.csv").find("\r\n"), rows[0].size());

  EXPECT_EQ(Backup(site).out,
            ModulePath(1) + ": same, as released\n" + ModulePath(2) + ": same, as released\n");
  Change(1, "Drifted");
  run = Backup(site);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.out)[0], ModulePath(1) + ": changed, differs from release");
  // Unchanged since, but still not the release: still exit 1.
  run = Backup(site);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.out)[0], ModulePath(1) + ": same, differs from release");
  EXPECT_EQ(with({"release", ModulePath(1), "--why", "approved"}, edit).exitCode, 0);
  run = Backup(site);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Lines(run.out)[0], ModulePath(1) + ": same, as released");

  run = with({"forget", ModulePath(2), "--why", "taken out"}, edit);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(history + "/north/" + FileName(2)));
  EXPECT_EQ(Git({"show", "HEAD:north/released.csv"}).out.find(ModulePath(2)), std::string::npos);
  EXPECT_EQ(Summaries().front(), "forget: " + ModulePath(2));
  run = Lookwell({"history", "--history", history, "--site", "north", ModulePath(2)});
  EXPECT_NE(Lines(run.out)[0].find("Z  Ann  forgotten  taken out"), std::string::npos) << run.out;

  // What cannot be done is refused, and nothing is committed.
  const std::size_t commits = Summaries().size();
  EXPECT_EQ(with({"release", ModulePath(2), "--why", "x"}, edit).exitCode, 1);
  EXPECT_EQ(with({"release", "ENET\\h", "--why", "x"}, edit).exitCode, 1);
  EXPECT_EQ(with({"release"}, edit).exitCode, 2);  // no reason
  EXPECT_EQ(with({"forget", ModulePath(1), "--why", "x", "--site", "../x"}, {"--history", history})
                .exitCode,
            2);
  EXPECT_EQ(Backup({"--out", dir.Path("out")}).exitCode, 2);
  EXPECT_EQ(Summaries().size(), commits);
  ExpectValid();
}

TEST_F(HistoryCommandsTest, TheReadingCommandsWorkOnABareClone) {
  StartPlant(2);
  ASSERT_EQ(Backup().exitCode, 0);
  Change(2, "Changed");
  ASSERT_EQ(Backup().exitCode, 1);
  const std::string central = dir.Path("central.git");
  ASSERT_EQ(RunProgram("git", {"clone", "-q", "--bare", history, central}).exitCode, 0);
  ExpectValid(central);

  const ProgramRun here = Lookwell({"history", "--history", history, ModulePath(2)});
  const ProgramRun there = Lookwell({"history", "--history", central, ModulePath(2)});
  EXPECT_EQ(there.exitCode, 0) << there.err;
  EXPECT_EQ(there.out, here.out);
  const std::string last = Lines(there.out)[0].substr(0, 10);
  EXPECT_EQ(Lookwell({"history", "--history", central, ModulePath(2), "--show", last}).rawOut,
            FileText(history + "/" + FileName(2)));
  EXPECT_EQ(Lookwell({"history", "--history", central, ModulePath(2), "--diff", last}).exitCode, 1);

  // verify against the central copy: the files of its last run.
  ProgramRun run = Lookwell({"verify", "--devices", devices, "--against", central});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out)[1].rfind(ModulePath(2) + ": same, Cfg Id: ", 0), 0u) << run.out;
  Change(2, "Again");
  run = Lookwell({"verify", "--devices", devices, "--against", central});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.out)[1], ModulePath(2) + ": differs from " + FileName(2));

  // A bare repository is only read.
  run = Lookwell({"backup", "--devices", devices, "--history", central});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("is a bare repository"), std::string::npos) << run.err;
  run = Lookwell({"history", "--history", central, ModulePath(2), "--show", "0000000"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(Lookwell({"history", "--history", dir.Path("none")}).exitCode, 3);
}

TEST_F(HistoryCommandsTest, TwoRunsAtOnceWaitForEachOtherOrRefuse) {
  // Each device takes about 45 requests x 40 ms.
  StartPlant(2, {"--latency", "40"});
  ChildProcess first;
  ASSERT_TRUE(first.Start("lookwell-cli", {"backup", "--devices", devices, "--history", history,
                                           "--who", "first", "--lock-wait", "60"}));
  // Until the first run holds the history's lock (it waits while the test
  // looks).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (platform::FileLock probe;; probe.Release()) {
    const auto result =
        probe.Acquire(history + "/.git/krn735-history.lock", std::chrono::milliseconds(0));
    if (result == platform::FileLock::Result::Busy) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ProgramRun run = Backup({"--who", "refused"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("is being written by another run (waited 0 s; --lock-wait"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  run = Backup({"--who", "second", "--lock-wait", "60"});
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Git({"log", "--format=%an"}).out, "second\nfirst\n");
  ExpectValid();
}

// Windows has no SIGKILL.
#ifndef _WIN32
TEST_F(HistoryCommandsTest, ARunKilledAtAnyMomentLeavesAValidHistoryAndTheNextRunSucceeds) {
  StartPlant(6, {"--latency", "5"});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Backup({"--jobs", "3"}).exitCode, 0);
  const auto whole = std::chrono::steady_clock::now() - started;
  Change(4, "Changed");
  // Killed early, in the middle, near the end (the commit) and after it.
  for (const int percent : {5, 30, 60, 85, 92, 96, 100, 105}) {
    SCOPED_TRACE(percent);
    ChildProcess run;
    ASSERT_TRUE(run.Start("lookwell-cli",
                          {"backup", "--devices", devices, "--history", history, "--jobs", "3"}));
    std::this_thread::sleep_for(whole * percent / 100);
    run.Signal(SIGKILL);
    run.Wait();
    ExpectValid();
  }
  // Lock files a killed writer leaves behind, and the temporary file of a
  // save it did not finish, are cleared by the next run.
  WriteText(history + "/.git/index.lock", "");
  WriteText(history + "/.git/refs/heads/main.lock", "");
  WriteText(history + "/." + FileName(2) + ".tmp1a2b3c", "Number of Racks: 1");
  const ProgramRun next = Backup({"--jobs", "3"});
  EXPECT_TRUE(next.exitCode == 0 || next.exitCode == 1) << next.err;
  ExpectValid();
  EXPECT_EQ(Git({"status", "--porcelain"}).out, "");
  EXPECT_FALSE(fs::exists(history + "/.git/index.lock"));
  EXPECT_EQ(ImageName(Load(history + "/" + FileName(4))), "Changed");
  EXPECT_EQ(Lookwell({"backup", "--devices", devices, "--history", history}).exitCode, 0);
}
#endif

}  // namespace
}  // namespace krn::test
