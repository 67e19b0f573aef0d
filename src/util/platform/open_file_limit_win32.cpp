#include "util/platform/open_file_limit.h"

namespace krn::platform {

// Winsock counts no sockets against a per-process limit, and the C runtime's
// own file limit does not apply to sockets.
std::optional<uint64_t> RaiseOpenFileLimit() {
  return std::nullopt;
}

}  // namespace krn::platform
