// The released baseline of a plant history: `release` marks the current
// version of some modules (or all of them) as approved, one row per module
// in the site's released.csv (path, Cfg Id, who, time, why), and `forget`
// takes a module out of the plant: its file and its release row go. Each is
// one commit, so the release has a history and travels with the repository.
#pragma once

#include <string>
#include <vector>

#include "config/module_variant.h"
#include "plant/history_store.h"

namespace krn {

struct HistoryEdit {
  std::string site;
  std::string who;
  std::string why;
};

// The file of a module in the site's folder: a module path
// ("ENET\10.1.4.20\Backplane\3") or the file's name as `backup` names it.
// Empty with `error` set when the text is neither.
std::string ModuleFileName(const std::string& module, const ModuleVariant& variant,
                           std::string& error);

// Releases `modules` (every module of the kind in the site's folder when
// empty). `lines` gets "<path>: released, Cfg Id: <id>" for each; `id` the
// commit. False with `error` set when nothing was committed.
bool ReleaseModules(HistoryStore& store, const ModuleVariant& variant, const HistoryEdit& edit,
                    const std::vector<std::string>& modules, std::vector<std::string>& lines,
                    std::string& id, std::string& error);

// Removes a module's file and release row in a commit.
bool ForgetModule(HistoryStore& store, const ModuleVariant& variant, const HistoryEdit& edit,
                  const std::string& module, std::string& line, std::string& id,
                  std::string& error);

}  // namespace krn
