// The history form of `backup` (--history DIR) runs the backup of today and
// hands it to a hook: the hook names the folder the files go to, is told of
// each finished device, and records the run when it is over (commit, exit
// status). Builds without the plant history have no hook and refuse the
// form.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "plant/device_list.h"
#include "plant/plant_run.h"
#include "plant/verify_backups.h"

namespace krn::cli {

class BackupHistoryHook {
 public:
  virtual ~BackupHistoryHook() = default;
  // Before the run: opens the history and names the folder the backup's
  // files go to. False when the run cannot start (the reason told, the exit
  // status set).
  virtual bool Begin(CliContext& ctx, const std::vector<PlantDevice>& devices,
                     std::string& folder) = 0;
  // Each finished device, serialised.
  virtual void DeviceDone(const DeviceOutcome& outcome) = 0;
  // After the run: records it with its manifest and sets the exit status.
  virtual void Finish(CliContext& ctx, const std::string& manifestText, bool stopped) = 0;
};

// The history form of `backup` with `history` as its hook (plant-run).
void RunHistoryBackup(CliContext& ctx, const std::string& devices, int jobs,
                      BackupHistoryHook& history);

// Adds --history and its options to `backup`. The function returned gives
// the hook when --history was given, nullptr for the --out form, and refuses
// a backup given neither.
std::function<std::unique_ptr<BackupHistoryHook>()> AddHistoryBackupOptions(CLI::App& backup,
                                                                            CliContext& ctx,
                                                                            CLI::Option* out);

// Where `verify --devices` finds the backups when --against names a plant
// history (a work tree or a bare repository): the files of its last run;
// nullptr when `against` is a folder of backups (no history there). `failed` when it is a history
// that cannot be read or --site was given without one (the reason told).
std::unique_ptr<BackupSource> OpenVerifyBackups(CliContext& ctx, const std::string& against,
                                                const std::string& site, bool& failed);
// --site for verify --devices.
CLI::Option* AddVerifySiteOption(CLI::App& verify, std::string& site);

// release, forget and history.
void RegisterHistoryCommands(CLI::App& app, CliContext& ctx);
// dashboard: the static web pages of a history.
void RegisterDashboardCommand(CLI::App& app, CliContext& ctx);
// plant-run CONFIG (builds with the plant history only).
void RegisterPlantRunCommand(CLI::App& app, CliContext& ctx);

}  // namespace krn::cli
