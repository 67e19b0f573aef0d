#include <io.h>
#include <windows.h>

#include "util/platform/console.h"

namespace krn::platform {

bool IsTerminal(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace krn::platform
