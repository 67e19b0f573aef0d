// Saving that never damages what was there: the content goes to a temporary
// file beside the target, is flushed to the disk, and only then renamed over
// the target. On any failure the temporary file is removed, the previous file
// is untouched and no new file is left behind.
#pragma once

#include <string>
#include <string_view>

#include "config/file_status.h"

namespace krn {

// Replaces (or creates) `path` with `content`. A target that is a symbolic
// link is followed, so the link stays and the file it names is replaced; an
// existing file keeps its permission bits. A target that is no file at all (a
// device, a FIFO, /dev/stdout) is written into directly and stays what it is.
// On Windows (atomic_file_win32.cpp) a read-only file is refused, an existing
// file keeps its attributes and a link is replaced rather than followed.
FileStatus WriteFileAtomically(const std::string& path, std::string_view content);

// Whether a save inside a folder the program was given (a plant's backups)
// may go to `path`: Ok when nothing is there or a regular file; kFileIsLink
// for a link (on Windows any reparse point) and kFileNotRegular for anything
// else (a FIFO, a device, a folder). Found without opening the file, so a
// FIFO cannot block.
FileStatus CheckRegularFileTarget(const std::string& path);

// The save of such a folder: only a regular file is replaced or created.
// A link is refused, never followed, and stays as it is with what it names;
// a file that is not regular is refused without being opened. The new file
// is written beside and renamed into place, so a link planted at the name
// in the meantime is replaced, not followed. Otherwise as
// WriteFileAtomically.
FileStatus WriteRegularFileAtomically(const std::string& path, std::string_view content);

}  // namespace krn
