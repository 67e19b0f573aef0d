/*
 * Pushes a plant history's main branch to a central repository with libgit2, retrying when the
 * remote refuses. PushHistory checks that a folder remote holds a repository, opens the history
 * and points the `push` remote at the requested place. It then loops over attempts, and each
 * push's callbacks share one Callbacks record that supplies SSH credentials, checks host keys
 * against known_hosts files through libssh2, records refusals and aborts transfers past the
 * deadline. After a failed push it fetches, and when the central branch is not already contained
 * in ours, Replay recreates the local-only commits on top of it and MoveBranch moves main and the
 * work tree there before the next attempt. Attempts are spaced by a growing, randomized pause.
 */
#include "plant/history_push.h"

#include <git2.h>
#include <libssh2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "plant/git_ptr.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRemoteName = "push";
constexpr const char* kBranchRef = "refs/heads/main";
constexpr const char* kTrackingRef = "refs/remotes/push/main";
// Each failed attempt is followed by a fetch and possibly a replay before the next push.
constexpr int kMaxAttempts = 6;
// Limits calls to Credentials within one push or fetch; the count is reset before each one.
constexpr int kMaxCredentialTries = 3;

using namespace krn::git;  // Repository, Tree, ...: libgit2 objects that free themselves

// Falls back to a fixed text when libgit2 has recorded no error, so every message has a reason.
std::string LastGitError() {
  const git_error* e = git_error_last();
  return e != nullptr && e->message != nullptr ? e->message : "unknown error";
}

// An 11-byte buffer yields the first ten hex characters, since git_oid_tostr writes at most size
// minus one characters plus the terminator.
std::string Short(const git_oid& oid) {
  char text[11];
  git_oid_tostr(text, sizeof text, &oid);
  return text;
}

bool IsSsh(const std::string& url) {
  if (url.rfind("ssh://", 0) == 0) return true;
  const auto colon = url.find(':');
  const auto at = url.find('@');
  const auto slash = url.find('/');
  return url.find("://") == std::string::npos && colon != std::string::npos &&
         at != std::string::npos && at < colon && (slash == std::string::npos || colon < slash);
}

std::string Hex(const git_oid& oid) {
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &oid);
  return text;
}

// The port an ssh:// URL names, 22 otherwise.
int SshPort(const std::string& url) {
  if (url.rfind("ssh://", 0) != 0) return 22;
  std::string authority = url.substr(6, url.find('/', 6) - 6);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  const auto colon = authority.rfind(':');
  const auto bracket = authority.rfind(']');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) return 22;
  const int port = std::atoi(authority.c_str() + colon + 1);
  // atoi gives 0 for text that is not a number, so such ports, like those past 65535, fall back to
  // 22.
  return port > 0 && port < 65536 ? port : 22;
}

// Maps libgit2's raw host-key type to the libssh2 key-type bits that CheckKnownHost adds to its
// lookup mask.
int KeyTypeOf(git_cert_ssh_raw_type_t type) {
  switch (type) {
    case GIT_CERT_SSH_RAW_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case GIT_CERT_SSH_RAW_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
  }
}

// State that libgit2's callbacks share through the payload pointer. PushHistory clears the error
// texts and the credential count before each attempt and reads them after the push returns.
struct Callbacks {
  const PushRequest* request = nullptr;
  std::chrono::steady_clock::time_point deadline;
  int credentialTries = 0;
  std::string refused;    // why the remote refused the branch
  std::string hostError;  // why the host was not trusted
  std::string keyError;   // why the server did not let us in
  bool late = false;

  // The flag sticks once the deadline has passed, so PushHistory still sees the timeout after
  // libgit2 has aborted.
  bool Late() {
    late = late || std::chrono::steady_clock::now() > deadline;
    return late;
  }
};

