// A plant history is an ordinary git repository (libgit2; the `git` program
// is never run), so any git tool reads it, it can be pushed to a central
// copy, and a crash never leaves it half-written: objects are written before
// the branch moves, and the branch moves by an atomic rename, each fsync'ed.
//
// A run that writes holds one OS lock on the repository (released by the
// operating system when the process dies, however it dies); under it the
// lock files libgit2 leaves behind a killed run are cleared and the work
// tree is put back to the last commit, so the run after a SIGKILL starts
// from the last good copy. Reading needs no lock, and works on a bare
// repository too (the central copy of many sites).
//
// Ids are 40 hex digits; a file's text is given and returned as the work tree
// holds it (CR LF), while the repository stores it with LF as the history's
// `.gitattributes` tells git.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krn {

class HistoryStore {
 public:
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // For a run that writes: DIR made when missing, the repository created in
  // it when it has none, the lock taken (waiting up to `lockWait` while
  // another run holds it), stale lock files cleared and the work tree put
  // back to the last commit. Nullptr with `error` set otherwise; `busy` tells
  // the lock was held by another run.
  static std::unique_ptr<HistoryStore> OpenForWriting(const std::string& dir,
                                                      std::chrono::milliseconds lockWait,
                                                      std::string& error, bool* busy = nullptr);
  // For reading: an existing repository, with a work tree or bare.
  static std::unique_ptr<HistoryStore> OpenForReading(const std::string& dir, std::string& error);

  // Removes the temporary files a killed run's atomic saves left in
  // `folder` (".<name>.tmp..." beside a backup, a manifest or a release
  // file); they never became a file of the history.
  static void ClearStaleTemporaries(const std::string& folder);

  const std::string& dir() const { return dir_; }
  bool bare() const;

  // The last commit; nullopt in a history without one.
  std::optional<std::string> Head() const;
  // A commit named by its id, a prefix of it or any revision git takes.
  std::optional<std::string> ResolveCommit(const std::string& rev, std::string& error) const;

  // The files of `folder` ("" for the root) at `commit`: name -> blob id.
  std::map<std::string, std::string> Files(const std::string& commit,
                                           const std::string& folder) const;
  // The blob of `path` at `commit`, nullopt when it has none.
  std::optional<std::string> FileId(const std::string& commit, const std::string& path) const;
  std::optional<std::string> BlobText(const std::string& blob) const;
  std::optional<std::string> FileText(const std::string& commit, const std::string& path) const;

  // The blob id `text` has in the repository, without writing it.
  static std::string TextId(std::string_view workTreeText);
  // Writes `text` as a blob; its id, or empty with `error` set.
  std::string WriteText(std::string_view workTreeText, std::string& error);

  struct Change {
    std::string path;                 // in the repository, "/"-separated
    std::optional<std::string> blob;  // nullopt: the file is removed
  };
  // One commit on the branch: the last commit's files with `changes`, the
  // author `who` (no e-mail). The work tree's index follows. False with
  // `error` set when nothing was committed.
  bool Commit(const std::vector<Change>& changes, const std::string& who,
              const std::string& message, std::string& id, std::string& error);

  struct CommitInfo {
    std::string id;
    std::string parent;  // the first parent; empty for the first commit
    int64_t time = 0;    // seconds since 1970, UTC
    std::string who;
    std::string message;
  };
  // The commits from the last one back, following first parents; `visit`
  // returns false to stop. False with `error` set when the walk failed.
  bool Walk(const std::function<bool(const CommitInfo&)>& visit, std::string& error) const;

  // The files that differ between two commits (`parent` empty: every file
  // of `commit`), each with its blob at `commit` (nullopt: removed there).
  bool ChangedFiles(const std::string& commit, const std::string& parent,
                    std::vector<Change>& changes, std::string& error) const;

  // Whether `folder` differs between two commits (`parent` empty: the
  // folder exists in `commit`), leaving out the run manifests when
  // `ignoreManifests`.
  bool FolderDiffers(const std::string& commit, const std::string& parent,
                     const std::string& folder, bool ignoreManifests) const;

 private:
  struct Impl;
  explicit HistoryStore(std::unique_ptr<Impl> impl, std::string dir);
  std::unique_ptr<Impl> impl_;
  std::string dir_;
};

}  // namespace krn
