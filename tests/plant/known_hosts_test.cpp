// The push trusts an ssh server only as known_hosts says: a host listed with
// the key it presents (plain or hashed, on port 22 or another), and neither
// an unknown host nor a changed key. Keys made by ssh-keygen.
#include <gtest/gtest.h>
#include <libssh2.h>

#include "plant/history_push.h"
#include "support/file_text.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

std::string Base64Decode(const std::string& text) {
  static const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto at = letters.find(c);
    if (at == std::string::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(at);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// "ssh-ed25519 AAAA... comment" of a new key pair; its raw key in `raw`.
std::string NewKey(const test::TempDir& dir, const std::string& name, std::string& raw) {
  const std::string path = dir.Path(name);
  const test::ProgramRun run =
      test::RunProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string pub = test::FileText(path + ".pub");
  pub = pub.substr(0, pub.find(' ', pub.find(' ') + 1));
  raw = Base64Decode(pub.substr(pub.find(' ') + 1));
  return pub;
}

TEST(KnownHostsTest, OnlyAListedHostWithItsOwnKeyIsTrusted) {
  test::TempDir dir;
  std::string key, other;
  const std::string line = NewKey(dir, "host", key);
  NewKey(dir, "other", other);
  const std::string plain =
      dir.Write("known_hosts", "central " + line + "\n[backup.example]:2222 " + line + "\n");
  const int type = LIBSSH2_KNOWNHOST_KEY_ED25519;
  EXPECT_EQ(CheckKnownHost(plain, "central", 22, key, type), KnownHost::Match);
  EXPECT_EQ(CheckKnownHost(plain, "backup.example", 2222, key, type), KnownHost::Match);
  EXPECT_EQ(CheckKnownHost(plain, "elsewhere", 22, key, type), KnownHost::NotFound);
  EXPECT_EQ(CheckKnownHost(plain, "central", 22, other, type), KnownHost::Mismatch);
  EXPECT_EQ(CheckKnownHost(dir.Path("none"), "central", 22, key, type), KnownHost::Unreadable);

  // Hashed as ssh-keygen -H writes them (Debian's ssh hashes by default).
  const std::string hashed = dir.Write("hashed", "central " + line + "\n");
  ASSERT_EQ(test::RunProgram("ssh-keygen", {"-H", "-f", hashed}).exitCode, 0);
  ASSERT_EQ(test::FileText(hashed).rfind("|1|", 0), 0u) << test::FileText(hashed);
  EXPECT_EQ(CheckKnownHost(hashed, "central", 22, key, type), KnownHost::Match);
  EXPECT_EQ(CheckKnownHost(hashed, "elsewhere", 22, key, type), KnownHost::NotFound);
}

}  // namespace
}  // namespace krn
