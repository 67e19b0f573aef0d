// plant-run CONFIG: one unattended run of a plant or line as its run
// configuration says (plant/run_config.h): the backup into the history
// (the history form of `backup`, one commit), then the push to the central
// copy, the dashboard and the alerts, all under the history's lock.
//
// Exit status: the backup's (0 nothing changed, 1 a change, 3 a module or
// device not read or the run not recorded), at least 3 when the push or the
// dashboard failed; 2 for a configuration that cannot be run, refused with
// its file and line before anything runs. A failed or hanging alert command
// changes nothing of it: its outcome is a line on stderr.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "cli/backup_history_hook.h"
#include "cli/cli_context.h"
#include "cli/history_run_hook.h"
#include "config/atomic_file.h"
#include "config/input_file.h"
#include "plant/alert_command.h"
#include "plant/alert_rules.h"
#include "plant/alert_summary.h"
#include "plant/dashboard.h"
#include "plant/history_push.h"
#include "plant/history_text.h"
#include "plant/run_config.h"
#include "util/platform/utf8_paths.h"

namespace krn::cli {

namespace {

namespace fs = std::filesystem;

// A run started while another writes the history (the other companion's
// run from the same timer, a backup by hand) waits this long for it.
constexpr double kLockWaitSeconds = 600;
constexpr const char* kAlertMemoryName = "krn735-alerts.txt";
// Some 40,000 modules; read whole into memory once a run.
constexpr std::size_t kMaxAlertMemorySize = 4u << 20;

std::string KindOf(const ModuleVariant& variant) {
  return variant.IsMonitor() ? "monitor" : "scanner";
}

std::string CompanionOf(const std::string& kind) {
  return kind == "monitor" ? "lookwell-cli" : "pacewell-cli";
}

void Log(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// libgit2 puts no limit on connecting or on a server that stops answering:
// the push runs beside the run and is given up a little after its own
// deadline; the program then ends without waiting for it.
constexpr std::chrono::seconds kPushDeadline{120};
constexpr std::chrono::seconds kPushGrace{15};

std::optional<PushOutcome> PushWithin(const PushRequest& request) {
  auto task = std::make_shared<std::packaged_task<PushOutcome()>>(
      [request] { return PushHistory(request); });
  std::future<PushOutcome> done = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (done.wait_for(request.deadline + kPushGrace) != std::future_status::ready)
    return std::nullopt;
  return done.get();
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class PlantRun {
 public:
  PlantRun(CliContext& ctx, RunConfig config) : ctx_(ctx), config_(std::move(config)) {}

  void Run() {
    HistoryRunArgs args;
    args.history = config_.history;
    args.site = config_.site;
    args.who = CurrentUserName();
    args.why =
        "plant-run " + platform::Utf8FromPath(platform::PathFromUtf8(config_.path).filename());
    args.lockWait = kLockWaitSeconds;
    const auto hook = MakeHistoryHook(
        args, [this](CliContext& ctx, HistoryStore& store, const HistoryBackup& backup,
                     const std::string& id) { AfterCommit(ctx, store, backup, id); });
    RunHistoryBackup(ctx_, config_.devices, config_.jobs, *hook);
  }
  bool PushAbandoned() const { return abandoned_; }

 private:
  void AfterCommit(CliContext& ctx, HistoryStore& store, const HistoryBackup& backup,
                   std::string id) {
    // What the run before read: the site's manifest as it stood before this
    // run's commit.
    std::string error;
    std::map<std::string, int64_t> readBefore;
    if (const auto parent = store.ResolveCommit(id + "^", error))
      if (const auto text =
              store.FileText(*parent, SitePath(config_.site, HistoryManifestName(*ctx.variant))))
        readBefore = ReadPathsOfManifest(*text);

    std::map<std::string, std::string> runErrors;
    if (!config_.push.empty()) {
      PushRequest request;
      request.history = config_.history;
      request.remote = config_.push;
      request.key = config_.pushKey;
      request.deadline = kPushDeadline;
      PushOutcome pushed;
      if (const auto outcome = PushWithin(request)) {
        pushed = *outcome;
      } else {
        abandoned_ = true;
        pushed.error = "The push of " + config_.history + " to " + config_.push +
                       " failed: it did not end within " +
                       std::to_string((kPushDeadline + kPushGrace).count()) +
                       " s (the server does not answer?); the next run pushes again";
      }
      if (pushed.ok) {
        if (!pushed.head.empty()) id = pushed.head;
        Log("push: " + config_.push + ": commit " + id.substr(0, 10) +
            (pushed.rebased > 0 ? " (" + std::to_string(pushed.rebased) +
                                      " run(s) put on top of the central copy's)"
                                : std::string()));
      } else {
        Log(pushed.error);
        runErrors["push"] = pushed.error;
      }
    }
    if (!config_.dashboard.empty()) {
      const DashboardOutcome dashboard = WriteDashboard(config_.history, config_.dashboard);
      if (dashboard.ok) {
        // The line the dashboard command prints.
        Log("dashboard: " + std::to_string(dashboard.modules) +
            (dashboard.modules == 1 ? " module; " : " modules; ") +
            std::to_string(dashboard.pagesWritten) +
            (dashboard.pagesWritten == 1 ? " page written, " : " pages written, ") +
            std::to_string(dashboard.pagesKept) + " kept; " + config_.dashboard);
      } else {
        const std::string why =
            "The dashboard " + config_.dashboard + " was not updated: " + dashboard.error;
        Log(why);
        runErrors["dashboard"] = why;
      }
    }
    if (!runErrors.empty()) ctx.exitCode = std::max<int>(ctx.exitCode, kExitNotMade);
    Alerts(ctx, backup, id, readBefore, runErrors);
  }

  void Alerts(CliContext& ctx, const HistoryBackup& backup, const std::string& id,
              const std::map<std::string, int64_t>& readBefore,
              const std::map<std::string, std::string>& runErrors) {
    const std::string kind = KindOf(*ctx.variant);
    const std::string memoryPath =
        platform::Utf8FromPath(platform::PathFromUtf8(config_.history) / ".git" / kAlertMemoryName);
    std::string text;
    if (const FileStatus read = ReadFileHead(memoryPath, text, kMaxAlertMemorySize); !read.ok())
      text.clear();  // none yet (or unreadable: it starts again)
    AlertMemoryFile memory = ParseAlertMemory(text, kind, config_.site);
    for (const auto& [path, time] : readBefore) {
      AlertMemory& m = memory.mine[path];
      m.readLastRun = true;
      m.lastRead = std::max(m.lastRead, time);
    }
    std::vector<AlertModule> modules;
    for (const HistoryBackup::ModuleRecord& r : backup.Records())
      modules.push_back({r.path, r.state, r.release, r.lines});
    const int64_t now = Now();
    const AlertPlan plan = PlanAlerts(modules, runErrors, memory.mine, now,
                                      {config_.staleAfterHours, config_.remindAfterHours});

    struct Event {
      const char* name;
      const char* key;
      const std::vector<std::string>& command;
      const std::vector<AlertEntry>& modules;
      std::vector<std::string> errors;
    };
    const Event events[] = {{"change", "on-change", config_.onChange, plan.change, {}},
                            {"failure", "on-failure", config_.onFailure, plan.failure, plan.errors},
                            {"stale", "on-stale", config_.onStale, plan.stale, {}}};
    const auto timeout =
        std::chrono::milliseconds(static_cast<long long>(config_.alertTimeoutSeconds * 1000 + 0.5));
    for (const Event& e : events) {
      if (e.modules.empty() && e.errors.empty()) continue;
      if (e.command.empty()) continue;
      AlertCall call;
      call.event = e.name;
      call.run = id;
      call.history = config_.history;
      call.count = static_cast<int>(e.modules.size());
      call.summaryJson = AlertSummaryJson(e.name, id, now, config_.site, e.modules, e.errors);
      Log("alert: " + RunAlertCommand(e.key, e.command, call, timeout));
    }
    const std::string saved = AlertMemoryText(memory, kind, config_.site);
    if (const FileStatus status = WriteRegularFileAtomically(memoryPath, saved); !status.ok())
      Log("alert: what was told cannot be kept: " + FileErrorText(status, memoryPath) +
          " (the next run may tell it again)");
  }

  CliContext& ctx_;
  RunConfig config_;
  bool abandoned_ = false;  // a push given up is still under way
};

void PlantRunCommand(CliContext& ctx, const std::string& path) {
  std::vector<RunConfigFinding> findings;
  RunConfig config = ReadRunConfig(path, findings);
  const std::string kind = KindOf(*ctx.variant);
  if (findings.empty() && config.kind != kind)
    findings.push_back({path, config.kindLine,
                        "kind = " + config.kind + " is run by " + CompanionOf(config.kind) +
                            " plant-run, not by " + CompanionOf(kind)});
  if (!findings.empty()) {
    for (const RunConfigFinding& f : findings) ctx.ui.Tell(f.Text());
    ctx.ui.Tell("plant-run: nothing was run");
    ctx.exitCode = kExitUsage;
    return;
  }
  PlantRun run(ctx, std::move(config));
  run.Run();
  if (run.PushAbandoned()) {
    // Ends without the push under way: the lock goes with the process, and
    // what the push left half-written is cleared by the next run.
    std::fflush(nullptr);
    std::_Exit(ctx.exitCode);
  }
}

}  // namespace

void RegisterPlantRunCommand(CLI::App& app, CliContext& ctx) {
  auto config = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand(
      "plant-run",
      "One run as the run configuration says: backup into the history, comparisons, push, "
      "dashboard and alerts");
  cmd->add_option("CONFIG", *config, "The run configuration (key = value lines)")
      ->required()
      ->type_name("CONFIG");
  cmd->callback([&ctx, config] { PlantRunCommand(ctx, *config); });
}

}  // namespace krn::cli
