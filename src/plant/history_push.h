// A site's history goes to the central copy: libgit2's push of the branch to
// the remote named `push` (a folder, file:// or ssh://; for ssh the key
// file given and a host that must be in known_hosts). A push refused
// because another site pushed first fetches the central branch, puts the
// site's own commits on top of it (each site writes only its own folder, so
// they apply cleanly; a file changed on both sides stops the push with the
// local history untouched) and pushes again, a bounded number of times.
//
// Called with the history's lock held, after the run's commit.
#pragma once

#include <chrono>
#include <string>

namespace krn {

struct PushRequest {
  std::string history;                 // the site's clone
  std::string remote;                  // URL or folder
  std::string key;                     // SSH private key file; empty: the SSH agent
  std::string knownHosts;              // empty: ~/.ssh/known_hosts and /etc/ssh/ssh_known_hosts
  std::chrono::seconds deadline{120};  // for the whole push, retries included
};

struct PushOutcome {
  bool ok = false;
  std::string error;  // what failed and what to do
  int attempts = 0;
  int rebased = 0;   // commits put on top of the central branch
  std::string head;  // the branch's commit after the push (40 hex digits)
};

PushOutcome PushHistory(const PushRequest& request);

// Whether `host` (and `port`, 22 by default) presents `key` (raw, of the
// ssh key type `type`: "ssh-ed25519", "ssh-rsa", ...) as known_hosts says:
// Match, Mismatch (a different key for the host) or NotFound.
enum class KnownHost { Match, Mismatch, NotFound, Unreadable };
KnownHost CheckKnownHost(const std::string& knownHostsFile, const std::string& host, int port,
                         const std::string& rawKey, int libssh2KeyType);

}  // namespace krn
