// A desktop program of the build started as a user starts it on Windows,
// and its main window found through the process: what the title bar says,
// then a close as the title bar's close button asks for it.
//
//   ProgramWindow program;
//   ASSERT_TRUE(program.Start("lookwell", {path})) << program.error();
//   EXPECT_EQ(program.WaitForTitle(std::chrono::seconds(60)), L"line4.lkw - Lookwell");
//   EXPECT_EQ(program.Close(std::chrono::seconds(30)), 0);
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/process_runner.h"
#include "support/process_start_win32.h"
#include "util/platform/utf8_paths.h"

namespace krn::test {

class ProgramWindow {
 public:
  ProgramWindow() = default;
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;
  // A program still running when the test ends is ended.
  ~ProgramWindow() { End(); }

  bool Start(const std::string& program, const std::vector<std::string>& args) {
    program_ = program;
    args_ = args;
    attempt_ = 1;
    return StartOnce();
  }

  // The title of the program's first visible top-level window with a
  // title, waited for up to `timeout`; empty when none came, or the program
  // ended first. A program that Wine's loader ended before it ran
  // (process_start_win32.h) is started again.
  std::wstring WaitForTitle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      window_ = FindWindowOf(id_);
      if (window_ != nullptr) {
        wchar_t title[256] = {};
        ::GetWindowTextW(window_, title, 256);
        return title;
      }
      if (::WaitForSingleObject(process_, 100) == WAIT_TIMEOUT) continue;
      DWORD code = 0;
      if (attempt_ >= kStartAttempts || !::GetExitCodeProcess(process_, &code) ||
          static_cast<int>(code) != kDllInitFailed)
        break;
      NoteDllInitRetry(attempt_++);
      ::CloseHandle(process_);
      process_ = nullptr;
      if (!StartOnce()) break;
    }
    return {};
  }

  // Asks the window to close and waits for the program's end: its exit
  // code, or -1 when it did not end within `timeout` (it is then ended).
  int Close(std::chrono::milliseconds timeout) {
    if (process_ == nullptr) return -1;
    if (window_ != nullptr) ::PostMessageW(window_, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
      End();
      return -1;
    }
    DWORD code = 0;
    const bool known = ::GetExitCodeProcess(process_, &code);
    ::CloseHandle(process_);
    process_ = nullptr;
    return known ? static_cast<int>(code) : -1;
  }

  const std::string& error() const { return error_; }

 private:
  bool StartOnce() {
    std::string commandLine = QuotedArgument(ProgramPath(program_));
    for (const std::string& arg : args_) commandLine += " " + QuotedArgument(arg);
    std::wstring wide = platform::WideFromUtf8(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessForTest(wide, FALSE, startup, info)) {
      error_ =
          "cannot start " + commandLine + ": Windows error " + std::to_string(::GetLastError());
      return false;
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    return true;
  }

  struct Search {
    DWORD id;
    HWND found;
  };

  // A visible top-level window of the process, with a title and no owner
  // (not a dialog of another window).
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->id || !::IsWindowVisible(window) || ::GetWindowTextLengthW(window) == 0 ||
        ::GetWindow(window, GW_OWNER) != nullptr)
      return TRUE;
    search->found = window;
    return FALSE;
  }

  static HWND FindWindowOf(DWORD id) {
    Search search{id, nullptr};
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  void End() {
    if (process_ == nullptr) return;
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 137);
    ::WaitForSingleObject(process_, 5000);
    ::CloseHandle(process_);
    process_ = nullptr;
  }

  std::string program_;
  std::vector<std::string> args_;
  int attempt_ = 1;
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  HWND window_ = nullptr;
  std::string error_;
};

}  // namespace krn::test
