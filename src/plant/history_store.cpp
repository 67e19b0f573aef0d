/*
 * Keeps the plant history in a libgit2 repository. A work tree with a real .git folder is opened
 * for writing under a file lock, while any repository can be opened for reading. Commits are built
 * by reading the head commit's tree into the index and applying a list of path/blob changes, so
 * the work tree is never scanned; blobs are stored beforehand through WriteText and passed around
 * as 40-digit hex ids. Reads go by commit id: Files, FileId and FileText look into a commit's
 * tree, and Walk follows first parents from HEAD. FolderDiffers and ChangedFiles compare a commit
 * with its parent. Text is converted by RepositoryText on the way in and by WorkTreeText on the
 * way out.
 */
#include "plant/history_store.h"

#include <git2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "plant/git_ptr.h"
#include "plant/history_text.h"
#include "util/format.h"
#include "util/platform/file_lock.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

// The lock file sits inside .git, so taking it needs the .git folder to exist first.
constexpr const char* kLockName = "krn735-history.lock";
// Only used as the initial HEAD of a repository created here.
constexpr const char* kBranch = "main";

// libgit2 is set up once for the program; the repository's writes are
// fsync'ed (objects, the index, the branch).
void InitLibrary(bool fsync) {
  // The library setup and the tree-cache limit run once per process. Fsync is switched on by every
  // writing open and is never switched off here, so it stays on for the rest of the program.
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // A site's folder is a tree of a few hundred entries, larger than
    // libgit2 caches by default (4 KiB); the runs of other sites leave it
    // unchanged, so walking the runs would read and inflate it again each
    // time.
    git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE, std::size_t{1} << 20);
  });
  if (fsync) git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
}

std::string GitError(const std::string& what) {
  // The message libgit2 recorded for its last failing call, or "unknown error" when none is
  // available.
  const git_error* e = git_error_last();
  return what + ": " + (e != nullptr && e->message != nullptr ? e->message : "unknown error");
}

using namespace krn::git;  // Repository, Tree, ...: libgit2 objects that free themselves

std::string Hex(const git_oid& oid) {
  // Room for the 40 hex digits plus the terminator that git_oid_tostr writes.
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &oid);
  return text;
}

std::optional<git_oid> Oid(const std::string& hex) {
  git_oid oid;
  // Only full 40-digit ids are accepted; an abbreviated or malformed id gives nullopt instead of a
  // partial match.
  if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstr(&oid, hex.c_str()) != 0) return std::nullopt;
  return oid;
}

// Lock files a killed run of libgit2 can leave in the repository; only
// removed while the history's own lock is held.
void ClearStaleLocks(const fs::path& gitdir) {
  // Every removal ignores errors, so missing lock files are fine.
  std::error_code ec;
  for (const char* name : {"index.lock", "HEAD.lock", "config.lock", "packed-refs.lock"})
    fs::remove(gitdir / name, ec);
  // Branch and tag lock files can sit at any depth under refs, so the walk is recursive; an
  // iteration error just ends it.
  for (auto it = fs::recursive_directory_iterator(gitdir / "refs", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".lock") fs::remove(it->path(), ec);
  }
}

bool IsStaleTemporary(const std::string& name) {
  // A name must start with '.' and contain one of the temporary suffixes anywhere:
  // ".released.csv.tmp" matches, "released.csv.tmp" does not.
  if (name.size() < 2 || name.front() != '.') return false;
  for (const char* kind : {".lkw.tmp", ".pcw.tmp", ".csv.tmp", ".gitattributes.tmp"})
    if (name.find(kind) != std::string::npos) return true;
  return false;
}

bool LooksBare(const fs::path& dir) {
  // HEAD and objects at the top level with no .git entry is taken as a bare repository.
  std::error_code ec;
  return !fs::exists(dir / ".git", ec) && fs::exists(dir / "HEAD", ec) &&
         fs::is_directory(dir / "objects", ec);
}

}  // namespace

// Owns the repository handle and, for writers, the lock, which is held for as long as the store
// lives.
struct HistoryStore::Impl {
  Repository repo;
  platform::FileLock lock;

