// `backup --devices` and `verify --devices` of lookwell-cli and pacewell-cli
// against a krnsim plant on loopback: the backups are the files `upload`
// saves, verify tells same, differs, no backup and unreachable, a partial
// failure leaves whole files and a manifest that says what happened, and
// Ctrl+C stops with the same promise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "cli/cli_fixture.h"
#include "support/config_builder.h"
#include "support/krnsim_process.h"
#include "util/platform/utf8_paths.h"

namespace krn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kThird = 4;  // the plants of these tests serve 127.0.4.1, 127.0.4.2, ...

std::string Address(const KrnsimProcess& sim, int n) {
  return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + ":" +
         std::to_string(sim.Port());
}
// The "ENET\" form names a whole device. Manifest rows and messages use it for a device that could
// not be reached, where no slot was probed.
std::string DevicePath(const KrnsimProcess& sim, int n) {
  return "ENET\\" + Address(sim, n);
}
// Appends "\Backplane\slot" to the device path. This is the path given to upload and download
// --path and shown in the module rows of the manifest and of verify.
std::string ModulePath(const KrnsimProcess& sim, int n, int slot) {
  return DevicePath(sim, n) + "\\Backplane\\" + std::to_string(slot);
}
std::string BackupName(const KrnsimProcess& sim, int n, int slot, const ModuleVariant& variant) {
  return "127.0." + std::to_string(kThird) + "." + std::to_string(n) + "_" +
         std::to_string(sim.Port()) + "-slot" + std::to_string(slot) + "." + variant.fileExtension;
}

// Gives eight lowercase hex digits, zero-padded, as the manifest and verify print serial numbers
// and Cfg Ids; 0x735103 becomes "00735103". The buffer holds the eight digits of any 32-bit value
// plus the terminator.
std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", unsigned{value});
  return text;
}

// Splits text at each separator. A separator at the very end yields no trailing empty line,
// because the loop stops once at reaches the end: "a\nb\n" gives {"a","b"}, while "a\n\nb" keeps
// its empty middle line. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t stop = text.find(end, at);
    lines.push_back(text.substr(at, stop - at));
    if (stop == std::string::npos) break;
    at = stop + end.size();
  }
  return lines;
}

// The manifest's rows (header left out), each split into its six fields.
std::vector<std::vector<std::string>> ManifestRows(const std::string& path) {
  // rfind(..., 0) == 0 checks that the header starts the file. The manifest ends its lines with
  // CRLF, as a CSV file does.
  const std::string text = FileText(path);
  EXPECT_EQ(text.rfind("path,product name,serial number,Cfg Id,result,time\r\n", 0), 0u) << text;
  // The file must end with CRLF; the final one is cut off before splitting.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(text.substr(0, text.size() - 2), "\r\n")) {
    // Starts with one empty field, so a line without commas still yields one field and the first
    // character has somewhere to go.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // Inside quotes, a doubled quote stands for one quote, so "a ""b""" reads as a "b". The
      // quotes themselves are dropped and commas between them stay in the field, so a result text
      // containing a comma stays one field.
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    // Every row, the header included, must split into exactly six fields.
    EXPECT_EQ(fields.size(), 6u) << line;
    rows.push_back(fields);
  }
  // The header is dropped only after its field count has been checked with the rest.
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// Accepts only a whole-second UTC time in the form YYYY-MM-DDThh:mm:ssZ, with nothing before or
// after it.
bool IsUtcTime(const std::string& text) {
  return std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"));
}

// Adds to CliTest a writer for device lists. Each list starts with a comment line and a blank
// line, and every address carries a trailing comment after spaces, so every run also exercises how
// the list reader skips these.
class PlantCommandsTest : public CliTest {
 protected:
  // The device list of chassis `chassis` of the plant, with a comment and
  // a blank line as a person writes it.
  std::string Devices(const KrnsimProcess& sim, const std::vector<int>& chassis,
                      const std::string& name = "devices.txt") {
    std::string text = "# line 4 of the plant\n\n";
    for (const int n : chassis)
      text += Address(sim, n) + "   # chassis " + std::to_string(n) + "\n";
    // Returns the path of the written file, so the result can be passed straight to --devices.
    return dir.Write(name, text);
  }
};

