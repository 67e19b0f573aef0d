#include "link/enip/socket_wait.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace krn::enip {

SocketWait WaitForSocket(NativeSocket socket, bool forWriting,
                         std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return SocketWait::Timeout;
    pollfd p{};
    p.fd = socket;
    p.events = forWriting ? POLLOUT : POLLIN;
    // Long waits are cut into minutes, so a far deadline cannot overflow.
    const int ms = static_cast<int>(std::min<long long>(left, 60000));
#ifdef _WIN32
    // A failed WSAPoll is never an interrupted wait, and leaves errno alone.
    if (WSAPoll(&p, 1, ms) != 0) return SocketWait::Ready;
#else
    const int n = ::poll(&p, 1, ms);
    if (n > 0) return SocketWait::Ready;
    if (n < 0 && errno != EINTR) return SocketWait::Ready;
#endif
  }
}

}  // namespace krn::enip