  // Gives nullptr for a malformed id or an unknown commit; the commit itself is freed on return
  // while the tree is handed to the caller.
  Tree CommitTree(const std::string& commit) const {
    const auto oid = Oid(commit);
    git_commit* c = nullptr;
    if (!oid || git_commit_lookup(&c, repo.get(), &*oid) != 0) return nullptr;
    CommitPtr owned(c);
    git_tree* t = nullptr;
    if (git_commit_tree(&t, c) != 0) return nullptr;
    return Tree(t);
  }

  // The tree of `folder` in `tree` ("" is the tree itself).
  Tree FolderTree(const git_tree* tree, const std::string& folder) const {
    // An empty folder name duplicates the tree, so the caller always receives a tree it owns and
    // frees separately from `tree`.
    if (tree == nullptr) return nullptr;
    git_tree* t = nullptr;
    if (folder.empty()) {
      if (git_tree_dup(&t, const_cast<git_tree*>(tree)) != 0) return nullptr;
      return Tree(t);
    }
    git_tree_entry* e = nullptr;
    if (git_tree_entry_bypath(&e, tree, folder.c_str()) != 0) return nullptr;
    TreeEntry entry(e);
    // A path that names a blob rather than a folder gives nullptr.
    if (git_tree_entry_type(e) != GIT_OBJECT_TREE ||
        git_tree_lookup(&t, repo.get(), git_tree_entry_id(e)) != 0)
      return nullptr;
    return Tree(t);
  }

  // Reads only the entry's id, without loading the subtree. For a path that is a file it returns
  // that blob's id.
  std::optional<git_oid> FolderId(const std::string& commit, const std::string& folder) const {
    const Tree tree = CommitTree(commit);
    if (!tree) return std::nullopt;
    if (folder.empty()) return *git_tree_id(tree.get());
    git_tree_entry* e = nullptr;
    if (git_tree_entry_bypath(&e, tree.get(), folder.c_str()) != 0) return std::nullopt;
    TreeEntry entry(e);
    return *git_tree_entry_id(e);
  }

  // Whether two trees differ, leaving out manifests when asked.
  bool TreesDiffer(const git_oid* a, const git_oid* b, bool ignoreManifests) const {
    // Equal ids end the comparison at once. Without ignoring manifests, every other pair differs,
    // including a present tree against a missing one.
    if (a != nullptr && b != nullptr && git_oid_equal(a, b)) return false;
    if (!ignoreManifests) return true;
    git_tree* ta = nullptr;
    git_tree* tb = nullptr;
    // A tree that cannot be loaded counts as a difference; a null id stands for an empty tree.
    if (a != nullptr && git_tree_lookup(&ta, repo.get(), a) != 0) return true;
    Tree ownedA(ta);
    if (b != nullptr && git_tree_lookup(&tb, repo.get(), b) != 0) return true;
    Tree ownedB(tb);
    std::map<std::string, std::pair<git_oid, bool>> entriesA, entriesB;  // id, is a tree
    // Builds a name to (id, is-a-tree) map for each side, dropping only blobs whose name starts
    // with the manifest prefix.
    for (auto [tree, entries] : {std::pair{ta, &entriesA}, std::pair{tb, &entriesB}}) {
      if (tree == nullptr) continue;
      for (std::size_t i = 0; i < git_tree_entrycount(tree); ++i) {
        const git_tree_entry* e = git_tree_entry_byindex(tree, i);
        const std::string name = git_tree_entry_name(e);
        const bool isTree = git_tree_entry_type(e) == GIT_OBJECT_TREE;
        if (!isTree && name.rfind(kManifestPrefix, 0) == 0) continue;
        (*entries)[name] = {*git_tree_entry_id(e), isTree};
      }
    }
    for (const auto& [name, ea] : entriesA) {
      const auto it = entriesB.find(name);
      if (it == entriesB.end()) {
        // An entry only on side A counts when it is a blob, or a subtree holding more than
        // manifests. A folder that held only a manifest therefore adds no difference.
        if (!ea.second || TreesDiffer(&ea.first, nullptr, true)) return true;
        continue;
      }
      const auto& eb = it->second;
      // A name that is a file on one side and a folder on the other always differs; matching
      // subtrees are compared recursively by the same rule.
      if (ea.second != eb.second) return true;
      if (ea.second ? TreesDiffer(&ea.first, &eb.first, true)
                    : !git_oid_equal(&ea.first, &eb.first))
        return true;
    }
    for (const auto& [name, eb] : entriesB)
      if (!entriesA.count(name) && (!eb.second || TreesDiffer(nullptr, &eb.first, true)))
        return true;
    return false;
  }
};