// With both variants in the plant, the test expects the monitor in slot 3 and the scanner in slot
// 4 of each chassis. Each program backs up the same three chassis.
TEST_F(PlantCommandsTest, ABackupOfAFewChassisHoldsTheFilesUploadSaves) {
  KrnsimProcess sim({"--chassis", "3", "--variant", "both"}, "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string devices = Devices(sim, {1, 2, 3});
  // Each variant writes into its own folder, named after its extension, so the file set checked
  // below holds only that program's files.
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(variant->programName);
    const int slot = variant->IsMonitor() ? 3 : 4;
    // A folder name with a space and beyond any code page ("backup 线").
    const std::string out = dir.Path(variant->fileExtension + " \xE7\xBA\xBF");
    const ProgramRun run =
        Run(*variant, {"backup", "--devices", devices, "--out", out, "--jobs", "2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Nothing goes to stdout; the summary is on stderr only.
    EXPECT_EQ(run.out, "");
    // One connection per device carries its slot probes and its module's reads.
    EXPECT_NE(run.err.find("3 modules saved in " + out + ", 0 failed; 3 devices: 0 unreachable"),
              std::string::npos)
        << run.err;
    // Three connections for three devices: one each, covering both the slot probes and the module
    // read.
    EXPECT_NE(run.err.find(" requests over 3 connections in "), std::string::npos) << run.err;

    // The folder must hold exactly the three backups and the manifest; a temporary or extra file
    // would fail the comparison.
    std::vector<std::string> names = {"manifest.csv"};
    for (int n = 1; n <= 3; ++n) names.push_back(BackupName(sim, n, slot, *variant));
    std::sort(names.begin(), names.end());
    std::vector<std::string> actual;
    // Names go through PathFromUtf8 and Utf8FromPath, so the non-ASCII folder compares as UTF-8 on
    // every platform.
    for (const auto& e : fs::directory_iterator(platform::PathFromUtf8(out)))
      actual.push_back(platform::Utf8FromPath(e.path().filename()));
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, names);

    // The rows follow the order of the device list, so row n-1 belongs to chassis n.
    const auto rows = ManifestRows(out + "/manifest.csv");
    ASSERT_EQ(rows.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      const std::string backup = out + "/" + BackupName(sim, n, slot, *variant);
      // Each backup must equal, byte for byte, what a single upload of the same module saves. The
      // upload file is overwritten on each pass.
      const std::string uploaded = dir.Path("upload." + variant->fileExtension);
      ASSERT_EQ(
          Run(*variant, {"upload", "--path", ModulePath(sim, n, slot), "-o", uploaded}).exitCode,
          0);
      EXPECT_EQ(FileText(backup), FileText(uploaded));
      const auto& row = rows[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(row[0], ModulePath(sim, n, slot));
      EXPECT_EQ(row[1], variant->productName);
      // The plant's serials are expected to be 0x00735000 plus the slot plus 0x100 for each
      // chassis after the first. Chassis 2, slot 3 gives 0x00735103, the value checked literally
      // in the partial-failure test.
      EXPECT_EQ(row[2], Hex(0x00735000u + static_cast<uint32_t>(slot) + 0x100u * (n - 1)));
      // The Cfg Id column must match the Cfg Id inside the saved file, not just some value read
      // separately.
      EXPECT_EQ(row[3], Hex(Load(backup, *variant).CfgId));
      EXPECT_EQ(row[4], "ok");
      EXPECT_TRUE(IsUtcTime(row[5])) << row[5];
    }
  }
}

TEST_F(PlantCommandsTest, VerifyTellsSameThenDiffersThenUnreachableThenNoBackup) {
  const ModuleVariant& variant = MonitorVariant();
  const std::string flash = dir.Path("flash \xE7\xBA\xBF");
  const std::string out = dir.Path("backup \xE7\xBA\xBF");
  // Kept as a vector so the restarted plant can reuse the same arguments plus --silent-chassis.
  // --flash-dir is what lets the changed configuration outlive the restart.
  std::vector<std::string> plant = {"--chassis", "3", "--variant", "both", "--flash-dir", flash};
  KrnsimProcess sim(plant, "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string devices = Devices(sim, {1, 2, 3});
  // The baseline backup that every later verify compares against; it holds only slot-3 monitor
  // files.
  ASSERT_EQ(Lookwell({"backup", "--devices", devices, "--out", out}).exitCode, 0);
  auto backupOf = [&](int n) { return out + "/" + BackupName(sim, n, 3, variant); };
  const std::vector<std::string> verify = {"verify", "--devices", devices, "--against", out};

  // With nothing changed: exit 0, and one "same" line per module in device-list order, each with
  // its backup's Cfg Id.
  ProgramRun run = Lookwell(verify);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string expected;
  for (int n = 1; n <= 3; ++n)
    expected += ModulePath(sim, n, 3) + ": same, Cfg Id: " + Hex(Load(backupOf(n)).CfgId) + "\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_NE(run.err.find("verify: 3 same, 0 differ or have no backup, 0 could not be read"),
            std::string::npos)
      << run.err;

  // Chassis 2's monitor gets another configuration.
  ConfigImage changed = SampleImage(variant);
  // Changing the name makes a field difference; the last difference line then expects the Cfg Id
  // to go from the backup's value to changed.CfgId.
  StoreModuleName(changed, "Changed");
  UpdateCfgId(changed);
  const std::string changedFile = Save("changed.lkw", changed);
  ASSERT_EQ(Lookwell({"download", "--path", ModulePath(sim, 2, 3), changedFile, "--yes"}).exitCode,
            0);
  run = Lookwell(verify);
  // Drift gives exit 1.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // At least five lines: the first "same", the "differs" header, the name change, the Cfg Id
  // change and chassis 3's "same".
  ASSERT_GE(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0].rfind(ModulePath(sim, 1, 3) + ": same, ", 0), 0u);
  EXPECT_EQ(lines[1], ModulePath(sim, 2, 3) + ": differs from " + BackupName(sim, 2, 3, variant));
  // The differences, backup -> module, indented below.
  const std::size_t last = lines.size() - 2;
  EXPECT_EQ(lines[2], "    KRN735-Monitor: name: \"Chassis2\" -> \"Changed\"");
  // Every line between the header and chassis 3 must be indented by four spaces, so no difference
  // may leak out unindented.
  for (std::size_t i = 2; i <= last; ++i) EXPECT_EQ(lines[i].rfind("    ", 0), 0u) << lines[i];
  EXPECT_EQ(lines[last],
            "    Cfg Id: " + Hex(Load(backupOf(2)).CfgId) + " -> " + Hex(changed.CfgId));
  EXPECT_EQ(lines[last + 1].rfind(ModulePath(sim, 3, 3) + ": same, ", 0), 0u);

  // The same plant (FLASH kept), with chassis 3 silent.
  sim.Stop();
  plant.insert(plant.end(), {"--silent-chassis", "3"});
  KrnsimProcess again(plant, "127.0.4.1", sim.Port());
  ASSERT_TRUE(again.Start()) << again.error();
  run = Lookwell(verify);
  // Still exit 1: a module that differs outranks a device that cannot be reached.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find(ModulePath(sim, 2, 3) + ": differs"), std::string::npos) << run.out;
  // A silent chassis is reported at its device path, since no slot of it could be probed.
  EXPECT_NE(run.out.find(DevicePath(sim, 3) + ": unreachable: No "), std::string::npos) << run.out;
  // Nothing differs, but a module could not be read: exit 3.
  const std::string oneAndThree = Devices(sim, {1, 3}, "one-and-three.txt");
  // The list holds chassis 1 (same) and chassis 3 (silent), so there is no drift, only a read
  // failure.
  run = Lookwell({"verify", "--devices", oneAndThree, "--against", out});
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;

  // A module without a backup, and a backup without its module, are drift.
  fs::rename(platform::PathFromUtf8(backupOf(1)), platform::PathFromUtf8(dir.Path("moved.lkw")));
  fs::copy_file(platform::PathFromUtf8(dir.Path("moved.lkw")),
                platform::PathFromUtf8(out + "/" + BackupName(sim, 1, 7, variant)));
  run = Lookwell({"verify", "--devices", Devices(sim, {1}, "one.txt"), "--against", out});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, ModulePath(sim, 1, 3) + ": no backup (" + BackupName(sim, 1, 3, variant) +
                         ")\n" + ModulePath(sim, 1, 7) +
                         ": missing: no KRN735-Monitor module in the slot; backup " +
                         BackupName(sim, 1, 7, variant) + "\n");
}