// The user comes from the URL, else from the USER environment variable, else is empty. For SSH
// keys, the agent is used when no key path is configured. A second request within one operation
// means the last offer was rejected, so advice is left in keyError. GIT_PASSTHROUGH is returned
// when neither SSH keys nor a user name are allowed.
int Credentials(git_credential** out, const char* url, const char* userFromUrl,
                unsigned int allowed, void* payload) {
  (void)url;
  auto* cb = static_cast<Callbacks*>(payload);
  // The fourth call within one operation ends it with GIT_EUSER instead of offering the same
  // credentials again.
  if (++cb->credentialTries > kMaxCredentialTries) return GIT_EUSER;
  const char* envUser = std::getenv("USER");
  const std::string user = userFromUrl != nullptr && *userFromUrl ? userFromUrl
                           : envUser != nullptr                   ? envUser
                                                                  : "";
  if ((allowed & GIT_CREDENTIAL_SSH_KEY) != 0) {
    const std::string& key = cb->request->key;
    // Asked again: the server did not take what was offered last time.
    if (cb->credentialTries > 1)
      cb->keyError = "the server did not accept " +
                     (key.empty() ? std::string("the SSH agent's keys") : "the key " + key) +
                     " for the user " + user + ": add " +
                     (key.empty() ? std::string("the agent's public key") : key + ".pub") +
                     " to that user's ~/.ssh/authorized_keys on the server, or name the key it "
                     "takes in push-key";
    if (key.empty()) return git_credential_ssh_key_from_agent(out, user.c_str());
    const std::string pub = key + ".pub";
    std::error_code ec;
    // A null public key path is passed when key.pub does not exist, and no passphrase is given.
    return git_credential_ssh_key_new(
        out, user.c_str(), fs::exists(pub, ec) ? pub.c_str() : nullptr, key.c_str(), nullptr);
  }
  if ((allowed & GIT_CREDENTIAL_USERNAME) != 0)
    return git_credential_username_new(out, user.c_str());
  return GIT_PASSTHROUGH;
}

// A configured known_hosts file is the only one checked. Otherwise the user's file comes first
// (when HOME is set and non-empty), then the system-wide file.
std::vector<std::string> KnownHostsFiles(const PushRequest& request) {
  if (!request.knownHosts.empty()) return {request.knownHosts};
  std::vector<std::string> files;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home)
    files.push_back(std::string(home) + "/.ssh/known_hosts");
  files.push_back("/etc/ssh/ssh_known_hosts");
  return files;
}

// Certificates that are not SSH host keys keep libgit2's own verdict. An SSH key that matches in
// any file is accepted, even if an earlier file held a different key. Otherwise a mismatch seen
// anywhere, or no entry at all, refuses with GIT_ECERTIFICATE and leaves advice in hostError.
int CertificateCheck(git_cert* cert, int valid, const char* host, void* payload) {
  (void)valid;
  auto* cb = static_cast<Callbacks*>(payload);
  if (cert->cert_type != GIT_CERT_HOSTKEY_LIBSSH2) return valid ? 0 : GIT_ECERTIFICATE;
  const auto* key = reinterpret_cast<const git_cert_hostkey*>(cert);
  const std::string name = host != nullptr ? host : "";
  // Without the raw key, only hashes are available, and the known_hosts lookup cannot run.
  if ((key->type & GIT_CERT_SSH_RAW) == 0) {
    cb->hostError = "the host " + name + " sent no key that can be checked";
    return GIT_ECERTIFICATE;
  }
  const std::string raw(key->hostkey, key->hostkey_len);
  const int port = SshPort(cb->request->remote);
  bool mismatch = false;
  for (const std::string& file : KnownHostsFiles(*cb->request)) {
    switch (CheckKnownHost(file, name, port, raw, KeyTypeOf(key->raw_type))) {
      case KnownHost::Match: return 0;
      case KnownHost::Mismatch: mismatch = true; break;
      default: break;
    }
  }
  // KnownHostsFiles always includes at least the system-wide file, so front() has an element; the
  // advice names the configured or user file when there is one.
  const std::string files = KnownHostsFiles(*cb->request).front();
  cb->hostError =
      mismatch ? "the host " + name + " presents a key other than the one in " + files +
                     ": the push is refused (if the central server's key really changed, "
                     "replace its line there after checking the new key)"
               : "the host " + name + " is not in " + files +
                     ": the push is refused. Check the server's key and add it, for example "
                     "with ssh-keyscan " +
                     (port != 22 ? "-p " + std::to_string(port) + " " : "") + name + " >> " + files;
  return GIT_ECERTIFICATE;
}

