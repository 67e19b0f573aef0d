// The plant commands: `backup --devices FILE --out DIR` saves every module of
// this program's kind on every listed device, and `verify --devices FILE
// --against DIR` compares each one with its backup. Both run the devices in
// parallel (--jobs), show progress on stderr when it is a terminal, and stop
// cleanly on Ctrl+C: the modules under way end at their next request, every
// file written is whole, the manifest and the lines printed tell what was
// done. A second Ctrl+C ends the program at once.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/backup_history_hook.h"
#include "cli/cli_context.h"
#include "cli/cli_files.h"
#include "config/atomic_file.h"
#include "plant/device_list.h"
#include "plant/plant_backup.h"
#include "plant/plant_run.h"
#include "plant/plant_verify.h"
#include "plant/verify_backups.h"
#include "util/format.h"
#include "util/platform/console.h"
#include "util/platform/interrupt.h"
#include "util/platform/utf8_paths.h"

namespace krn::cli {

namespace {

// The upper bound of --jobs, which AddJobsOption checks.
constexpr int kMaxJobs = 1024;
// Prefix of each detail line under a verify row.
constexpr const char* kIndent = "    ";

namespace fs = std::filesystem;

// --- Progress on the terminal --------------------------------------------

// "backup: 37/256 devices, 2 failures" on one line of stderr, redrawn after
// each device; only when stderr is a terminal. A carriage return and spaces
// over a longer line before redraw it: no control sequences, which an older
// Windows console would print as they are.
class ProgressLine {
 public:
  // Backup always passes quiet as false, so its line shows whenever stderr is a terminal; verify
  // hides it under --quiet.
  ProgressLine(const char* command, bool quiet)
      : command_(command), enabled_(!quiet && platform::IsTerminal(platform::kStderrFd)) {}
  ~ProgressLine() { Clear(); }

  void Show(const PlantProgress& p) {
    if (!enabled_) return;
    // With 37 of 256 devices done and one failure, this gives "backup: 37/256 devices, 1 failure";
    // any other count takes "failures".
    const std::string line = Format("%s: %zu/%zu devices, %zu failure%s", command_, p.done, p.total,
                                    p.failures, p.failures == 1 ? "" : "s");
    // The padding covers what is left of a longer earlier line. A 40-character line followed by a
    // 35-character one gets 5 spaces.
    const std::size_t blanks = shown_ > line.size() ? shown_ - line.size() : 0;
    std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
    std::fflush(stderr);
    shown_ = line.size();
  }
  // Before any other line goes to the terminal.
  void Clear() {
    // Nothing has been drawn (or drawing is disabled), so there is nothing to erase. Otherwise the
    // line is blanked and the cursor returned to column zero, and shown_ resets so the next Show
    // pads nothing.
    if (shown_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(shown_, ' ').c_str());
    std::fflush(stderr);
    shown_ = 0;
  }

