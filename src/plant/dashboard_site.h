// Where the dashboard's pages go, so that a browser never sees half a site:
// SITE is a symbolic link to a folder beside it ("<SITE>.site-<N>"); each
// generation writes a new folder "<SITE>.site-<N+1>", then a new link
// renamed over SITE switches to it in one step, and the old folder goes.
// Nothing is written outside SITE's parent folder, nothing through a link:
// a SITE that is a real folder or file, or a link this tool did not make,
// is refused, and a page of the old folder is reused only when it and every
// folder above it inside the old folder are real.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/platform/file_lock.h"

namespace krn {

class DashboardSite {
 public:
  ~DashboardSite();

  // Checks SITE, takes the site's lock (beside it) and makes the new folder.
  // False with `error` set (what failed and what to do) otherwise.
  bool Prepare(const std::string& siteLink, std::string& error);

  // Writes the page `name` (site-relative, "/"-separated) into the new folder.
  bool Write(const std::string& name, std::string_view text, std::string& error);
  // The page `name` of the old folder, hard-linked (or copied) into the new
  // one; false when there is none to reuse.
  bool Reuse(const std::string& name);
  // The old folder's text of `name` when it is a real file (at most `limit`
  // bytes).
  std::optional<std::string> OldText(const std::string& name, std::size_t limit) const;

  // Flushes the new folder, switches SITE to it and removes the old one.
  bool Switch(std::string& error);

  const std::filesystem::path& folder() const { return next_; }

 private:
  bool MakeFolders(const std::string& name, std::string& error);
  bool OldFolderIsReal(const std::string& name) const;
  void RemoveLeftovers(const std::filesystem::path& keep);

  std::filesystem::path link_;
  std::filesystem::path parent_;
  std::string stem_;  // SITE's own name
  std::optional<std::filesystem::path> old_;
  std::filesystem::path next_;
  bool switched_ = false;
  platform::FileLock lock_;
  std::map<std::string, bool> madeFolders_;
  mutable std::map<std::string, bool> oldFolders_;  // folder -> is real
};

}  // namespace krn
