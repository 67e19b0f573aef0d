// Reading through descriptors: bytes as they are, an absent file an error,
// and (on POSIX) a FIFO with no writer opened without waiting.
#include "util/platform/file_descriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace krn::platform {
namespace {

TEST(FileDescriptor, ReadsTheBytesAsTheyAre) {
  test::TempDir dir;
  const std::string path = dir.Write("crlf.txt", "a\r\nb\n");
  const int fd = OpenForReading(path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(EndNonBlocking(fd), 0);
  char buffer[16];
  EXPECT_EQ(ReadSome(fd, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "a\r\nb\n");
  EXPECT_EQ(ReadSome(fd, buffer, sizeof buffer), 0);
  CloseDescriptor(fd);
}

TEST(FileDescriptor, AnAbsentFileIsAnError) {
  test::TempDir dir;
  errno = 0;
  EXPECT_EQ(OpenForReading(dir.Path("none")), -1);
  EXPECT_EQ(errno, ENOENT);
}

#ifndef _WIN32
TEST(FileDescriptor, AFifoWithoutAWriterOpensAtOnce) {
  test::TempDir dir;
  const std::string path = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int fd = OpenForReading(path);
  ASSERT_GE(fd, 0);
  CloseDescriptor(fd);
}
#endif

}  // namespace
}  // namespace krn::platform
