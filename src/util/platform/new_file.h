// Writing a file that must be new: made by this call, never an existing file,
// never through a link planted at its name (O_EXCL and O_NOFOLLOW on POSIX,
// CREATE_NEW without following a reparse point on Windows), and flushing a
// whole file system to disk before a step that makes its files visible.
#pragma once

#include <string>
#include <string_view>

namespace krn::platform {

// Creates `path` with `data`. False with `error` set ("<path>: why") when
// the name is taken (by a file, a folder or a link) or the write failed; a
// partly written file is removed.
bool WriteNewFile(const std::string& path, std::string_view data, std::string& error);

// Flushes the file system holding `path` (syncfs on Linux, fsync of the
// folder elsewhere on POSIX; nothing on Windows, whose writes the folder's
// rename already orders). False when the system refused.
bool SyncFileSystemOf(const std::string& path);

}  // namespace krn::platform
