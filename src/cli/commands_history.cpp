// The plant history on the command line: `backup --history DIR` (the backup
// of today into a git repository, one commit per run, each module's state
// against its previous version and its release on stdout), `release`,
// `forget` and `history` (runs, a module's versions, --show, --diff).
//
// Exit status of backup --history: 0 when no module changed, went missing or
// differs from its release (a new module is no change), 1 when one did, 3
// when none did but a module or device could not be read, or the run could
// not be recorded. Reading commands: 0, 3 when the history or what was asked
// for cannot be read (--diff: 1 when the versions differ). release and
// forget: 0, 1 refused. 2 is a usage error everywhere.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/backup_history_hook.h"
#include "cli/cli_files.h"
#include "cli/history_run_hook.h"
#include "plant/history_backup.h"
#include "plant/history_backups.h"
#include "plant/history_log.h"
#include "plant/history_release.h"
#include "plant/history_store.h"
#include "plant/history_text.h"
#include "plant/plant_backup.h"

namespace krn::cli {

namespace {

constexpr double kMaxLockWait = 86400;
constexpr std::size_t kShortId = 10;
constexpr const char* kIndent = "    ";

struct EditArgs {
  std::string history;
  std::string site;
  std::string who;
  std::string why;
  double lockWait = 0;
};

std::chrono::milliseconds LockWait(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string TimeText(int64_t seconds) {
  return UtcTimeText(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

// --site, --who and --why as a commit and a CSV row can hold them: a fault
// is a usage error.
bool CheckEditArgs(CliContext& ctx, const EditArgs& a, bool whyRequired) {
  std::string fault;
  if (!a.site.empty()) fault = SiteNameFault(a.site);
  if (fault.empty() && !a.who.empty()) fault = WhoFault(a.who);
  if (fault.empty() && (whyRequired || !a.why.empty())) fault = WhyFault(a.why);
  if (fault.empty()) return true;
  ctx.ui.Tell(fault);
  ctx.exitCode = kExitUsage;
  return false;
}

std::string Who(const EditArgs& a) {
  return a.who.empty() ? CurrentUserName() : a.who;
}

void AddSiteOption(CLI::App& command, EditArgs& a) {
  command
      .add_option("--site", a.site,
                  "The site's folder in the history (letters, digits, '.', '-', '_')")
      ->type_name("NAME");
}

void AddEditOptions(CLI::App& command, EditArgs& a, bool whyRequired) {
  AddSiteOption(command, a);
  command.add_option("--who", a.who, "Author of the commit (default: the user running it)")
      ->type_name("NAME");
  auto* why =
      command.add_option("--why", a.why, "Why, one line, kept in the commit")->type_name("TEXT");
  if (whyRequired) why->required();
  command
      .add_option("--lock-wait", a.lockWait,
                  "Seconds to wait while another run writes the history (default 0)")
      ->check(CLI::Range(0.0, kMaxLockWait))
      ->type_name("S");
}

// --- backup --history ----------------------------------------------------

class HistoryHook : public BackupHistoryHook {
 public:
  explicit HistoryHook(EditArgs args, HistoryRecorded onRecorded = {})
      : args_(std::move(args)), onRecorded_(std::move(onRecorded)) {}

  bool Begin(CliContext& ctx, const std::vector<PlantDevice>& devices,
             std::string& folder) override {
    if (!CheckEditArgs(ctx, args_, false)) return false;
    std::string error;
    store_ = HistoryStore::OpenForWriting(args_.history, LockWait(args_.lockWait), error);
    if (store_) {
      backup_ = std::make_unique<HistoryBackup>(*store_, devices, *ctx.variant, args_.site);
      if (backup_->Load(error) && backup_->PrepareFolder(folder, error)) {
        backup_->onLines = [](const std::string& lines) { Print(lines); };
        return true;
      }
    }
    ctx.ui.Tell(error);
    ctx.exitCode = kExitUnreadable;
    return false;
  }

  void DeviceDone(const DeviceOutcome& outcome) override { backup_->DeviceDone(outcome); }

  void Finish(CliContext& ctx, const std::string& manifestText, bool stopped) override {
    (void)stopped;
    backup_->FlushRest();
    std::string id, error;
    if (!backup_->Commit(manifestText, Who(args_), args_.why, id, error)) {
      ctx.ui.Tell(error + "; the run was not recorded (the next run starts from the last one)");
      ctx.exitCode = kExitUnreadable;
      return;
    }
    std::fprintf(stderr, "history: %s; commit %s in %s\n", backup_->Summary().c_str(),
                 id.substr(0, kShortId).c_str(), args_.history.c_str());
    const RunCounts& c = backup_->counts();
    if (c.changed + c.missing + c.differFromRelease > 0)
      ctx.exitCode = kExitDiffer;
    else if (c.unreachable + c.failed + c.stopped > 0)
      ctx.exitCode = kExitUnreadable;
    else
      ctx.exitCode = kExitOk;
    // What follows the run (plant-run) still holds the history's lock.
    if (onRecorded_) onRecorded_(ctx, *store_, *backup_, id);
  }

 private:
  EditArgs args_;
  HistoryRecorded onRecorded_;
  std::unique_ptr<HistoryStore> store_;
  std::unique_ptr<HistoryBackup> backup_;
};

// --- release, forget -----------------------------------------------------

struct ReleaseArgs : EditArgs {
  std::vector<std::string> modules;
};

std::unique_ptr<HistoryStore> OpenToEdit(CliContext& ctx, const EditArgs& a) {
  std::string error;
  auto store = HistoryStore::OpenForWriting(a.history, LockWait(a.lockWait), error);
  if (!store) Refuse(ctx, error);
  return store;
}

void ReleaseCommand(CliContext& ctx, const ReleaseArgs& a) {
  if (!CheckEditArgs(ctx, a, true)) return;
  const auto store = OpenToEdit(ctx, a);
  if (!store) return;
  std::vector<std::string> lines;
  std::string id, error;
  if (!ReleaseModules(*store, *ctx.variant, {a.site, Who(a), a.why}, a.modules, lines, id, error)) {
    Refuse(ctx, error);
    return;
  }
  for (const std::string& line : lines) Print(line + "\n");
  std::fprintf(stderr, "release: %zu module%s; commit %s in %s\n", lines.size(),
               lines.size() == 1 ? "" : "s", id.substr(0, kShortId).c_str(), a.history.c_str());
  ctx.exitCode = kExitOk;
}

void ForgetCommand(CliContext& ctx, const ReleaseArgs& a) {
  if (!CheckEditArgs(ctx, a, true)) return;
  const auto store = OpenToEdit(ctx, a);
  if (!store) return;
  std::string line, id, error;
  if (!ForgetModule(*store, *ctx.variant, {a.site, Who(a), a.why}, a.modules.front(), line, id,
                    error)) {
    Refuse(ctx, error);
    return;
  }
  Print(line + "\n");
  std::fprintf(stderr, "forget: commit %s in %s\n", id.substr(0, kShortId).c_str(),
               a.history.c_str());
  ctx.exitCode = kExitOk;
}

// --- history -------------------------------------------------------------

struct HistoryArgs {
  std::string history;
  std::string site;
  std::string module;
  std::string since;
  bool changes = false;
  std::string show;
  std::vector<std::string> diff;
};

bool Unreadable(CliContext& ctx, const std::string& why) {
  ctx.ui.Tell(why);
  ctx.exitCode = kExitUnreadable;
  return false;
}

void HistoryCommand(CliContext& ctx, const HistoryArgs& a) {
  if (!a.site.empty()) {
    if (const std::string fault = SiteNameFault(a.site); !fault.empty()) {
      ctx.ui.Tell(fault);
      ctx.exitCode = kExitUsage;
      return;
    }
  }
  std::optional<int64_t> since;
  if (!a.since.empty() && !(since = ParseDay(a.since))) {
    ctx.ui.Tell("--since takes a day as YYYY-MM-DD, not \"" + a.since + "\"");
    ctx.exitCode = kExitUsage;
    return;
  }
  std::string error;
  const auto store = HistoryStore::OpenForReading(a.history, error);
  if (!store) {
    Unreadable(ctx, error);
    return;
  }
  if (a.module.empty()) {
    std::vector<HistoryRun> runs;
    if (!ListRuns(*store, a.site, since, a.changes, runs, error)) {
      Unreadable(ctx, error);
      return;
    }
    for (const HistoryRun& r : runs)
      Print(r.id.substr(0, kShortId) + "  " + TimeText(r.time) + "  " + r.who + "  " + r.summary +
            "\n");
    ctx.exitCode = kExitOk;
    return;
  }
  const std::string name = ModuleFileName(a.module, *ctx.variant, error);
  if (name.empty()) {
    Unreadable(ctx, error);
    return;
  }
  const std::string path = SitePath(a.site, name);
  if (!a.show.empty()) {
    const auto id = store->ResolveCommit(a.show, error);
    if (!id) {
      Unreadable(ctx, error);
      return;
    }
    const auto text = store->FileText(*id, path);
    if (!text) {
      Unreadable(ctx, path + " has no version in run " + id->substr(0, kShortId));
      return;
    }
    Print(*text);
    ctx.exitCode = kExitOk;
    return;
  }
  if (!a.diff.empty()) {
    const auto to = store->ResolveCommit(a.diff.front(), error);
    if (!to) {
      Unreadable(ctx, error);
      return;
    }
    std::optional<std::string> from;
    if (a.diff.size() > 1) {
      from = store->ResolveCommit(a.diff[1], error);
    } else {
      // The run before REV: the first parent.
      from = store->ResolveCommit(*to + "^", error);
      if (!from) error = "Run " + to->substr(0, kShortId) + " is the first: nothing before it";
    }
    if (!from) {
      Unreadable(ctx, error);
      return;
    }
    // --diff REV REV2 compares REV with REV2 as `diff A B` does; --diff REV
    // shows what REV changed.
    const std::string& first = a.diff.size() > 1 ? *to : *from;
    const std::string& second = a.diff.size() > 1 ? *from : *to;
    std::vector<std::string> lines;
    bool same = false;
    if (!CompareVersions(*store, *ctx.variant, path, first, second, lines, same, error)) {
      Unreadable(ctx, error);
      return;
    }
    for (const std::string& line : lines) Print(line + "\n");
    ctx.exitCode = same ? kExitOk : kExitDiffer;
    return;
  }
  std::vector<ModuleVersion> versions;
  if (!ListVersions(*store, *ctx.variant, path, since, versions, error)) {
    Unreadable(ctx, error);
    return;
  }
  if (versions.empty() && !since) {
    Unreadable(ctx, a.module + " has no version in the history " + a.history);
    return;
  }
  for (const ModuleVersion& v : versions) {
    char cfgId[32];
    std::snprintf(cfgId, sizeof cfgId, "Cfg Id: %08x", static_cast<unsigned>(v.cfgId.value_or(0)));
    std::string text = v.id.substr(0, kShortId) + "  " + TimeText(v.time) + "  " + v.who + "  " +
                       (v.cfgId ? std::string(cfgId) : std::string("forgotten")) + "  " + v.why +
                       "\n";
    for (const std::string& line : v.comparison) text += kIndent + line + "\n";
    Print(text);
  }
  ctx.exitCode = kExitOk;
}

}  // namespace

std::unique_ptr<BackupSource> OpenVerifyBackups(CliContext& ctx, const std::string& against,
                                                const std::string& site, bool& failed) {
  failed = false;
  if (!site.empty()) {
    if (const std::string fault = SiteNameFault(site); !fault.empty()) {
      ctx.ui.Tell(fault);
      failed = true;
      return nullptr;
    }
  }
  std::string error;
  std::unique_ptr<HistoryStore> store = HistoryStore::OpenForReading(against, error);
  // A folder that is no history, or a git repository that holds no run of
  // this kind, is a folder of backups.
  const auto head = store ? store->Head() : std::nullopt;
  const bool history =
      head && store->FileId(*head, SitePath(site, HistoryManifestName(*ctx.variant)));
  if (history) return std::make_unique<HistoryBackups>(std::move(store), *head, site, *ctx.variant);
  if (site.empty() && !(store && store->bare())) return nullptr;
  ctx.ui.Tell("The history " + against + " holds no run of " +
              (site.empty() ? std::string("this kind") : "site " + site) + " (no " +
              SitePath(site, HistoryManifestName(*ctx.variant)) + ")");
  failed = true;
  return nullptr;
}

CLI::Option* AddVerifySiteOption(CLI::App& verify, std::string& site) {
  return verify
      .add_option("--site", site,
                  "The site's folder when --against names a plant history (plant form)")
      ->type_name("NAME");
}

std::unique_ptr<BackupHistoryHook> MakeHistoryHook(const HistoryRunArgs& args,
                                                   HistoryRecorded onRecorded) {
  EditArgs a;
  a.history = args.history;
  a.site = args.site;
  a.who = args.who;
  a.why = args.why;
  a.lockWait = args.lockWait;
  return std::make_unique<HistoryHook>(std::move(a), std::move(onRecorded));
}

std::function<std::unique_ptr<BackupHistoryHook>()> AddHistoryBackupOptions(CLI::App& backup,
                                                                            CliContext& ctx,
                                                                            CLI::Option* out) {
  (void)ctx;
  auto a = std::make_shared<EditArgs>();
  auto* history = backup
                      .add_option("--history", a->history,
                                  "A git repository keeping every run as a commit (made when "
                                  "missing), in place of --out")
                      ->type_name("DIR");
  AddEditOptions(backup, *a, false);
  history->excludes(out);
  for (const char* name : {"--site", "--who", "--why", "--lock-wait"})
    backup.get_option(name)->needs(history);
  return [a, history, out]() -> std::unique_ptr<BackupHistoryHook> {
    if (history->count() > 0) return std::make_unique<HistoryHook>(*a);
    if (out->count() == 0) throw CLI::RequiredError("backup needs --out DIR or --history DIR");
    return nullptr;
  };
}

void RegisterHistoryCommands(CLI::App& app, CliContext& ctx) {
  const std::string kind = "KRN735-" + ctx.variant->modeWord + " module";
  const char* const modulesHelp =
      "Module paths (ENET\\ADDRESS\\Backplane\\SLOT) or file names as backup names them";

  auto r = std::make_shared<ReleaseArgs>();
  auto* release = app.add_subcommand(
      "release", "Mark the current version of the named " + kind +
                     "s (all when none is named) as approved, in the site's released.csv");
  release->add_option("--history", r->history, "The plant history")->required()->type_name("DIR");
  release->add_option("PATH", r->modules, modulesHelp);
  AddEditOptions(*release, *r, true);
  release->callback([&ctx, r] { ReleaseCommand(ctx, *r); });

  auto f = std::make_shared<ReleaseArgs>();
  auto* forget = app.add_subcommand(
      "forget",
      "Remove a module taken out of the plant: its file and its release row, in a commit");
  forget->add_option("--history", f->history, "The plant history")->required()->type_name("DIR");
  forget->add_option("PATH", f->modules, "Module path or file name")->required()->expected(1);
  AddEditOptions(*forget, *f, true);
  forget->callback([&ctx, f] { ForgetCommand(ctx, *f); });

  auto h = std::make_shared<HistoryArgs>();
  auto* history = app.add_subcommand(
      "history",
      "One line per run (date, who, summary), or each version of one module with its comparison "
      "with the version before; reads a bare repository too");
  history->add_option("--history", h->history, "The plant history (or a bare clone of it)")
      ->required()
      ->type_name("DIR");
  history->add_option("--site", h->site, "The site's folder in the history")->type_name("NAME");
  history->add_option("PATH", h->module, "A module path or file name: its versions");
  history->add_option("--since", h->since, "Only runs from that day on (UTC)")
      ->type_name("YYYY-MM-DD");
  history->add_flag("--changes", h->changes, "Leave out runs without a change");
  auto* show = history->add_option("--show", h->show, "Print the module's file as of run REV")
                   ->type_name("REV");
  auto* diff = history
                   ->add_option("--diff", h->diff,
                                "The module's comparison: what REV changed, or REV -> REV2")
                   ->expected(1, 2)
                   ->type_name("REV [REV2]");
  show->excludes(diff);
  history->callback([&ctx, h, show, diff] {
    if ((show->count() > 0 || diff->count() > 0) && h->module.empty())
      throw CLI::RequiredError("--show and --diff need the module's PATH");
    HistoryCommand(ctx, *h);
  });
}

}  // namespace krn::cli