// A non-null status is the remote's rejection of that reference, so PushHistory treats the push as
// refused even when git_remote_push returns 0.
int PushUpdate(const char* ref, const char* status, void* payload) {
  auto* cb = static_cast<Callbacks*>(payload);
  if (status != nullptr) cb->refused = std::string(ref) + ": " + status;
  return 0;
}

// The three progress callbacks return GIT_EUSER once the deadline has passed, which makes libgit2
// abort the transfer.
int TransferProgress(const git_indexer_progress* stats, void* payload) {
  (void)stats;
  return static_cast<Callbacks*>(payload)->Late() ? GIT_EUSER : 0;
}
int PushProgress(unsigned int current, unsigned int total, size_t bytes, void* payload) {
  (void)current;
  (void)total;
  (void)bytes;
  return static_cast<Callbacks*>(payload)->Late() ? GIT_EUSER : 0;
}
int Sideband(const char* str, int len, void* payload) {
  (void)str;
  (void)len;
  return static_cast<Callbacks*>(payload)->Late() ? GIT_EUSER : 0;
}

// Fresh callbacks are built for each push and each fetch, and all of them reach the same cb
// through the payload.
git_remote_callbacks RemoteCallbacks(Callbacks& cb) {
  git_remote_callbacks callbacks;
  git_remote_init_callbacks(&callbacks, GIT_REMOTE_CALLBACKS_VERSION);
  callbacks.credentials = Credentials;
  callbacks.certificate_check = CertificateCheck;
  callbacks.push_update_reference = PushUpdate;
  callbacks.transfer_progress = TransferProgress;
  callbacks.push_transfer_progress = PushProgress;
  callbacks.sideband_progress = Sideband;
  callbacks.payload = &cb;
  return callbacks;
}

