#include <unistd.h>

#include "util/platform/console.h"

namespace krn::platform {

bool IsTerminal(int fd) {
  return ::isatty(fd) != 0;
}

}  // namespace krn::platform
