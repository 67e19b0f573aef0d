/*
 * Serves the files that one site's folder holds in a history commit as a backup source. The
 * constructor asks the store once for the name-to-blob map of head and site. Names and Has answer
 * from that map, and Read fetches a blob's text under the mutex and parses it with the module
 * variant.
 */
#include "plant/history_backups.h"

#include <optional>
#include <utility>

#include "plant/history_text.h"

namespace krn {

HistoryBackups::HistoryBackups(std::unique_ptr<HistoryStore> store, std::string head,
                               std::string site, const ModuleVariant& variant)
    : store_(std::move(store)), head_(std::move(head)), site_(std::move(site)), variant_(variant) {
  // The list is taken only here, so later changes to the store are not seen by Names, Has or Read.
  files_ = store_->Files(head_, site_);
}

std::vector<std::string> HistoryBackups::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, blob] : files_) names.push_back(name);
  return names;
}

bool HistoryBackups::Has(const std::string& name) const {
  return files_.count(name) > 0;
}

BackupRead HistoryBackups::Read(const std::string& name) const {
  std::optional<std::string> text;
  if (const auto it = files_.find(name); it != files_.end()) {
    std::lock_guard<std::mutex> lock(mutex_);
    text = store_->BlobText(it->second);
  }
  return ReadBackupText(text, variant_);
}

std::string HistoryBackups::Describe(const std::string& name) const {
  return store_->dir() + ": " + SitePath(site_, name);
}

}  // namespace krn