// Scans only the top level of `folder`, skips symlinks, and ignores errors.
void HistoryStore::ClearStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(platform::PathFromUtf8(folder), ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
        IsStaleTemporary(platform::Utf8FromPath(it->path().filename())))
      fs::remove(it->path(), ec);
  }
}

HistoryStore::HistoryStore(std::unique_ptr<Impl> impl, std::string dir)
    : impl_(std::move(impl)), dir_(std::move(dir)) {}
HistoryStore::~HistoryStore() = default;

// The order matters: the folder is created, bare repositories and a non-folder .git are refused,
// the lock is taken, the repository is created or opened, and only then are leftovers of killed
// runs cleared and the work tree reset.
std::unique_ptr<HistoryStore> HistoryStore::OpenForWriting(const std::string& dir,
                                                           std::chrono::milliseconds lockWait,
                                                           std::string& error, bool* busy) {
  InitLibrary(true);
  // `busy` tells the caller whether a failure came from another writer holding the lock rather
  // than any other cause.
  if (busy != nullptr) *busy = false;
  const fs::path root = platform::PathFromUtf8(dir);
  std::error_code ec;
  fs::create_directories(root, ec);
  if (!fs::is_directory(root, ec)) {
    error = "The history folder " + dir + " cannot be created" + (ec ? ": " + ec.message() : "");
    return nullptr;
  }
  if (LooksBare(root)) {
    error = dir + " is a bare repository: only the reading commands use it (history, verify); " +
            "back up into a clone of it";
    return nullptr;
  }
  const fs::path gitdir = root / ".git";
  const auto status = fs::symlink_status(gitdir, ec);
  // symlink_status is used so that a .git that is a link to a folder is refused as well.
  if (fs::exists(status) && !fs::is_directory(status)) {
    error = platform::Utf8FromPath(gitdir) +
            " is not a folder (a link or a file): the history is kept only in a real .git folder";
    return nullptr;
  }
  fs::create_directory(gitdir, ec);
  auto impl = std::make_unique<Impl>();
  switch (impl->lock.Acquire(platform::Utf8FromPath(gitdir / kLockName), lockWait)) {
    case platform::FileLock::Result::Locked: break;
    case platform::FileLock::Result::Busy:
      if (busy != nullptr) *busy = true;
      error = "The history " + dir + " is being written by another run (waited " +
              Format("%g", static_cast<double>(lockWait.count()) / 1000) +
              " s; --lock-wait SECONDS waits longer). Nothing was read or written.";
      return nullptr;
    case platform::FileLock::Result::Failed:
      error = "The history " + dir + " cannot be locked: " + impl->lock.error();
      return nullptr;
  }
  git_repository* repo = nullptr;
  // No HEAD means a new repository whose first commit will start the main branch.
  if (!fs::exists(gitdir / "HEAD", ec)) {
    git_repository_init_options options;
    git_repository_init_options_init(&options, GIT_REPOSITORY_INIT_OPTIONS_VERSION);
    options.flags = GIT_REPOSITORY_INIT_MKPATH;
    options.initial_head = kBranch;
    if (git_repository_init_ext(&repo, platform::Utf8FromPath(root).c_str(), &options) != 0) {
      error = GitError("The history " + dir + " cannot be created");
      return nullptr;
    }
  } else if (git_repository_open_ext(&repo, platform::Utf8FromPath(root).c_str(),
                                     GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    error = GitError("The history " + dir + " cannot be opened");
    return nullptr;
  }
  impl->repo.reset(repo);
  // Lock files are removed under the history's lock and before the checkout below, so the checkout
  // does not find a lock left by a killed run.
  ClearStaleLocks(gitdir);
  ClearStaleTemporaries(dir);
  // A killed run may have left files it read but never committed: the work
  // tree goes back to the last commit before anything else is read.
  if (!git_repository_head_unborn(repo)) {
    git_checkout_options checkout;
    git_checkout_options_init(&checkout, GIT_CHECKOUT_OPTIONS_VERSION);
    checkout.checkout_strategy = GIT_CHECKOUT_FORCE;
    if (git_checkout_head(repo, &checkout) != 0) {
      error = GitError("The work tree of " + dir + " cannot be put back to the last run");
      return nullptr;
    }
  }
  return std::unique_ptr<HistoryStore>(new HistoryStore(std::move(impl), dir));
}

// No lock, no fsync and no cleanup are done here. Bare repositories open too, and NO_SEARCH keeps
// a repository in a parent folder from being used.
std::unique_ptr<HistoryStore> HistoryStore::OpenForReading(const std::string& dir,
                                                           std::string& error) {
  InitLibrary(false);
  const fs::path root = platform::PathFromUtf8(dir);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    error = "The history " + dir + " was not found.";
    return nullptr;
  }
  git_repository* repo = nullptr;
  if (git_repository_open_ext(&repo, platform::Utf8FromPath(root).c_str(),
                              GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
    error = dir + " is not a plant history (no git repository in it)";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->repo.reset(repo);
  return std::unique_ptr<HistoryStore>(new HistoryStore(std::move(impl), dir));
}

bool HistoryStore::bare() const {
  return git_repository_is_bare(impl_->repo.get()) != 0;
}

std::optional<std::string> HistoryStore::Head() const {
  git_oid oid;
  // nullopt while HEAD's branch has no commit yet.
  if (git_reference_name_to_id(&oid, impl_->repo.get(), "HEAD") != 0) return std::nullopt;
  return Hex(oid);
}

std::optional<std::string> HistoryStore::ResolveCommit(const std::string& rev,
                                                       std::string& error) const {
  git_object* o = nullptr;
  // Empty text and text starting with '-' are refused before parsing. "^{commit}" peels tags, so
  // anything git resolves (an abbreviated id, HEAD~2) yields a full 40-digit commit id.
  if (rev.empty() || rev.front() == '-' ||
      git_revparse_single(&o, impl_->repo.get(), (rev + "^{commit}").c_str()) != 0) {
    error = "No run " + rev + " in the history " + dir_ + " (give an id as `history` prints it)";
    return std::nullopt;
  }
  Object owned(o);
  return Hex(*git_object_id(o));
}

// Only blobs directly in `folder` are listed, as name to hex blob id; subfolders are skipped. An
// unknown commit or folder gives an empty map.
std::map<std::string, std::string> HistoryStore::Files(const std::string& commit,
                                                       const std::string& folder) const {
  std::map<std::string, std::string> files;
  const Tree root = impl_->CommitTree(commit);
  const Tree tree = impl_->FolderTree(root.get(), folder);
  if (!tree) return files;
  for (std::size_t i = 0; i < git_tree_entrycount(tree.get()); ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(tree.get(), i);
    if (git_tree_entry_type(e) == GIT_OBJECT_BLOB)
      files[git_tree_entry_name(e)] = Hex(*git_tree_entry_id(e));
  }
  return files;
}

std::optional<std::string> HistoryStore::FileId(const std::string& commit,
                                                const std::string& path) const {
  const Tree tree = impl_->CommitTree(commit);
  git_tree_entry* e = nullptr;
  // `path` is relative to the repository root; a path naming a folder gives nullopt.
  if (!tree || git_tree_entry_bypath(&e, tree.get(), path.c_str()) != 0) return std::nullopt;
  TreeEntry entry(e);
  if (git_tree_entry_type(e) != GIT_OBJECT_BLOB) return std::nullopt;
  return Hex(*git_tree_entry_id(e));
}

std::optional<std::string> HistoryStore::BlobText(const std::string& blob) const {
  const auto oid = Oid(blob);
  git_blob* b = nullptr;
  if (!oid || git_blob_lookup(&b, impl_->repo.get(), &*oid) != 0) return std::nullopt;
  Blob owned(b);
  const auto* data = static_cast<const char*>(git_blob_rawcontent(b));
  // The stored bytes are converted by WorkTreeText, so callers see the same text as the work tree
  // file.
  return WorkTreeText(std::string_view(data, static_cast<std::size_t>(git_blob_rawsize(b))));
}

std::optional<std::string> HistoryStore::FileText(const std::string& commit,
                                                  const std::string& path) const {
  const auto blob = FileId(commit, path);
  return blob ? BlobText(*blob) : std::nullopt;
}

// Works without any repository open, hence the library setup. It gives the same id WriteText would
// store for the same text, because both hash RepositoryText of it. Returns empty on failure.
std::string HistoryStore::TextId(std::string_view workTreeText) {
  InitLibrary(false);
  const std::string text = RepositoryText(workTreeText);
  git_oid oid;
  if (git_odb_hash(&oid, text.data(), text.size(), GIT_OBJECT_BLOB) != 0) return {};
  return Hex(oid);
}

// The blob belongs to no commit until it is listed in a Commit change.
std::string HistoryStore::WriteText(std::string_view workTreeText, std::string& error) {
  const std::string text = RepositoryText(workTreeText);
  git_oid oid;
  if (git_blob_create_from_buffer(&oid, impl_->repo.get(), text.data(), text.size()) != 0) {
    error = GitError("A file cannot be written into the history " + dir_);
    return {};
  }
  return Hex(oid);
}

// The index is reset to the head's tree before the changes are applied, so anything staged before
// and the work tree's state do not affect the commit. A change with a blob adds or replaces the
// path as a regular file; a change without one removes the path only if it is present, so removing
// an absent path is not an error.
bool HistoryStore::Commit(const std::vector<Change>& changes, const std::string& who,
                          const std::string& message, std::string& id, std::string& error) {
  git_repository* repo = impl_->repo.get();
  git_index* i = nullptr;
  if (git_repository_index(&i, repo) != 0) {
    error = GitError("The index of " + dir_ + " cannot be read");
    return false;
  }
  Index index(i);
  const std::optional<std::string> head = Head();
  CommitPtr parent;
  if (head) {
    git_commit* c = nullptr;
    git_tree* t = nullptr;
    // Head returns 40 digits, so the dereference always has a value.
    const git_oid headId = *Oid(*head);
    if (git_commit_lookup(&c, repo, &headId) != 0) {
      error = GitError("The last run of " + dir_ + " cannot be read");
      return false;
    }
    parent.reset(c);
    if (git_commit_tree(&t, c) != 0 || git_index_read_tree(i, t) != 0) {
      git_tree_free(t);
      error = GitError("The last run of " + dir_ + " cannot be read");
      return false;
    }
    git_tree_free(t);
  } else {
    // In an unborn history the commit holds exactly the listed changes.
    git_index_clear(i);
  }
  for (const Change& change : changes) {
    int rc = 0;
    if (change.blob) {
      git_index_entry entry{};
      entry.mode = GIT_FILEMODE_BLOB;
      entry.id = *Oid(*change.blob);
      entry.path = change.path.c_str();
      rc = git_index_add(i, &entry);
    } else if (git_index_get_bypath(i, change.path.c_str(), 0) != nullptr) {
      rc = git_index_remove(i, change.path.c_str(), 0);
    }
    if (rc != 0) {
      error = GitError(change.path + " cannot be recorded in " + dir_);
      return false;
    }
  }
  git_oid treeId;
  git_tree* tree = nullptr;
  if (git_index_write_tree(&treeId, i) != 0 || git_tree_lookup(&tree, repo, &treeId) != 0) {
    error = GitError("The files of the run cannot be recorded in " + dir_);
    return false;
  }
  Tree ownedTree(tree);
  // The author's e-mail stays empty ("name <>", which git writes and reads);
  // git_signature_new refuses an empty one, its parser does not.
  git_signature* now = nullptr;
  if (git_signature_now(&now, who.c_str(), "-") != 0) {
    error = GitError("\"" + who + "\" cannot be the author of a commit");
    return false;
  }
  // The offset is in minutes: -90 gives "-0130", 330 gives "+0530".
  const int offset = now->when.offset;
  const std::string stamp = who + " <> " + std::to_string(now->when.time) + " " +
                            (offset < 0 ? "-" : "+") +
                            Format("%02d%02d", std::abs(offset) / 60, std::abs(offset) % 60);
  git_signature_free(now);
  git_signature* s = nullptr;
  if (git_signature_from_buffer(&s, stamp.c_str()) != 0) {
    error = GitError("\"" + who + "\" cannot be the author of a commit");
    return false;
  }
  Signature signature(s);
  const git_commit* parents[] = {parent.get()};
  git_oid commitId;
  // Updating "HEAD" moves the branch it points to; the first commit has no parent.
  if (git_commit_create(&commitId, repo, "HEAD", s, s, nullptr, message.c_str(), tree,
                        parent ? 1 : 0, parent ? parents : nullptr) != 0) {
    error = GitError("The run cannot be committed to " + dir_);
    return false;
  }
  id = Hex(commitId);
  // The branch has moved; an index left behind is put right by the next
  // run's checkout.
  git_index_write(i);
  return true;
}

// Sorted topologically and following first parents only, starting at HEAD. When `visit` returns
// false, the walk stops early and still reports success. An empty history calls `visit` never and
// returns true. A root commit's `parent` stays empty.
bool HistoryStore::Walk(const std::function<bool(const CommitInfo&)>& visit,
                        std::string& error) const {
  if (!Head()) return true;
  git_revwalk* w = nullptr;
  if (git_revwalk_new(&w, impl_->repo.get()) != 0) {
    error = GitError("The history " + dir_ + " cannot be read");
    return false;
  }
  Revwalk walk(w);
  git_revwalk_sorting(w, GIT_SORT_TOPOLOGICAL);
  git_revwalk_simplify_first_parent(w);
  if (git_revwalk_push_head(w) != 0) {
    error = GitError("The history " + dir_ + " cannot be read");
    return false;
  }
  git_oid oid;
  int rc = 0;
  while ((rc = git_revwalk_next(&oid, w)) == 0) {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, impl_->repo.get(), &oid) != 0) {
      error = GitError("A run of " + dir_ + " cannot be read");
      return false;
    }
    CommitPtr commit(c);
    CommitInfo info;
    info.id = Hex(oid);
    if (git_commit_parentcount(c) > 0) info.parent = Hex(*git_commit_parent_id(c, 0));
    info.time = static_cast<int64_t>(git_commit_time(c));
    const git_signature* author = git_commit_author(c);
    info.who = author != nullptr && author->name != nullptr ? author->name : "";
    const char* message = git_commit_message(c);
    info.message = message != nullptr ? message : "";
    if (!visit(info)) return true;
  }
  if (rc != GIT_ITEROVER) {
    error = GitError("The history " + dir_ + " cannot be read");
    return false;
  }
  return true;
}

