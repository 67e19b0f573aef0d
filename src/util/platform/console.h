// Whether a standard stream is a person's terminal, so that a command asks
// a question only where someone can answer it and draws progress only where
// someone watches. On Windows only a console counts: the null device and
// pipes do not, although the C runtime's _isatty() calls NUL a terminal.
#pragma once

namespace krn::platform {

inline constexpr int kStdinFd = 0;
inline constexpr int kStdoutFd = 1;
inline constexpr int kStderrFd = 2;

bool IsTerminal(int fd);

}  // namespace krn::platform
