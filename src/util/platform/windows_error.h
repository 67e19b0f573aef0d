// Windows error codes (GetLastError) as the errno values the file-error
// texts are chosen by, so that a failed save says "Access to %1 was denied."
// or "%1 contains an invalid path." on Windows as it does elsewhere.
#pragma once

#ifdef _WIN32

namespace krn::platform {

// EINVAL for a code with no closer errno, which shows the generic text.
int ErrnoFromWindowsError(unsigned long code);

}  // namespace krn::platform

#endif