// The site's own commits (oldest first) put on top of `onto`, each with its
// author, committer and message; the new last commit in `head`. A file the
// commit changes that `onto` changed too is a conflict: nothing is written
// to the branch.
bool Replay(git_repository* repo, const git_oid& local, const git_oid& onto, git_oid& head,
            int& count, std::string& error) {
  git_oid base;
  // A missing common ancestor (GIT_ENOTFOUND) is allowed: then every commit reachable from local
  // is replayed.
  const int found = git_merge_base(&base, repo, &local, &onto);
  if (found != 0 && found != GIT_ENOTFOUND) {
    error = "the common history cannot be found: " + LastGitError();
    return false;
  }
  std::vector<git_oid> mine;
  git_revwalk* w = nullptr;
  if (git_revwalk_new(&w, repo) != 0) {
    error = LastGitError();
    return false;
  }
  Revwalk walk(w);
  // The topological, reversed order puts parents before children, so commits are recreated oldest
  // first.
  git_revwalk_sorting(w, GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE);
  git_revwalk_push(w, &local);
  if (found == 0) git_revwalk_hide(w, &base);
  git_oid oid;
  while (git_revwalk_next(&oid, w) == 0) mine.push_back(oid);

  // Each recreated commit gets the previous new commit as its parent, starting from onto.
  head = onto;
  count = 0;
  for (const git_oid& id : mine) {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo, &id) != 0) {
      error = LastGitError();
      return false;
    }
    CommitPtr commit(c);
    // Merge commits are refused because only the diff against a single parent is applied.
    if (git_commit_parentcount(c) > 1) {
      error = "run " + Short(id) + " joins two histories; the plant history is kept linear";
      return false;
    }
    git_tree* t = nullptr;
    git_tree* pt = nullptr;
    git_commit* parent = nullptr;
    git_commit* top = nullptr;
    git_tree* topTree = nullptr;
    // A root commit leaves pt null, so the diff below is against an empty tree and every file
    // counts as added.
    if (git_commit_tree(&t, c) != 0 ||
        (git_commit_parentcount(c) == 1 &&
         (git_commit_parent(&parent, c, 0) != 0 || git_commit_tree(&pt, parent) != 0)) ||
        git_commit_lookup(&top, repo, &head) != 0 || git_commit_tree(&topTree, top) != 0) {
      git_commit_free(parent);
      error = LastGitError();
      return false;
    }
    Tree tree(t), parentTree(pt), ontoTree(topTree);
    CommitPtr ownedParent(parent), ownedTop(top);
    git_diff* d = nullptr;
    git_index* i = nullptr;
    if (git_diff_tree_to_tree(&d, repo, pt, t, nullptr) != 0 || git_index_new(&i) != 0) {
      error = LastGitError();
      return false;
    }
    Diff diff(d);
    Index index(i);
    // The index starts as the tree of the current new head, and each path the local commit changed
    // is then set or removed in it.
    if (git_index_read_tree(i, topTree) != 0) {
      error = LastGitError();
      return false;
    }
    for (std::size_t n = 0; n < git_diff_num_deltas(d); ++n) {
      const git_diff_delta* delta = git_diff_get_delta(d, n);
      const bool removed = delta->status == GIT_DELTA_DELETED;
      const char* path = removed ? delta->old_file.path : delta->new_file.path;
      git_oid there;
      std::memset(&there, 0, sizeof there);
      git_tree_entry* e = nullptr;
      if (git_tree_entry_bypath(&e, topTree, path) == 0) {
        git_oid_cpy(&there, git_tree_entry_id(e));
        git_tree_entry_free(e);
      }
      // The file on top must still be what the local commit started from, or already what it made.
      // A missing file reads as the zero id, which matches an added file's old id or a deleted
      // file's new id.
      if (!git_oid_equal(&there, &delta->old_file.id) &&
          !git_oid_equal(&there, &delta->new_file.id)) {
        error = std::string(path) + " was changed by run " + Short(id) +
                " and on the central copy too (is another site writing this folder?)";
        return false;
      }
      int rc = 0;
      if (removed) {
        rc = git_index_remove_bypath(i, path);
      } else {
        // Only mode, id and path are set: the blob already exists in the repository, so the index
        // entry just points at it.
        git_index_entry entry{};
        entry.mode = delta->new_file.mode;
        entry.id = delta->new_file.id;
        entry.path = path;
        rc = git_index_add(i, &entry);
      }
      if (rc != 0) {
        error = LastGitError();
        return false;
      }
    }
    git_oid treeId;
    git_tree* newTree = nullptr;
    if (git_index_write_tree_to(&treeId, i, repo) != 0 ||
        git_tree_lookup(&newTree, repo, &treeId) != 0) {
      error = LastGitError();
      return false;
    }
    Tree ownedNew(newTree);
    const git_commit* parents[] = {top};
    git_oid made;
    // Author, committer, encoding and message are copied from the local commit. No reference is
    // updated, so a failure partway through leaves the branch where it was.
    if (git_commit_create(&made, repo, nullptr, git_commit_author(c), git_commit_committer(c),
                          git_commit_message_encoding(c), git_commit_message(c), newTree, 1,
                          parents) != 0) {
      error = LastGitError();
      return false;
    }
    head = made;
    ++count;
  }
  return true;
}

// The branch moves to `head` and the work tree follows.
bool MoveBranch(git_repository* repo, const git_oid& head, std::string& error) {
  git_reference* r = nullptr;
  // The reference is force-overwritten, and the message goes to the reflog.
  if (git_reference_create(&r, repo, kBranchRef, &head, 1, "plant-run: onto the central copy") !=
      0) {
    error = "the branch cannot be moved: " + LastGitError();
    return false;
  }
  Reference ref(r);
  git_checkout_options checkout;
  git_checkout_options_init(&checkout, GIT_CHECKOUT_OPTIONS_VERSION);
  // A forced checkout makes the work tree match the new head, overwriting changes to tracked
  // files.
  checkout.checkout_strategy = GIT_CHECKOUT_FORCE;
  if (git_checkout_head(repo, &checkout) != 0) {
    error = "the work tree cannot follow the branch: " + LastGitError();
    return false;
  }
  return true;
}

}  // namespace

