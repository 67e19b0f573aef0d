// Reading files through the C runtime's descriptors, where POSIX and Windows
// differ: the open flags (never inherited by a child program; binary on
// Windows, so CR LF reaches the line reader untouched) and the type of the
// read call's count.
#pragma once

#include <cstddef>
#include <string>

namespace krn::platform {

// Opens an existing file for reading: its descriptor, or -1 with errno set.
// A folder fails here with EISDIR on Windows (which itself only says "access
// denied"); a POSIX system opens it, and fstat() tells. Never waits for a
// writer: on POSIX the descriptor starts non-blocking, so a FIFO opens at
// once; EndNonBlocking() makes it an ordinary descriptor once it is known to
// be a file.
int OpenForReading(const std::string& path);

// 0, or the errno of making `fd` blocking again (nothing to do on Windows).
int EndNonBlocking(int fd);

// A descriptor of its own on standard input (not inherited by a child
// program; binary on Windows), or -1 with errno set.
int DuplicateStandardInput();

// Reads up to `size` bytes: how many, 0 at the end, -1 with errno set.
std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size);

// Writes up to `size` bytes as they are (no CR added before LF on Windows,
// whatever the descriptor's mode): how many, or -1 with errno set.
std::ptrdiff_t WriteAsIs(int fd, const char* data, std::size_t size);

void CloseDescriptor(int fd);

}  // namespace krn::platform
