// Builds without the plant history (the Windows programs): backup keeps its
// --out form only, and there is no release, forget or history command.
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

void RegisterHistoryCommands(CLI::App& app, CliContext& ctx) {
  (void)app;
  (void)ctx;
}

}  // namespace krn::cli
