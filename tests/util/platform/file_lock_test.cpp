// The lock file: one holder at a time, released on Release, and nothing but
// a regular file taken.
#include "util/platform/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/temp_dir.h"

namespace krn::platform {
namespace {

using std::chrono::milliseconds;

// Two FileLock objects in one process contend for one path: the second is refused while the first
// holds it, and succeeds once Release has run.
TEST(FileLock, OneHolderAtATime) {
  test::TempDir dir;
  const std::string path = dir.Path("history.lock");
  FileLock first, second;
  ASSERT_EQ(first.Acquire(path, milliseconds(0)), FileLock::Result::Locked) << first.error();
  EXPECT_TRUE(first.held());
  // The second Acquire still ends in Busy after its 120 ms, because the first holder never lets go
  // during that time.
  EXPECT_EQ(second.Acquire(path, milliseconds(120)), FileLock::Result::Busy);
  EXPECT_FALSE(second.held());
  first.Release();
  EXPECT_EQ(second.Acquire(path, milliseconds(0)), FileLock::Result::Locked) << second.error();
}

// Acquiring an existing file keeps its content, and acquiring a path that does not exist makes a
// regular file there.
TEST(FileLock, TheFileIsCreatedAndNeverTruncated) {
  test::TempDir dir;
  const std::string path = dir.Write("kept.lock", "pid 12\n");
  {
    FileLock lock;
    ASSERT_EQ(lock.Acquire(path, milliseconds(0)), FileLock::Result::Locked);
  }
  // Seven bytes are the length of "pid 12\n", still there after `lock` went out of scope, so
  // neither taking nor dropping the lock truncated the file.
  EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(path)), 7u);
  FileLock fresh;
  EXPECT_EQ(fresh.Acquire(dir.Path("new.lock"), milliseconds(0)), FileLock::Result::Locked);
  EXPECT_TRUE(std::filesystem::is_regular_file(PathFromUtf8(dir.Path("new.lock"))));
}

// A folder at the lock path gives Failed, not Busy, and leaves nothing held.
TEST(FileLock, AFolderIsNoLockFile) {
  test::TempDir dir;
  std::filesystem::create_directory(PathFromUtf8(dir.Path("folder")));
  FileLock lock;
  EXPECT_EQ(lock.Acquire(dir.Path("folder"), milliseconds(0)), FileLock::Result::Failed);
  // The error text contains the path, so a refusal tells the user which lock file was at fault.
  EXPECT_NE(lock.error().find(dir.Path("folder")), std::string::npos) << lock.error();
  EXPECT_FALSE(lock.held());
}

#ifndef _WIN32
// The link points at a real regular file, yet Acquire on the link fails instead of locking the
// target.
TEST(FileLock, ALinkIsNotFollowed) {
  test::TempDir dir;
  const std::string target = dir.Write("target", "");
  std::filesystem::create_symlink(target, dir.Path("link.lock"));
  FileLock lock;
  EXPECT_EQ(lock.Acquire(dir.Path("link.lock"), milliseconds(0)), FileLock::Result::Failed);
}
#endif

}  // namespace
}  // namespace krn::platform