TEST_F(PlantCommandsTest, APartialFailureLeavesWholeFilesAndATruthfulManifest) {
  const ModuleVariant& variant = MonitorVariant();
  // Chassis 2's monitor fails from its 10th chunk read on; chassis 3 never
  // answers; nothing listens at the fourth address.
  KrnsimProcess sim({"--chassis", "3", "--fault-chassis", "2", "--fail", "0x38:10+:0x09",
                     "--silent-chassis", "3"},
                    "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string devices = Devices(sim, {1, 2, 3, 9});
  const std::string out = dir.Path("backup");
  // The folder exists before the run, so the command must accept an existing backup folder and
  // work inside it.
  fs::create_directory(out);
  // A backup of chassis 2 from an earlier run.
  const std::string earlier = DataFileText("config/sample.lkw");
  // This earlier file must survive the failed read byte for byte: a module that fails never
  // replaces a file that is already there.
  WriteText(out + "/" + BackupName(sim, 2, 3, variant), earlier);

  const ProgramRun run = Lookwell({"backup", "--devices", devices, "--out", out});
  // Exit 1 when any module fails or any device is unreachable.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(ModulePath(sim, 2, 3) + ": failed: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(DevicePath(sim, 3) + ": unreachable: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(DevicePath(sim, 9) + ": unreachable: "), std::string::npos) << run.err;
  // The counts trace as follows: chassis 1 saved, chassis 2 failed, chassis 3 and the fourth
  // address unreachable, four devices in all.
  EXPECT_NE(run.err.find("1 module saved in " + out + ", 1 failed; 4 devices: 2 unreachable"),
            std::string::npos)
      << run.err;

  // Whole files only: the new backup, the earlier one untouched, no
  // temporary file left behind.
  std::vector<std::string> names;
  // A plain string() is enough here because this folder's name is ASCII.
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {BackupName(sim, 1, 3, variant),
                                             BackupName(sim, 2, 3, variant), "manifest.csv"};
  // Exactly these three names: no partial file for chassis 2 and no temporary file.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(FileText(out + "/" + BackupName(sim, 2, 3, variant)), earlier);
  const ConfigImage saved = Load(out + "/" + BackupName(sim, 1, 3, variant));
  // The plant is expected to name each monitor "Chassis" plus its number, as the verify test's
  // "Chassis2" shows too.
  EXPECT_EQ(ImageName(saved), "Chassis1");

  // Unreachable devices get rows as well, so there are four rows in device-list order.
  const auto rows = ManifestRows(out + "/manifest.csv");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], ModulePath(sim, 1, 3));
  EXPECT_EQ(rows[0][3], Hex(saved.CfgId));
  EXPECT_EQ(rows[0][4], "ok");
  EXPECT_EQ(rows[1][0], ModulePath(sim, 2, 3));
  EXPECT_EQ(rows[1][1], variant.productName);
  // The product name and serial come from the identity that was read before the chunk reads
  // failed.
  EXPECT_EQ(rows[1][2], "00735103");
  // Cfg Id stays empty because the configuration was never read whole.
  EXPECT_EQ(rows[1][3], "");
  EXPECT_EQ(rows[1][4].rfind("failed: ", 0), 0u) << rows[1][4];
  // The failure row carries the General Status that the plant's fault answers with.
  EXPECT_NE(rows[1][4].find("General Status 09; "), std::string::npos) << rows[1][4];
  EXPECT_EQ(rows[2][0], DevicePath(sim, 3));
  // The silent chassis gives an exact message with the time-out. The fourth address is checked
  // only by its prefix, since its reason comes from the system.
  EXPECT_EQ(rows[2][4], "unreachable: No reply from " + Address(sim, 3) + " within 1000 ms");
  EXPECT_EQ(rows[3][0], DevicePath(sim, 9));
  EXPECT_EQ(rows[3][4].rfind("unreachable: ", 0), 0u);
  for (const auto& row : rows) EXPECT_TRUE(IsUtcTime(row[5])) << row[5];
}