 private:
  const char* command_;
  bool enabled_;
  // Stays 0 while disabled, because Show returns early; that keeps Clear and the destructor
  // silent.
  std::size_t shown_ = 0;  // the length of the line on the terminal
};

// A plant command's run: --jobs devices at a time, stopped by Ctrl+C, its
// progress on the terminal.
PlantOptions RunOptions(int jobs, const platform::StopOnInterrupt& stop, ProgressLine& progress) {
  PlantOptions options;
  options.jobs = jobs;
  options.stop = stop.flag();
  // The progress line is captured by reference, so it must outlive RunPlant, as it does in both
  // commands.
  options.progress = [&progress](const PlantProgress& p) { progress.Show(p); };
  return options;
}

// --- The device list -----------------------------------------------------

std::optional<std::vector<PlantDevice>> LoadDeviceList(CliContext& ctx, const std::string& path,
                                                       int failureExit) {
  // Three failures end the load: an unreadable file, parse errors and an empty list. Each sets the
  // caller's failureExit and yields nullopt, so callers only return.
  const std::optional<std::string> text = ReadFileForCommand(ctx, path);
  if (!text) {
    ctx.exitCode = failureExit;
    return std::nullopt;
  }
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  if (!ParseDeviceList(*text, devices, errors)) {
    // Each parse error is told with the list's path in front of it.
    for (const std::string& e : errors) ctx.ui.Tell(path + ": " + e);
    ctx.exitCode = failureExit;
    return std::nullopt;
  }
  // A list that parses but holds no address still fails, for example one with only comments.
  if (devices.empty()) {
    ctx.ui.Tell(path + " lists no device (one address a line: host or host:port)");
    ctx.exitCode = failureExit;
    return std::nullopt;
  }
  return devices;
}

std::string Seconds(std::chrono::steady_clock::duration d) {
  char text[32];
  // Two decimals, so 1.234 seconds gives "1.23 s".
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(d).count());
  return text;
}

std::string Plural(std::size_t n, const char* word) {
  // Plural(1, "module") gives "1 module" and Plural(0, "module") gives "0 modules".
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string ModuleName(const ModuleVariant& variant) {
  return "KRN735-" + variant.modeWord + " module";
}

// --- backup --------------------------------------------------------------

// Makes the backup folder when it is missing; a folder that cannot be made
// refuses the command with the reason.
bool MakeBackupFolder(CliContext& ctx, const std::string& out) {
  // An existing folder is accepted as it is. An existing path that is not a directory is refused
  // without any attempt to create it.
  const fs::path folder = platform::PathFromUtf8(out);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (fs::exists(folder, ec))
    return Refuse(ctx, "The backup folder " + out + " cannot be created: it names a file");
  fs::create_directories(folder, ec);
  if (ec) return Refuse(ctx, "The backup folder " + out + " cannot be created: " + ec.message());
  // Even when create_directories set no error, the command refuses unless the path is now a
  // directory.
  if (!fs::is_directory(folder, ec))
    return Refuse(ctx, "The backup folder " + out + " cannot be created");
  return true;
}

bool WriteManifest(CliContext& ctx, const std::string& path, const std::string& text) {
  // Written atomically, so the manifest is either whole or not replaced. A failure is told and
  // Refuse's result is returned.
  const FileStatus status = WriteRegularFileAtomically(path, text);
  if (status.ok()) return true;
  return Refuse(ctx, "backup: failed: " + BackupFileErrorText(status, kManifestName, path));
}

struct BackupArgs {
  std::string devices;
  std::string out;
  int jobs = kDefaultPlantJobs;
};

// With a history hook, the files go where the hook says and the hook
// records the run in place of manifest.csv.
void BackupCommand(CliContext& ctx, const BackupArgs& a, BackupHistoryHook* history) {
  // A device list that cannot be used ends the history form with kExitUnreadable and the folder
  // form with kExitRefused.
  const auto devices = LoadDeviceList(ctx, a.devices, history ? kExitUnreadable : kExitRefused);
  if (!devices) return;
  // A copy, because the hook's Begin may replace the folder the files go to.
  std::string out = a.out;
  if (history) {
    if (!history->Begin(ctx, *devices, out)) return;
  } else {
    if (!MakeBackupFolder(ctx, a.out)) return;
    // The manifest target is checked before any device is contacted, so a run whose manifest could
    // not be written is never started.
    const std::string manifest =
        platform::Utf8FromPath(platform::PathFromUtf8(a.out) / kManifestName);
    // A manifest that could not be written would leave the run untold.
    if (const FileStatus status = CheckRegularFileTarget(manifest); !status.ok()) {
      Refuse(ctx, "backup: failed: " + BackupFileErrorText(status, kManifestName, manifest) +
                      "; nothing was sent. Remove it, or give --out another folder.");
      return;
    }
  }

  const auto started = std::chrono::steady_clock::now();
  PlantBackup backup(*devices, *ctx.variant, out);
  ProgressLine progress("backup", false);
  // Summed across devices by the callback, for the summary's request and connection counts.
  long requests = 0, connections = 0;
  backup.onDevice = [&](const DeviceOutcome& d) {
    requests += d.requests;
    connections += d.connections;
    const std::string devicePath = PlantDevicePath((*devices)[d.index]);
    if (d.status == DeviceStatus::Unreachable) {
      // The progress line is erased before each message, so the message does not mix with it; the
      // next Show redraws it.
      progress.Clear();
      std::fprintf(stderr, "%s: unreachable: %s\n", devicePath.c_str(), d.error.c_str());
    }
    for (const ModuleOutcome& m : d.modules) {
      if (m.status != ModuleStatus::Failed) continue;
      progress.Clear();
      std::fprintf(stderr, "%s: failed: %s\n", m.module.path.c_str(), m.text.c_str());
    }
    // With a history, every device's outcome goes to the hook as it arrives.
    if (history) {
      progress.Clear();
      history->DeviceDone(d);
    }
  };
  platform::StopOnInterrupt stop;
  // RunPlant works through the devices --jobs at a time. The stop flag set by Ctrl+C ends the run
  // early.
  RunPlant(*devices, *ctx.variant, ctx.channels, backup, RunOptions(a.jobs, stop, progress));
  progress.Clear();

  // Built from out, which in the history form is the folder the hook chose.
  const std::string manifest = platform::Utf8FromPath(platform::PathFromUtf8(out) / kManifestName);
  // The history form writes no manifest.csv, so the manifest counts as written there.
  const bool manifestWritten =
      history != nullptr || WriteManifest(ctx, manifest, backup.ManifestText());
  const BackupCounts& c = backup.counts();
  std::string summary = "backup: ";
  // An interrupted run begins its summary with, for example, "stopped after 12 of 256 devices; ".
  if (stop.stopped())
    summary += "stopped after " + std::to_string(c.devicesDone) + " of " +
               Plural(devices->size(), "device") + "; ";
  summary += Plural(c.modulesSaved, "module") + " saved in " + out + ", " +
             std::to_string(c.modulesFailed) + " failed; " + Plural(c.devicesDone, "device") +
             ": " + std::to_string(c.devicesUnreachable) + " unreachable, " +
             std::to_string(c.devicesWithoutModule) + " without a " + ModuleName(*ctx.variant) +
             "; " + std::to_string(requests) + " requests over " +
             Plural(static_cast<std::size_t>(connections), "connection") + " in " +
             Seconds(std::chrono::steady_clock::now() - started);
  std::fprintf(stderr, "%s\n", summary.c_str());
  if (history) {
    // The history form ends here: the hook gets the manifest text and whether Ctrl+C stopped the
    // run, and the exit code is not set below.
    history->Finish(ctx, backup.ManifestText(), stop.stopped());
    return;
  }
  // Success needs every device done, none unreachable, no module failed and none stopped. A run
  // with 256 of 256 devices done but one unreachable exits kExitRefused.
  const bool allDone = c.devicesDone == devices->size() && c.devicesUnreachable == 0 &&
                       c.modulesFailed == 0 && c.stopped == 0;
  // A manifest that failed to write also makes the exit kExitRefused, even when every device
  // succeeded.
  ctx.exitCode = manifestWritten && allDone ? kExitOk : kExitRefused;
}

// --- verify --devices ----------------------------------------------------

// A row of the verify as its lines: "<path>: <verdict>", then the details
// indented.
std::string RowLines(const VerifyRow& row, const ModuleVariant& variant) {
  // Each verdict gives its own wording after "<path>: ". The details follow, one per line, each
  // indented by kIndent.
  std::string line = row.path + ": ";
  switch (row.verdict) {
    case VerifyVerdict::Same: line += "same, " + row.text; break;
    case VerifyVerdict::Differs: line += "differs from " + row.text; break;
    case VerifyVerdict::NoBackup: line += "no backup (" + row.text + ")"; break;
    case VerifyVerdict::BackupUnreadable: line += "backup unreadable: " + row.text; break;
    case VerifyVerdict::Missing:
      // An empty text leaves off the "; backup ..." tail.
      line += "missing: no " + ModuleName(variant) + " in the slot" +
              (row.text.empty() ? std::string() : "; backup " + row.text);
      break;
    case VerifyVerdict::Failed: line += "failed: " + row.text; break;
    case VerifyVerdict::Stopped: line += "stopped"; break;
    case VerifyVerdict::Unreachable: line += "unreachable: " + row.text; break;
    case VerifyVerdict::NoModule: line += "no " + ModuleName(variant); break;
  }
  std::string lines = line + "\n";
  for (const std::string& d : row.details) lines += kIndent + d + "\n";
  return lines;
}

// Every line on stdout; with --quiet only what could not be read, on
// stderr.
void PrintRows(const std::vector<VerifyRow>& rows, const ModuleVariant& variant, bool quiet,
               ProgressLine& progress) {
  // A batch is built whole and written with one fwrite, after the progress line is erased, so its
  // lines are not split by a redraw. With quiet, only read failures are kept and they go to
  // stderr.
  std::string text;
  for (const VerifyRow& row : rows)
    if (!quiet || IsReadFailure(row.verdict)) text += RowLines(row, variant);
  progress.Clear();
  std::FILE* to = quiet ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

struct PlantVerifyArgs {
  std::string devices;
  std::string against;
  std::string site;  // in a plant history
  int jobs = kDefaultPlantJobs;
};

void PlantVerifyCommand(CliContext& ctx, const PlantVerifyArgs& a, bool quiet) {
  // Set first, so that everything the terminal interface prints during this command follows
  // --quiet.
  ctx.ui.quiet = quiet;
  const auto devices = LoadDeviceList(ctx, a.devices, kExitUnreadable);
  if (!devices) return;
  std::error_code ec;
  // The backup folder must exist as a directory. The message tells apart a path that names
  // something else ("is not a folder") from one that is absent.
  if (!fs::is_directory(platform::PathFromUtf8(a.against), ec)) {
    ctx.ui.Tell("The backup folder " + a.against +
                (fs::exists(platform::PathFromUtf8(a.against), ec) ? " is not a folder."
                                                                   : " was not found."));
    ctx.exitCode = kExitUnreadable;
    return;
  }

  bool failed = false;
  // In the build without a plant history, this returns null and fails only when --site is given.
  const std::unique_ptr<BackupSource> history = OpenVerifyBackups(ctx, a.against, a.site, failed);
  if (failed) {
    ctx.exitCode = kExitUnreadable;
    return;
  }
  // Always built, but used only when no history source was opened.
  const FolderBackups folder(a.against, *ctx.variant);

  const auto started = std::chrono::steady_clock::now();
  ProgressLine progress("verify", quiet);
  const BackupSource* backups = history ? history.get() : &folder;
  PlantVerify verify(*devices, *ctx.variant, *backups);
  verify.onRows = [&](const std::vector<VerifyRow>& rows) {
    PrintRows(rows, *ctx.variant, quiet, progress);
  };
  platform::StopOnInterrupt stop;
  RunPlant(*devices, *ctx.variant, ctx.channels, verify, RunOptions(a.jobs, stop, progress));
  // Called once RunPlant has returned, before the counts are read for the summary and exit code.
  verify.FlushRest();
  progress.Clear();

  const VerifyCounts& c = verify.counts();
  if (!quiet) {
    std::string summary = "verify: ";
    if (stop.stopped()) summary += "stopped; ";
    summary += std::to_string(c.same) + " same, " + std::to_string(c.differ) +
               " differ or have no backup, " + std::to_string(c.unreadable) +
               " could not be read (" + Plural(c.modules, "module") + " on " +
               Plural(devices->size(), "device") + ", " +
               Seconds(std::chrono::steady_clock::now() - started) + ")";
    std::fprintf(stderr, "%s\n", summary.c_str());
  }
  // A difference outranks everything else. With 2 rows that differ and 1 unreadable, the exit is
  // kExitDiffer; a stop or unreadable row without differences gives kExitUnreadable.
  if (c.differ > 0)
    ctx.exitCode = kExitDiffer;
  else if (c.unreadable > 0 || stop.stopped())
    ctx.exitCode = kExitUnreadable;
  else
    ctx.exitCode = kExitOk;
}

CLI::Option* AddJobsOption(CLI::App& command, int& jobs) {
  // Accepts 1 through kMaxJobs and shows the default in the help.
  return command
      .add_option("--jobs,-j", jobs, "Devices handled at once, each over one connection of its own")
      ->check(CLI::Range(1, kMaxJobs))
      ->capture_default_str();
}

const char* const kDevicesHelp =
    "File of device addresses, one a line (host or host:port); # starts a comment";

}  // namespace

// The hook factory is made now, with the --out option, but called only in the callback after
// parsing. In the build without a plant history, it throws RequiredError when --out was not given
// and otherwise returns null, so BackupCommand uses the folder form.
void RegisterPlantCommands(CLI::App& app, CliContext& ctx) {
  auto a = std::make_shared<BackupArgs>();
  auto* cmd = app.add_subcommand(
      "backup", "Save the configuration of every " + ModuleName(*ctx.variant) +
                    " on the listed devices as DIR/<host>-slot<N>." + ctx.variant->fileExtension +
                    ", with DIR/manifest.csv; only reads the modules");
  cmd->add_option("--devices", a->devices, kDevicesHelp)->required()->type_name("FILE");
  auto* out = cmd->add_option("--out", a->out, "Folder of the backups (made when missing)")
                  ->type_name("DIR");
  AddJobsOption(*cmd, a->jobs);
  const auto history = AddHistoryBackupOptions(*cmd, ctx, out);
  cmd->callback([&ctx, a, history] {
    const std::unique_ptr<BackupHistoryHook> hook = history();
    BackupCommand(ctx, *a, hook.get());
  });
}

// No --out is set here: the hook's Begin supplies the folder.
void RunHistoryBackup(CliContext& ctx, const std::string& devices, int jobs,
                      BackupHistoryHook& history) {
  BackupArgs a;
  a.devices = devices;
  a.jobs = jobs;
  BackupCommand(ctx, a, &history);
}

// Adds the plant form to an existing verify command. --devices needs --against and excludes --path
// and FILE. --against, --jobs and --site each need --devices, and --path and FILE need each other.
std::function<bool()> AddPlantVerifyOptions(CLI::App& verify, CliContext& ctx, CLI::Option* path,
                                            CLI::Option* file, const bool& quiet) {
  auto a = std::make_shared<PlantVerifyArgs>();
  auto* devices =
      verify.add_option("--devices", a->devices, kDevicesHelp + std::string(" (plant form)"))
          ->type_name("FILE");
  auto* against = verify
                      .add_option("--against", a->against,
                                  "Folder of the backups that `backup` saved (plant form)")
                      ->type_name("DIR");
  auto* jobs = AddJobsOption(verify, a->jobs);
  AddVerifySiteOption(verify, a->site)->needs(devices);
  devices->needs(against)->excludes(path)->excludes(file);
  against->needs(devices);
  jobs->needs(devices);
  path->needs(file);
  file->needs(path);
  // Quiet is captured by reference, so it is read when the callback runs, after parsing; the
  // caller's bool must live that long.
  return [&ctx, a, devices, path, &quiet] {
    // Returns true when the plant form ran, false when the caller should run its --path FILE form.
    // It throws when neither form was given.
    if (devices->count() > 0) {
      PlantVerifyCommand(ctx, *a, quiet);
      return true;
    }
    if (path->count() == 0)
      throw CLI::ValidationError("verify needs --path P FILE, or --devices FILE --against DIR");
    return false;
  };
}

}  // namespace krn::cli
