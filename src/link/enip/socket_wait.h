// Waiting for a socket to become ready, bounded by a deadline: the one place
// that knows poll() and its Windows form.
#pragma once

#include <chrono>

namespace krn::enip {

#ifdef _WIN32
using NativeSocket = unsigned long long;
#else
using NativeSocket = int;
#endif

enum class SocketWait { Ready, Timeout };

// Waits until `socket` is readable (or writable, with `forWriting`) or the
// deadline passes. Interrupted waits resume; a socket error reads as Ready,
// so that the next call on the socket reports it.
SocketWait WaitForSocket(NativeSocket socket, bool forWriting,
                         std::chrono::steady_clock::time_point deadline);

}  // namespace krn::enip
