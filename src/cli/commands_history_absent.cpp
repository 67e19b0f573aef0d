// Builds without the plant history (the Windows programs): backup keeps its
// --out form only, and there is no release, forget, history or dashboard
// command.
#include <CLI/CLI.hpp>

#include "cli/backup_history_hook.h"

namespace krn::cli {

std::function<std::unique_ptr<BackupHistoryHook>()> AddHistoryBackupOptions(CLI::App& backup,
                                                                            CliContext& ctx,
                                                                            CLI::Option* out) {
  (void)backup;
  (void)ctx;
  return [out]() -> std::unique_ptr<BackupHistoryHook> {
    if (out->count() == 0) throw CLI::RequiredError("backup needs --out DIR");
    return nullptr;
  };
}

std::unique_ptr<BackupSource> OpenVerifyBackups(CliContext& ctx, const std::string& against,
                                                const std::string& site, bool& failed) {
  (void)against;
  failed = !site.empty();
  if (failed)
    ctx.ui.Tell("--site names a site of a plant history; this build has no plant history");
  return nullptr;
}

CLI::Option* AddVerifySiteOption(CLI::App& verify, std::string& site) {
  return verify.add_option("--site", site, "(plant histories are not in this build)")
      ->type_name("NAME");
}

void RegisterHistoryCommands(CLI::App& app, CliContext& ctx) {
  (void)app;
  (void)ctx;
}

// Nor a dashboard: it is made from a history.
void RegisterDashboardCommand(CLI::App& app, CliContext& ctx) {
  (void)app;
  (void)ctx;
}

// Nor scheduled plant runs: they keep their results in a history.
void RegisterPlantRunCommand(CLI::App& app, CliContext& ctx) {
  (void)app;
  (void)ctx;
}

}  // namespace krn::cli
