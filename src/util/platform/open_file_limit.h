// How many files and sockets the process may hold open at once. On POSIX the
// soft limit (ulimit -n) is raised first as far as the hard limit allows, so
// that a program serving or reaching many devices is held back only by what
// the system really grants; Windows sets no such limit on sockets.
#pragma once

#include <cstdint>
#include <optional>

namespace krn::platform {

// The limit after raising it; none where the system sets none.
std::optional<uint64_t> RaiseOpenFileLimit();

}  // namespace krn::platform
