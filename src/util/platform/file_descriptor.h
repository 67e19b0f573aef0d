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
// denied"); a POSIX system opens it, and fstat() tells.
int OpenForReading(const std::string& path);

// Reads up to `size` bytes: how many, 0 at the end, -1 with errno set.
std::ptrdiff_t ReadSome(int fd, char* data, std::size_t size);

void CloseDescriptor(int fd);

}  // namespace krn::platform
