// The history form of `backup` for a run that goes on after the commit
// (plant-run): the same hook as `backup --history`, told when the run is
// recorded while it still holds the history's lock.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/backup_history_hook.h"
#include "plant/history_backup.h"
#include "plant/history_store.h"

namespace krn::cli {

struct HistoryRunArgs {
  std::string history;
  std::string site;
  std::string who;
  std::string why;
  double lockWait = 0;  // seconds
};

// After the commit `id`, with the exit status of the backup set.
using HistoryRecorded = std::function<void(CliContext& ctx, HistoryStore& store,
                                           const HistoryBackup& backup, const std::string& id)>;

std::unique_ptr<BackupHistoryHook> MakeHistoryHook(const HistoryRunArgs& args,
                                                   HistoryRecorded onRecorded);

}  // namespace krn::cli
