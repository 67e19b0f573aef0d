// CreateProcessW for the tests, with the retries Wine needs.
//
// Under Wine a child can die while Wine itself is still setting it up,
// before any of the program's own code ran. It happens now and then when
// many processes start at once on a loaded machine, in two forms:
// - it dies before reporting its start to the wine server: CreateProcess
//   fails with ERROR_INTERNAL_ERROR (1359);
// - it started, and Wine's loader ended it while the DLLs it imports were
//   being initialised (a DLL's set-up failed): it ends with
//   STATUS_DLL_INIT_FAILED (0xC0000142, Windows' "The application was
//   unable to start correctly") having written nothing. Our programs never
//   end with that code themselves; main and the static constructors run
//   only after the loader is done.
// Nothing of the program ran in either, so starting it again repeats
// nothing; any other error, and anything a started program did, is the
// test's to see.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace krn::test {

inline constexpr int kStartAttempts = 4;

// The exit code of a child that Wine's loader ended before its program ran.
inline constexpr int kDllInitFailed = static_cast<int>(0xC0000142u);

inline bool EndedBeforeItsProgramRan(int exitCode, const std::string& out, const std::string& err) {
  return exitCode == kDllInitFailed && out.empty() && err.empty();
}

// Says on the test's stderr that a start is tried again, and waits a little
// longer each time.
inline void NoteStartRetry(const char* what, int attempt) {
  std::fprintf(stderr, "[process start failed in Wine's set-up (%s), attempt %d of %d]\n", what,
               attempt, kStartAttempts);
  std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
}

// The same for a program that ended with kDllInitFailed before it ran.
inline void NoteDllInitRetry(int attempt) {
  NoteStartRetry("its DLLs' set-up failed, 0xC0000142", attempt);
}

inline BOOL CreateProcessForTest(std::wstring& commandLine, BOOL inheritHandles,
                                 STARTUPINFOW& startup, PROCESS_INFORMATION& info) {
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
    NoteStartRetry("Windows error 1359", attempt);
  }
}

}  // namespace krn::test