// Windows has no signal to send to a program without a console of its own.
#ifndef _WIN32
TEST_F(PlantCommandsTest, CtrlCStopsWithWholeFilesAndAManifestOfWhatWasDone) {
  const ModuleVariant& variant = MonitorVariant();
  // Each device takes about 45 requests x 40 ms; two at a time, eight in all.
  KrnsimProcess sim({"--chassis", "8", "--latency", "40"}, "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string out = dir.Path("backup");
  // Started as a child process rather than through Run, so the test can send it a signal while it
  // works.
  ChildProcess backup;
  ASSERT_TRUE(
      backup.Start("lookwell-cli", {"backup", "--devices", Devices(sim, {1, 2, 3, 4, 5, 6, 7, 8}),
                                    "--out", out, "--jobs", "2"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(backup.Signal(SIGINT));
  const auto signalled = std::chrono::steady_clock::now();
  // A stopped run exits with 1.
  EXPECT_EQ(backup.Wait(), 1);
  // The requests under way end; no device waits for its whole read.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
  std::string err;
  char buffer[4096];
  // stderr is read only after the child has exited, until end of file.
  for (ssize_t n; (n = ::read(backup.ErrFd(), buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<std::size_t>(n));
  EXPECT_NE(err.find("backup: stopped after "), std::string::npos) << err;

  const auto rows = ManifestRows(out + "/manifest.csv");
  std::size_t ok = 0, stopped = 0;
  for (const auto& row : rows) {
    if (row[4] == "ok") {
      ++ok;
      // Each file listed is whole: the configuration the module holds.
      const std::string name = row[0].substr(5, row[0].find('\\', 5) - 5);
      const std::string file = out + "/" + name.substr(0, name.find(':')) + "_" +
                               std::to_string(sim.Port()) + "-slot3.lkw";
      EXPECT_EQ(Hex(Load(file, variant).CfgId), row[3]) << file;
    } else {
      // Any row that is not "ok" must say "stopped"; a stop may not be reported as a failure or as
      // an unreachable device.
      EXPECT_EQ(row[4], "stopped") << row[0];
      ++stopped;
    }
  }
  EXPECT_GE(stopped, 1u);
  // At most one row per device, eight in all.
  EXPECT_LT(rows.size(), 9u);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(out)) files += e.path().extension() == ".lkw" ? 1 : 0;
  // The .lkw files must be exactly those of the "ok" rows, so a stopped device leaves no partial
  // file behind.
  EXPECT_EQ(files, ok);
}
#endif

TEST_F(PlantCommandsTest, ASlotProbeAnsweredWithAnErrorIsAFailureNeverNoModule) {
  std::vector<std::string> plant = {"--chassis", "2"};
  KrnsimProcess sim(plant, "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string devices = Devices(sim, {1, 2});
  const std::string out = dir.Path("backup");
  // This backup, made before the fault is set, is used by the verify at the end of the test.
  ASSERT_EQ(Lookwell({"backup", "--devices", devices, "--out", out}).exitCode, 0);

  // Chassis 2's monitor now answers its identity with an error of the route
  // (a time-out behind the bridge): it may be there, it was not seen.
  sim.Stop();
  plant.insert(plant.end(), {"--fault-chassis", "2", "--fail", "0x01:1+:0x01:0x0204"});
  KrnsimProcess faulty(plant, "127.0.4.1", sim.Port());
  ASSERT_TRUE(faulty.Start()) << faulty.error();
  // The same reason must appear in stderr, in the manifest and in verify's output.
  const std::string why = "slot probe: General Status 01; Extended Status 0204; ";

  const std::string again = dir.Path("again");
  ProgramRun run = Lookwell({"backup", "--devices", devices, "--out", again});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(ModulePath(sim, 2, 3) + ": failed: " + why), std::string::npos) << run.err;
  // "0 without a KRN735-Monitor module": an error answer to the probe is never counted as an empty
  // slot.
  EXPECT_NE(run.err.find("1 module saved in " + again +
                         ", 1 failed; 2 devices: 0 unreachable, 0 without a KRN735-Monitor module"),
            std::string::npos)
      << run.err;
  const auto rows = ManifestRows(again + "/manifest.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], ModulePath(sim, 2, 3));
  // Nothing of the module's identity was seen, so all three identity columns are empty.
  EXPECT_EQ(rows[1][1] + rows[1][2] + rows[1][3], "");  // nothing of its identity was seen
  EXPECT_EQ(rows[1][4].rfind("failed: " + why, 0), 0u) << rows[1][4];

  // verify: the backup has not lost its module; the module was not read.
  run = Lookwell({"verify", "--devices", devices, "--against", out});
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // Exactly two lines: one per listed device, with no "missing" line added.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].rfind(ModulePath(sim, 1, 3) + ": same, ", 0), 0u);
  EXPECT_EQ(lines[1].rfind(ModulePath(sim, 2, 3) + ": failed: " + why, 0), 0u) << lines[1];
  EXPECT_EQ(run.out.find("missing"), std::string::npos);
}

TEST_F(PlantCommandsTest, VerifyCallsABackupTheReaderHadToGuessUnreadable) {
  KrnsimProcess sim({"--chassis", "2"}, "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string devices = Devices(sim, {1, 2});
  const std::string out = dir.Path("backup");
  ASSERT_EQ(Lookwell({"backup", "--devices", devices, "--out", out}).exitCode, 0);
  // As the command names it (with the system's separator).
  const std::string backup =
      platform::Utf8FromPath(platform::PathFromUtf8(out) / BackupName(sim, 1, 3, MonitorVariant()));
  std::string text = FileText(backup);
  const auto dlen = text.find("DLen: ");
  ASSERT_NE(dlen, std::string::npos);
  // Putting "x" right after "DLen: " spoils that value in the backup file.
  text.insert(dlen + 6, "x");
  WriteText(backup, text);
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + dlen, '\n') + 1);

  // Both with and without --quiet, an unreadable backup gives exit 3 and is never reported as
  // "differs".
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    std::vector<std::string> args = {"verify", "--devices", devices, "--against", out};
    if (quiet) args.push_back("--quiet");
    const ProgramRun run = Lookwell(args);
    EXPECT_EQ(run.exitCode, 3);
    const std::string unreadable =
        ModulePath(sim, 1, 3) + ": backup unreadable: " + backup + ":" + line + ": ";
    // --quiet: nothing on stdout, what could not be read still on stderr.
    const std::string& told = quiet ? run.err : run.out;
    EXPECT_EQ(told.rfind(unreadable, 0), 0u) << told;
    EXPECT_EQ(told.find("differs"), std::string::npos) << told;
    if (quiet) {
      EXPECT_EQ(run.out, "");
      // --quiet also drops the "same" lines, not only moves them.
      EXPECT_EQ(run.err.find(": same, "), std::string::npos) << run.err;
    } else {
      // The second chassis is still verified normally despite the first one's bad backup.
      EXPECT_NE(run.out.find(ModulePath(sim, 2, 3) + ": same, "), std::string::npos);
    }
  }
}

// Windows: a link needs a privilege and a FIFO does not exist; the checks
// there are the same ones, on reparse points and devices.
#ifndef _WIN32
TEST_F(PlantCommandsTest, OnlyRegularFilesOfTheFolderAreWritten) {
  const ModuleVariant& variant = MonitorVariant();
  KrnsimProcess sim({"--chassis", "1"}, "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string devices = Devices(sim, {1});
  const std::string outside = dir.Write("outside.txt", "not to be replaced\n");
  const std::string name = BackupName(sim, 1, 3, variant);

  // Each case plants something at the exact backup file name and gives the reason the run must
  // report for it.
  struct Case {
    const char* what;
    std::function<void(const std::string& at)> plant;
    const char* result;
  };
  // The dangling link checks that a link is not followed to create its target: new.lkw must still
  // not exist afterwards.
  const Case cases[] = {
      {"a link out of the folder", [&](const std::string& at) { fs::create_symlink(outside, at); },
       " is a link"},
      {"a link to /dev/null", [](const std::string& at) { fs::create_symlink("/dev/null", at); },
       " is a link"},
      {"a link to nothing yet",
       [&](const std::string& at) { fs::create_symlink(dir.Path("new.lkw"), at); }, " is a link"},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       " is not a regular file"},
      {"a folder", [](const std::string& at) { fs::create_directory(at); },
       " is not a regular file"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so its manifest has exactly one row.
    const std::string out = dir.Path("out" + std::to_string(++number));
    fs::create_directory(out);
    const std::string at = out + "/" + name;
    c.plant(at);
    // symlink_status does not follow links. The type recorded before the run is compared after it
    // to show that the planted entry was left as it was.
    const auto status = fs::symlink_status(at);
    const ProgramRun run = Lookwell({"backup", "--devices", devices, "--out", out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(ModulePath(sim, 1, 3) + ": failed: " + name + c.result + "\n"),
              std::string::npos)
        << run.err;
    const auto rows = ManifestRows(out + "/manifest.csv");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][4], "failed: " + name + c.result);
    // What was there stays, and so does what a link names.
    EXPECT_EQ(fs::symlink_status(at).type(), status.type());
    EXPECT_EQ(FileText(outside), "not to be replaced\n");
    EXPECT_FALSE(fs::exists(dir.Path("new.lkw")));
  }

  // A manifest that could not be written: the run does not start.
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo);
    const std::string out = dir.Path(fifo ? "fifo-manifest" : "link-manifest");
    fs::create_directory(out);
    const std::string manifest = out + "/manifest.csv";
    if (fifo)
      ASSERT_EQ(::mkfifo(manifest.c_str(), 0600), 0);
    else
      fs::create_symlink(outside, manifest);
    const ProgramRun run = Lookwell({"backup", "--devices", devices, "--out", out});
    EXPECT_EQ(run.exitCode, 1);
    // The whole of stderr is this one message; no device line or summary may follow it.
    EXPECT_EQ(run.err, std::string("backup: failed: manifest.csv ") +
                           (fifo ? "is not a regular file" : "is a link") +
                           "; nothing was sent. Remove it, or give --out another folder.\n");
    EXPECT_EQ(FileText(outside), "not to be replaced\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++entries;
    // Only the planted manifest entry remains; no backup file was created.
    EXPECT_EQ(entries, 1u);
  }
}
#endif

TEST_F(PlantCommandsTest, SmallRefusalsSayWhatFailed) {
  const std::string good = dir.Write("good.txt", "127.0.4.1:2222\n");
  const std::string aFile = dir.Write("a-file", "");
  const std::string big = dir.Path("big.txt");
  const std::string huge = dir.Path("huge.txt");
  WriteText(big, "");
  // 2u << 20 is 2097152 bytes and 17u << 20 is 17825792, both above the 1048576-byte limit.
  // resize_file fills the files with zero bytes.
  fs::resize_file(big, (2u << 20));
  WriteText(huge, "");
  fs::resize_file(huge, (17u << 20));
  const std::string tooLarge =
      " is larger than 1048576 bytes and cannot be the file this command expects.\n";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the start of stderr
  };
  const Case cases[] = {
      {{"verify"}, 2, "verify needs --path P FILE, or --devices FILE --against DIR\n"},
      {{"backup", "--devices", good, "--out", aFile},
       1,
       "The backup folder " + aFile + " cannot be created: it names a file\n"},
      {{"backup", "--devices", good, "--out", aFile + "/sub"},
       1,
       "The backup folder " + aFile + "/sub cannot be created: "},
      {{"backup", "--devices", dir.Path(), "--out", dir.Path("out")},
       1,
       dir.Path() + " is a folder, not a file.\n"},
      {{"verify", "--devices", good, "--against", aFile},
       3,
       "The backup folder " + aFile + " is not a folder.\n"},
      {{"backup", "--devices", big, "--out", dir.Path("out")}, 1, big + tooLarge},
      {{"backup", "--devices", huge, "--out", dir.Path("out")}, 1, huge + tooLarge},
  };
  for (const Case& c : cases) {
    // args.back() is enough to tell the cases apart in a failure trace.
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = Lookwell(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    // One message each; a reason where the system gives one.
    if (c.err.back() == '\n' && c.exitCode != 2) {
      EXPECT_EQ(run.err, c.err);
    } else if (c.err.back() != '\n') {
      EXPECT_GT(run.err.size(), c.err.size() + 1) << run.err;
    }
  }
  // No case may create the "out" folder it names.
  EXPECT_FALSE(fs::exists(dir.Path("out")));
}

TEST_F(PlantCommandsTest, ALineThatNamesSlotsHasOnlyThoseRead) {
  // Chassis 3's monitor answers its identity with an error of the route.
  KrnsimProcess sim({"--chassis", "3", "--variant", "both", "--fault-chassis", "3", "--fail",
                     "0x01:1+:0x01:0x0204"},
                    "127.0.4.1");
  ASSERT_TRUE(sim.Start()) << sim.error();
  const std::string failed = "failed: slot probe: General Status 01; Extended Status 0204; ";
  // Each case has a device list, its manifest rows in order (path and start of the result) and the
  // request count expected in stderr. Every slot probed: 2 × (17 + 28) = 90. Named slots: chassis
  // 1 slot 3 takes 1 + 28; chassis 2's slots 5, 0 and 4 take one probe each; chassis 3's error
  // answer takes 1. That is 29 + 3 + 1 = 33.
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::pair<std::string, std::string>> rows;  // path, start of the result
    const char* requests;
  };
  // A probe of slots 0 to 16 and a module's read (identity check and 27
  // chunks) take 17 + 28 requests; a named slot takes 1 + 28 (or 1, empty).
  const Case cases[] = {
      {"every slot probed",
       Address(sim, 1) + "\n" + Address(sim, 2) + "\n",
       {{ModulePath(sim, 1, 3), "ok"}, {ModulePath(sim, 2, 3), "ok"}},
       " 90 requests over 2 connections "},
      {"named slots: a monitor, the bridge, a scanner, an empty slot, an error answer",
       Address(sim, 1) + " 3   # the monitor\n" + Address(sim, 2) + "\t5, 0,4\n" + Address(sim, 3) +
           " 3\n",
       {{ModulePath(sim, 1, 3), "ok"},
        {ModulePath(sim, 2, 0), "no module"},
        {ModulePath(sim, 2, 4), "no module"},
        {ModulePath(sim, 2, 5), "no module"},
        {ModulePath(sim, 3, 3), failed}},
       " 33 requests over 3 connections "},
  };
  // The first case's backup is kept apart in "first" for the verify at the end.
  const std::string first = dir.Path("first");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string devices = dir.Write("devices.txt", c.list);
    // Picks the folder by the case's address within the array, so only the first case writes to
    // "first".
    const std::string out = &c == &cases[0] ? first : dir.Path("named");
    const ProgramRun run = Lookwell({"backup", "--devices", devices, "--out", out});
    // Expects exit 0 only when the last row is "ok". The named case ends with the failed probe, so
    // it expects 1.
    EXPECT_EQ(run.exitCode, c.rows.back().second == "ok" ? 0 : 1) << run.err;
    EXPECT_NE(run.err.find(c.requests), std::string::npos) << run.err;
    const auto rows = ManifestRows(out + "/manifest.csv");
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][0], c.rows[i].first);
      // Rows come in ascending slot order (0, 4, 5 for chassis 2), whatever order the list gives,
      // and the list's tab, comma and space separators are all read.
      EXPECT_EQ(rows[i][4].rfind(c.rows[i].second, 0), 0u) << rows[i][4];
    }
  }

  // verify with the named slots against the backup of every slot: a named
  // slot without a monitor is missing; chassis 2's slot 3, not named, was
  // not asked and is not told.
  const ProgramRun run =
      Lookwell({"verify", "--devices", dir.Path("devices.txt"), "--against", first});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // a named slot's module missing outweighs a failure
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines[0].rfind(ModulePath(sim, 1, 3) + ": same, ", 0), 0u) << lines[0];
  for (std::size_t i = 1; i <= 3; ++i)
    EXPECT_EQ(lines[i], ModulePath(sim, 2, i == 1 ? 0 : static_cast<int>(i) + 2) +
                            ": missing: no KRN735-Monitor module in the slot");
  EXPECT_EQ(lines[4].rfind(ModulePath(sim, 3, 3) + ": " + failed, 0), 0u) << lines[4];
}