// Checks one OpenSSH known_hosts file. Unreadable covers a missing file, a failure to set up or
// read, and any other libssh2 result.
KnownHost CheckKnownHost(const std::string& knownHostsFile, const std::string& host, int port,
                         const std::string& rawKey, int libssh2KeyType) {
  std::error_code ec;
  if (!fs::is_regular_file(knownHostsFile, ec)) return KnownHost::Unreadable;
  // The static's initializer runs libssh2_init once per process.
  static const int init = libssh2_init(0);
  (void)init;
  LIBSSH2_SESSION* session = libssh2_session_init();
  if (session == nullptr) return KnownHost::Unreadable;
  LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(session);
  KnownHost result = KnownHost::Unreadable;
  if (hosts != nullptr && libssh2_knownhost_readfile(hosts, knownHostsFile.c_str(),
                                                     LIBSSH2_KNOWNHOST_FILE_OPENSSH) >= 0) {
    libssh2_knownhost* found = nullptr;
    // Host names are compared as plain text and the key is passed raw; the type bits tell libssh2
    // which kind of key to compare.
    const int check = libssh2_knownhost_checkp(
        hosts, host.c_str(), port, rawKey.data(), rawKey.size(),
        LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | libssh2KeyType, &found);
    result = check == LIBSSH2_KNOWNHOST_CHECK_MATCH      ? KnownHost::Match
             : check == LIBSSH2_KNOWNHOST_CHECK_MISMATCH ? KnownHost::Mismatch
             : check == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND ? KnownHost::NotFound
                                                         : KnownHost::Unreadable;
  }
  if (hosts != nullptr) libssh2_knownhost_free(hosts);
  libssh2_session_free(session);
  return result;
}

