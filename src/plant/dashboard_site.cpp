/*
 * Publishes a generated site so that readers switch from one whole generation to the next: each
 * run fills a fresh numbered folder beside the link and then swaps the link over to it in one
 * rename. Prepare must come first: it resolves SITE, takes a lock file beside it, reads the
 * current generation from the link's target and makes the next folder. Write and Reuse then fill
 * that folder, Reuse taking pages from the old generation. Switch flushes the folder, replaces the
 * link and deletes every other generation folder; if Switch never succeeds, the destructor deletes
 * the unfinished folder instead.
 */
#include "plant/dashboard_site.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "util/number_text.h"
#include "util/platform/new_file.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

// Generation folders are named stem + this + number; Generation and RemoveLeftovers recognise a
// folder only by this form.
constexpr const char* kFolderInfix = ".site-";
// The highest generation used; Prepare wraps past it, so after "<stem>.site-999999999" comes
// "<stem>.site-1".
constexpr unsigned kMaxGeneration = 999999999;
// Another generation of the same SITE finishes in seconds; one that takes
// longer is reported rather than waited for.
constexpr std::chrono::seconds kLockWait{10};

std::string Text(const fs::path& p) {
  return platform::Utf8FromPath(p);
}

// "<stem>.site-<N>" -> N.
std::optional<unsigned> Generation(const std::string& name, const std::string& stem) {
  const std::string prefix = stem + kFolderInfix;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  const std::string digits = name.substr(prefix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto n = ParseUnsigned(digits, kMaxGeneration);
  if (!n) return std::nullopt;
  return static_cast<unsigned>(*n);
}

// symlink_status does not follow links, so a link to a folder is not a real folder; on error the
// status is none and the answer is false.
bool IsRealFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

}  // namespace

// Only a real folder is removed, so a link that replaced next_ is never followed into.
DashboardSite::~DashboardSite() {
  // A generation that did not switch leaves nothing behind.
  if (!switched_ && !next_.empty()) {
    std::error_code ec;
    if (IsRealFolder(next_)) fs::remove_all(next_, ec);
  }
}

bool DashboardSite::Prepare(const std::string& siteLink, std::string& error) {
  std::error_code ec;
  link_ = fs::absolute(platform::PathFromUtf8(siteLink), ec).lexically_normal();
  if (!link_.empty() && !link_.has_filename()) link_ = link_.parent_path();
  stem_ = Text(link_.filename());
  parent_ = link_.parent_path();
  // Rejects a failed conversion, ".", ".." and a root, whose parent is itself.
  if (ec || stem_.empty() || stem_ == "." || stem_ == ".." || parent_ == link_) {
    error = "-o " + siteLink + " does not name a site: give a new name in an existing folder";
    return false;
  }
  if (!fs::is_directory(parent_, ec)) {
    error = "The folder " + Text(parent_) + " for the dashboard " + siteLink +
            " does not exist; make it first";
    return false;
  }
  // The lock sits beside SITE as ".<stem>.lock", so two runs on the same site take turns and runs
  // on different sites do not.
  const std::string lockPath = Text(parent_ / ("." + stem_ + ".lock"));
  switch (lock_.Acquire(lockPath, kLockWait)) {
    case platform::FileLock::Result::Locked: break;
    case platform::FileLock::Result::Busy:
      error = "The dashboard " + siteLink + " is being written by another run (waited " +
              std::to_string(kLockWait.count()) + " s); nothing was changed. Try again later";
      return false;
    case platform::FileLock::Result::Failed:
      error = "The dashboard's lock " + lock_.error() + "; nothing was written";
      return false;
  }
  const fs::file_status status = fs::symlink_status(link_, ec);
  std::optional<unsigned> generation;
  // Only a bare relative name such as "site.site-7" in SITE's own folder counts; "../x", an
  // absolute target or another stem is refused rather than followed.
  if (fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(link_, ec);
    if (!ec && target.has_filename() && target == target.filename())
      generation = Generation(Text(target), stem_);
    if (!generation) {
      error = "The dashboard " + siteLink + " is a link to " + Text(target) +
              ", which no dashboard made; nothing was written. Remove the link, or give -o "
              "another name";
      return false;
    }
    // A dangling link still gives the generation number, but old_ stays empty, so there is nothing
    // to reuse.
    if (IsRealFolder(parent_ / target)) old_ = parent_ / target;
  } else if (fs::exists(status)) {
    error = "The dashboard " + siteLink +
            " exists and is not the dashboard's link (a real folder or file); nothing was "
            "written. Move it away, or give -o another name";
    return false;
  }
  // A link to "site.site-7" gives 8; no link at all gives 1.
  const unsigned next = generation ? (*generation % kMaxGeneration) + 1 : 1;
  next_ = parent_ / (stem_ + kFolderInfix + std::to_string(next));
  // A folder of that name was left by a generation that did not finish.
  if (fs::is_symlink(fs::symlink_status(next_, ec)) || fs::is_regular_file(next_, ec))
    fs::remove(next_, ec);
  else if (IsRealFolder(next_))
    fs::remove_all(next_, ec);
  // create_directory also returns false when a leftover could not be removed; next_ is cleared so
  // the destructor deletes nothing that this run did not make.
  if (!fs::create_directory(next_, ec)) {
    error = "The folder " + Text(next_) + " for the dashboard cannot be made" +
            (ec ? ": " + ec.message() : std::string()) + "; nothing was changed";
    next_.clear();
    return false;
  }
  return true;
}