TEST_F(PlantCommandsTest, DeviceListsAndFormsThatCannotBeUsedAreRefused) {
  const std::string good = dir.Write("good.txt", "127.0.4.1:2222\n");
  const std::string bad = dir.Write(
      "bad.txt", "127.0.4.1\nhost:99999\n\n127.0.4.2:0\n127.0.4.1:44818 # again\n127.0.4.3 3,17\n");
  const std::string empty = dir.Write("empty.txt", "# nothing yet\n");
  const std::string out = dir.Path("out");

  ProgramRun run = Lookwell({"backup", "--devices", bad, "--out", out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, bad +
                         ": line 2: \"host:99999\" is not a device address (host or host:port, "
                         "port 1 to 65535)\n" +
                         bad +
                         ": line 4: \"127.0.4.2:0\" is not a device address (host or "
                         "host:port, port 1 to 65535)\n" +
                         bad + ": line 5: \"127.0.4.1:44818\" names the device of line 1 again\n" +
                         bad +
                         ": line 6: \"17\" is not a slot number 0 to 16 (write slots as 3,4)\n");
  // A bad list stops the run before the output folder is made.
  EXPECT_FALSE(fs::exists(out));
  run = Lookwell({"backup", "--devices", empty, "--out", out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("lists no device"), std::string::npos) << run.err;
  run = Lookwell({"backup", "--devices", dir.Path("none.txt"), "--out", out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("was not found"), std::string::npos) << run.err;
  // The same list given to verify fails with exit 3, where backup failed with 1.
  run = Lookwell({"verify", "--devices", bad, "--against", dir.Path()});
  EXPECT_EQ(run.exitCode, 3);
  run = Lookwell({"verify", "--devices", good, "--against", dir.Path("none")});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("was not found"), std::string::npos) << run.err;

  // Each of these is a usage error with exit 2: half of a form, the two forms mixed, --path
  // without a file, or --jobs 0.
  const std::vector<std::vector<std::string>> usage = {
      {"verify"},
      {"verify", "--devices", good},
      {"verify", "--against", dir.Path()},
      {"verify", "--devices", good, "--against", dir.Path(), "--path", "ENET\\h\\Backplane\\3"},
      {"verify", "--path", "ENET\\h\\Backplane\\3"},
      {"backup", "--devices", good},
      {"backup", "--devices", good, "--out", out, "--jobs", "0"},
  };
  for (const auto& args : usage) {
    run = Lookwell(args);
    EXPECT_EQ(run.exitCode, 2) << args.size() << run.err;
  }
}

}  // namespace
}  // namespace krn::test