// An empty `parent` compares against nothing. A folder missing on both sides does not differ; one
// missing on a single side is compared as an empty tree.
bool HistoryStore::FolderDiffers(const std::string& commit, const std::string& parent,
                                 const std::string& folder, bool ignoreManifests) const {
  const auto a = impl_->FolderId(commit, folder);
  const auto b = parent.empty() ? std::nullopt : impl_->FolderId(parent, folder);
  if (!a && !b) return false;
  return impl_->TreesDiffer(a ? &*a : nullptr, b ? &*b : nullptr, ignoreManifests);
}

}  // namespace krn

namespace krn {

// Diffs the whole tree of `commit` against `parent`, or against an empty tree when `parent` is
// empty, so every file then appears as added. The result uses Commit's change form: deletions
// carry no blob, additions and edits carry the new blob id. Default diff options do not detect
// renames, so a rename shows as a deletion plus an addition.
bool HistoryStore::ChangedFiles(const std::string& commit, const std::string& parent,
                                std::vector<Change>& changes, std::string& error) const {
  changes.clear();
  const Tree now = impl_->CommitTree(commit);
  const Tree before = parent.empty() ? nullptr : impl_->CommitTree(parent);
  if (!now || (!parent.empty() && !before)) {
    // The message shows the first ten digits of whichever id failed to load.
    error = "Run " + (now ? parent : commit).substr(0, 10) + " of " + dir_ + " cannot be read";
    return false;
  }
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  git_diff* d = nullptr;
  if (git_diff_tree_to_tree(&d, impl_->repo.get(), before.get(), now.get(), &options) != 0) {
    error = GitError("The runs of " + dir_ + " cannot be compared");
    return false;
  }
  Diff diff(d);
  for (std::size_t i = 0; i < git_diff_num_deltas(d); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(d, i);
    if (delta->status == GIT_DELTA_DELETED)
      changes.push_back({delta->old_file.path, std::nullopt});
    else
      changes.push_back({delta->new_file.path, Hex(delta->new_file.id)});
  }
  return true;
}

}  // namespace krn