PushOutcome PushHistory(const PushRequest& request) {
  git_libgit2_init();
  PushOutcome outcome;
  const std::string where = "The push of " + request.history + " to " + request.remote;
  // Each failure returns the outcome with the attempts and rebased counts reached so far, and an
  // error prefixed with the history and the remote.
  auto fail = [&](const std::string& why) {
    outcome.error = where + " failed: " + why;
    return outcome;
  };
  // A central copy in a folder is looked at first: its absence is told in
  // the system's words, not as an unknown protocol.
  if (!IsSsh(request.remote)) {
    const std::string folder =
        request.remote.rfind("file://", 0) == 0 ? request.remote.substr(7) : request.remote;
    const fs::path dir = platform::PathFromUtf8(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec) ||
        !(fs::exists(dir / "HEAD", ec) || fs::exists(dir / ".git", ec)))
      return fail("there is no git repository at " + folder +
                  " (make the central copy once: git init --bare -b main " + folder + ")");
  }
  git_repository* r = nullptr;
  // NO_SEARCH opens exactly the history folder, never a repository in a folder above it.
  if (git_repository_open_ext(
          &r, platform::Utf8FromPath(platform::PathFromUtf8(request.history)).c_str(),
          GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0)
    return fail("the history cannot be opened: " + LastGitError());
  Repository repo(r);

  // The remote `push` names the configured place; a changed place is
  // followed.
  git_remote* rm = nullptr;
  if (git_remote_lookup(&rm, r, kRemoteName) == 0) {
    const char* url = git_remote_url(rm);
    // A remote pointing elsewhere is set to the requested URL and looked up again, so rm carries
    // the new URL.
    if (url == nullptr || request.remote != url) {
      git_remote_free(rm);
      rm = nullptr;
      if (git_remote_set_url(r, kRemoteName, request.remote.c_str()) != 0 ||
          git_remote_lookup(&rm, r, kRemoteName) != 0)
        return fail("the remote cannot be set: " + LastGitError());
    }
  } else if (git_remote_create(&rm, r, kRemoteName, request.remote.c_str()) != 0) {
    return fail("the remote cannot be set: " + LastGitError());
  }
  Remote remote(rm);

  Callbacks cb;
  cb.request = &request;
  cb.deadline = std::chrono::steady_clock::now() + request.deadline;
  // Seeded for each push, so sites refused at the same moment do not retry in step.
  std::minstd_rand random(std::random_device{}());
  // Pushes local main to the remote's main; the arrays are writable because git_strarray holds
  // char pointers.
  char spec[] = "refs/heads/main:refs/heads/main";
  char* specs[] = {spec};
  const git_strarray refspecs = {specs, 1};
  std::string last;
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    outcome.attempts = attempt;
    // Clearing here keeps errors from an earlier attempt or its fetch from being reported again.
    cb.refused.clear();
    cb.hostError.clear();
    cb.keyError.clear();
    cb.credentialTries = 0;
    git_push_options push;
    git_push_options_init(&push, GIT_PUSH_OPTIONS_VERSION);
    push.callbacks = RemoteCallbacks(cb);
    const int rc = git_remote_push(rm, &refspecs, &push);
    // A host-key refusal ends everything at once, since a retry would meet the same key; a
    // credential complaint ends it only when the push also failed.
    if (!cb.hostError.empty()) return fail(cb.hostError);
    if (rc != 0 && !cb.keyError.empty()) return fail(cb.keyError);
    // The deadline covers all attempts together, counted from before the first push.
    if (cb.Late())
      return fail("it did not finish within " + std::to_string(request.deadline.count()) +
                  " s (the next run pushes again)");
    // Success needs both a zero return and no per-reference rejection; the head reported is local
    // main after any replays.
    if (rc == 0 && cb.refused.empty()) {
      git_oid head;
      if (git_reference_name_to_id(&head, r, kBranchRef) == 0) outcome.head = Hex(head);
      outcome.ok = true;
      return outcome;
    }
    // Kept as the reason given if every attempt fails.
    last = cb.refused.empty() ? LastGitError() : "refused (" + cb.refused + ")";

    // Another site may have pushed first: its runs are fetched and ours go
    // on top of them.
    git_fetch_options fetch;
    git_fetch_options_init(&fetch, GIT_FETCH_OPTIONS_VERSION);
    fetch.callbacks = RemoteCallbacks(cb);
    cb.credentialTries = 0;
    // With no refspecs, the remote's configured ones are used, after which refs/remotes/push/main
    // holds the central head.
    if (git_remote_fetch(rm, nullptr, &fetch, "plant-run: fetch") != 0) {
      if (!cb.hostError.empty()) return fail(cb.hostError);
      return fail(last + "; fetching the central copy failed too: " + LastGitError());
    }
    git_oid theirs, ours;
    if (git_reference_name_to_id(&theirs, r, kTrackingRef) != 0)
      return fail(last);  // the central copy has no branch: nothing to put ours on
    if (git_reference_name_to_id(&ours, r, kBranchRef) != 0)
      return fail("the history has no branch to push");
    // When ours equals theirs or descends from it, there is nothing to replay.
    if (git_oid_equal(&theirs, &ours) || git_graph_descendant_of(r, &ours, &theirs) == 1) {
      // Ours already holds theirs: the refusal was not about the branch
      // (another push at the same moment); try again shortly.
    } else {
      git_oid head;
      int count = 0;
      std::string error;
      // On a conflict the local branch stays as it was, because Replay only creates commits and
      // moves no reference.
      if (!Replay(r, ours, theirs, head, count, error))
        return fail(error + ". The local history is kept as it is; nothing was pushed.");
      if (!MoveBranch(r, head, error)) return fail(error);
      outcome.rebased += count;
    }
    // The pause is 50 to 449 ms times the attempt number, for example 100 to 898 ms after attempt
    // 2; there is no pause after the last attempt.
    if (attempt < kMaxAttempts)
      std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 400) * attempt);
  }
  return fail(last + " (tried " + std::to_string(kMaxAttempts) +
              " times; the next run pushes again)");
}

}  // namespace krn
