// The push to a central history over ssh, end to end: Debian's sshd on a
// free loopback port with a host key, an authorized key and git of its own
// folder, libgit2's push through it. The push goes through only to a host
// that known_hosts lists with the key it presents; an unknown host, a
// changed key and a key the server does not take are refused with what to
// do, and the central branch stays where it was. Needs root (sshd's
// privilege separation) and openssh-server; skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "plant/history_push.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

// Leaks inside libgit2's ssh transport are suppressed by the call they come
// from (tests/lsan-third-party.supp); Debian's libraries keep no frame
// pointers, so only the slow unwinder finds that call.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif

namespace krn {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::RunProgram;

constexpr const char* kSshd = "/usr/sbin/sshd";

class SshServer {
 public:
  explicit SshServer(const test::TempDir& dir) : dir_(dir) {}

  // Starts sshd on a free port (another port when that one was taken in
  // between); false with `error` set otherwise.
  bool Start(const std::string& authorizedKeys, std::string& error) {
    if (!MakeHostKey(dir_.Path("host_key"))) {
      error = "ssh-keygen could not make the host key";
      return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = test::FreeLoopbackPort();  // sshd takes no port 0
      const std::string config = dir_.Write(
          "sshd_config", "ListenAddress 127.0.0.1:" + std::to_string(port_) + "\nHostKey " +
                             dir_.Path("host_key") + "\nAuthorizedKeysFile " + authorizedKeys +
                             "\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                             "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                             "PidFile none\nLogLevel VERBOSE\n");
      if (!process_.Start(kSshd, {"-D", "-e", "-f", config})) {
        error = process_.error();
        return false;
      }
      const std::string said = ReadUntil("Server listening on", std::chrono::seconds(10));
      if (said.find("Server listening on") != std::string::npos) return true;
      process_.Stop();
      error = "sshd did not start: " + said;
      if (said.find("Bind to port") == std::string::npos) return false;
    }
    return false;
  }

  std::uint16_t port() const { return port_; }
  std::string HostKeyLine() const {
    const std::string pub = test::FileText(dir_.Path("host_key.pub"));
    return pub.substr(0, pub.find(' ', pub.find(' ') + 1));
  }

 private:
  static bool MakeHostKey(const std::string& path) {
    if (fs::exists(path)) return true;
    return RunProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", path}).exitCode == 0;
  }

  // What sshd wrote to stderr until `text` came or `wait` passed.
  std::string ReadUntil(const std::string& text, std::chrono::seconds wait) {
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (said.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      bool ready[2] = {false, false};
      if (!test::WaitReadable({-1, process_.ErrFd()}, ready, left)) continue;
      char buffer[512];
      const long n = test::ReadPipe(process_.ErrFd(), buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    return said;
  }

  const test::TempDir& dir_;
  test::ChildProcess process_;
  std::uint16_t port_ = 0;
};

class SshPushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || ::access(kSshd, X_OK) != 0)
      GTEST_SKIP() << "needs root and " << kSshd << " (openssh-server)";
    // sshd's privilege separation folder, which its package's service makes.
    // sshd refuses it when others may write there, whatever the umask.
    if (fs::create_directories("/run/sshd"))
      fs::permissions("/run/sshd", fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    ASSERT_EQ(Keygen("client"), 0);
    ASSERT_EQ(Keygen("stranger"), 0);
    authorized = dir.Write("authorized_keys", test::FileText(dir.Path("client.pub")));
    std::string error;
    ASSERT_TRUE(server.Start(authorized, error)) << error;

    central = dir.Path("central.git");
    ASSERT_EQ(Git({"init", "-q", "--bare", "-b", "main", central}), 0);
    site = dir.Path("site");
    ASSERT_EQ(Git({"init", "-q", "-b", "main", site}), 0);
    fs::create_directories(dir.Path("site/north"));
    dir.Write("site/north/manifest-monitor.csv", "path,state\n");
    ASSERT_EQ(Git({"-C", site, "add", "-A"}), 0);
    ASSERT_EQ(Git({"-C", site, "-c", "user.name=Site", "-c", "user.email=site@plant", "commit",
                   "-q", "-m", "run"}),
              0);
  }

  int Keygen(const std::string& name) {
    return RunProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir.Path(name)})
        .exitCode;
  }
  static int Git(const std::vector<std::string>& args) { return RunProgram("git", args).exitCode; }
  std::string Head(const std::string& repo) const {
    const ProgramRun run = RunProgram("git", {"-C", repo, "rev-parse", "--verify", "-q", "main"});
    return run.exitCode == 0 ? run.out.substr(0, 40) : "";
  }

  PushOutcome Push(const std::string& key, const std::string& knownHosts) const {
    PushRequest request;
    request.history = site;
    request.remote = "ssh://root@127.0.0.1:" + std::to_string(server.port()) + central;
    request.key = dir.Path(key);
    request.knownHosts = knownHosts;
    request.deadline = std::chrono::seconds(30);
    return PushHistory(request);
  }
  std::string KnownHosts(const std::string& name, const std::string& keyLine) const {
    return dir.Write(name, "[127.0.0.1]:" + std::to_string(server.port()) + " " + keyLine + "\n");
  }

  test::TempDir dir;
  SshServer server{dir};
  std::string authorized, central, site;
};

TEST_F(SshPushTest, TheBranchReachesTheCentralCopyOnlyThroughAKnownHost) {
  const std::string port = std::to_string(server.port());
  // Not listed: refused before any key is offered, with the command to run.
  const PushOutcome unknown = Push("client", dir.Write("empty_known_hosts", ""));
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.error.find("is not in " + dir.Path("empty_known_hosts")), std::string::npos)
      << unknown.error;
  EXPECT_NE(unknown.error.find("ssh-keyscan -p " + port + " 127.0.0.1"), std::string::npos)
      << unknown.error;
  EXPECT_EQ(Head(central), "");

  // Listed with another key (the server's key changed, or another host).
  const std::string stranger = test::FileText(dir.Path("stranger.pub"));
  const PushOutcome changed =
      Push("client", KnownHosts("changed", stranger.substr(0, stranger.find(' ', 12))));
  EXPECT_FALSE(changed.ok);
  EXPECT_NE(changed.error.find("presents a key other than the one in"), std::string::npos)
      << changed.error;
  EXPECT_EQ(Head(central), "");

  // Known, but with a key the server does not take.
  const std::string known = KnownHosts("known_hosts", server.HostKeyLine());
  const PushOutcome refused = Push("stranger", known);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("the server did not accept the key " + dir.Path("stranger") +
                               " for the user root: add " + dir.Path("stranger") + ".pub"),
            std::string::npos)
      << refused.error;
  EXPECT_EQ(Head(central), "");

  // Known, with the authorized key: the site's branch is the central one.
  const PushOutcome pushed = Push("client", known);
  ASSERT_TRUE(pushed.ok) << pushed.error;
  EXPECT_EQ(pushed.head, Head(site));
  EXPECT_EQ(Head(central), Head(site));
  EXPECT_EQ(Git({"-C", central, "fsck", "--no-dangling"}), 0);
}

}  // namespace
}  // namespace krn