// For "a/b/p.html" this makes "a" and then "a/b", each at most once; success is judged by
// IsRealFolder because create_directory reports false for a folder that already exists.
bool DashboardSite::MakeFolders(const std::string& name, std::string& error) {
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string folder = name.substr(0, slash);
    if (madeFolders_.count(folder)) continue;
    std::error_code ec;
    const fs::path p = next_ / platform::PathFromUtf8(folder);
    fs::create_directory(p, ec);
    if (!IsRealFolder(p)) {
      error =
          "The folder " + Text(p) + " cannot be made" + (ec ? ": " + ec.message() : std::string());
      return false;
    }
    madeFolders_[folder] = true;
  }
  return true;
}

bool DashboardSite::Write(const std::string& name, std::string_view text, std::string& error) {
  if (!MakeFolders(name, error)) return false;
  return platform::WriteNewFile(Text(next_ / platform::PathFromUtf8(name)), text, error);
}

// Every folder above `name` inside the old generation must be a real folder, not a link; answers
// are cached in oldFolders_, which is mutable so that the const OldText can fill it.
bool DashboardSite::OldFolderIsReal(const std::string& name) const {
  if (!old_) return false;
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string folder = name.substr(0, slash);
    auto [it, added] = oldFolders_.try_emplace(folder, false);
    if (added) it->second = IsRealFolder(*old_ / platform::PathFromUtf8(folder));
    if (!it->second) return false;
  }
  return true;
}

std::optional<std::string> DashboardSite::OldText(const std::string& name,
                                                  std::size_t limit) const {
  if (!OldFolderIsReal(name)) return std::nullopt;
  const fs::path p = *old_ / platform::PathFromUtf8(name);
  std::error_code ec;
  // A link, a file over `limit` or a size error gives nothing.
  if (!fs::is_regular_file(fs::symlink_status(p, ec)) || fs::file_size(p, ec) > limit || ec)
    return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A read that stopped before end of file gives nothing rather than a truncated page.
  if (!in.good() && !in.eof()) return std::nullopt;
  return text.str();
}

bool DashboardSite::Reuse(const std::string& name) {
  if (!OldFolderIsReal(name)) return false;
  const fs::path from = *old_ / platform::PathFromUtf8(name);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(from, ec))) return false;
  std::string error;
  if (!MakeFolders(name, error)) return false;
  const fs::path to = next_ / platform::PathFromUtf8(name);
  // A hard link shares the file's data, so deleting the old folder in Switch leaves the page in
  // place in the new one.
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  // A file system without hard links: a copy.
  const auto text = OldText(name, static_cast<std::size_t>(-1));
  return text && platform::WriteNewFile(Text(to), *text, error);
}

// The new folder is flushed before the link moves, so the link never points at pages that are not
// yet on disk.
bool DashboardSite::Switch(std::string& error) {
  std::error_code ec;
  if (!platform::SyncFileSystemOf(Text(next_))) {
    error = "The dashboard's folder " + Text(next_) + " cannot be flushed to disk";
    return false;
  }
  const fs::path temporary = parent_ / ("." + stem_ + ".link-new");
  const fs::file_status status = fs::symlink_status(temporary, ec);
  if (fs::is_symlink(status) || fs::is_regular_file(status)) fs::remove(temporary, ec);
  // The link's target is the folder's bare name, the only form the next Prepare accepts.
  fs::create_symlink(next_.filename(), temporary, ec);
  if (ec) {
    error = "The link " + Text(temporary) + " cannot be made: " + ec.message() +
            "; the dashboard was not changed";
    return false;
  }
  // The link is made under a temporary name and renamed over SITE, so SITE is replaced in one step
  // and never goes missing.
  fs::rename(temporary, link_, ec);
  if (ec) {
    fs::remove(temporary, ec);
    error = "The dashboard " + Text(link_) +
            " cannot be switched to the new pages: " + ec.message() + "; it was not changed";
    return false;
  }
  // Set before cleanup, so that the destructor keeps the folder the link now names.
  switched_ = true;
  platform::SyncFileSystemOf(Text(parent_));
  RemoveLeftovers(next_);
  return true;
}

// Paths are collected first and removed afterwards, so that removal does not disturb the directory
// iteration; this drops the old generation and any unfinished ones, and links are removed without
// being followed.
void DashboardSite::RemoveLeftovers(const fs::path& keep) {
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (auto it = fs::directory_iterator(parent_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->path() != keep && Generation(Text(it->path().filename()), stem_))
      leftovers.push_back(it->path());
  }
  for (const fs::path& p : leftovers) {
    if (IsRealFolder(p))
      fs::remove_all(p, ec);
    else if (fs::is_symlink(fs::symlink_status(p, ec)))
      fs::remove(p, ec);
  }
}

}  // namespace krn
