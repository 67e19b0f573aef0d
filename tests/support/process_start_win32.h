// CreateProcessW for the tests, with the one retry Wine needs.
//
// Under Wine a child that dies while Wine itself is still setting it up
// (before any of the program's own code ran) makes CreateProcess fail with
// ERROR_INTERNAL_ERROR (1359): the new process never reported its start to
// the wine server. It happens now and then when many processes start at
// once on a loaded machine. Nothing of the program ran, so starting it again
// repeats nothing; any other error, and anything after a start, is the
// test's to see.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace krn::test {

inline BOOL CreateProcessForTest(std::wstring& commandLine, BOOL inheritHandles,
                                 STARTUPINFOW& startup, PROCESS_INFORMATION& info) {
  constexpr int kStartAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, 0, nullptr,
                         nullptr, &startup, &info)) {
      return TRUE;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
      ::SetLastError(error);
      return FALSE;
    }
    std::fprintf(stderr,
                 "[process start failed in Wine's set-up (Windows error 1359), attempt %d of %d]\n",
                 attempt, kStartAttempts);
    std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
  }
}

}  // namespace krn::test
