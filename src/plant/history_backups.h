// The backups of a history's last run, for the plant verify: the files one
// site's folder holds in the run's commit, read as a backup folder's files
// are.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/module_variant.h"
#include "plant/history_store.h"
#include "plant/verify_backups.h"

namespace krn {

class HistoryBackups : public BackupSource {
 public:
  // `head` is the run's commit, `site` its folder ("" for a one-site
  // history).
  HistoryBackups(std::unique_ptr<HistoryStore> store, std::string head, std::string site,
                 const ModuleVariant& variant);

  std::vector<std::string> Names() const override;
  bool Has(const std::string& name) const override;
  BackupRead Read(const std::string& name) const override;
  std::string Describe(const std::string& name) const override;

 private:
  std::unique_ptr<HistoryStore> store_;
  std::string head_;
  std::string site_;
  const ModuleVariant& variant_;
  std::map<std::string, std::string> files_;  // name -> blob id
  // The workers read the one repository in turn.
  mutable std::mutex mutex_;
};

}  // namespace krn
