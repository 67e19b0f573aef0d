// The Windows form of ChildProcess (see process_runner.h): CreateProcess
// with stdin from NUL (or a file) and stdout and stderr through pipes, whose read ends
// the test sees as C runtime descriptors. Windows has no SIGTERM to send,
// so Stop() ends the program at once, as SIGKILL would.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_pipes.h"
#include "support/process_start_win32.h"
#include "util/platform/utf8_paths.h"

namespace krn::test {

// What a child reads on stdin unless a test gives it something.
inline constexpr const char* kNullDevice = "NUL";

// The path of a program: one of the build's by its name ("lookwell-cli"),
// any other by its path (or, for a tool, its name on PATH).
inline std::string ProgramPath(const std::string& program) {
  if (program.find_first_of("/\\") != std::string::npos) {
    return std::filesystem::path(program).has_extension() ? program : program + ".exe";
  }
  const std::string built = std::string(KRN_BIN_DIR) + "/" + program + ".exe";
  std::error_code ec;
  return std::filesystem::exists(platform::PathFromUtf8(built), ec) ? built : program;
}

// One word of a command line, quoted so that the C runtime of the program
// splits it back into the same argument.
inline std::string QuotedArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote (and before the closing one).
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

inline std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Waits until the pipes `fds` (-1: none) can be read without blocking, with
// data or at their end, or `timeout` passed; ready[i] tells which. Windows
// cannot wait on anonymous pipes, so they are looked at every few ms.
inline bool WaitReadable(const int (&fds)[2], bool (&ready)[2], std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      ready[i] = false;
      if (fds[i] < 0) continue;
      const auto pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(fds[i]));
      DWORD available = 0;
      // A failed peek is the end of the pipe (or an error): a read tells.
      if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
        ready[i] = true;
        any = true;
      }
    }
    if (any) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads what a pipe holds: how many bytes, 0 at its end, -1 on an error.
inline long ReadPipe(int fd, char* data, std::size_t size) {
  return ::_read(fd, data, static_cast<unsigned>(size));
}

class ChildProcess : public ChildPipes {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }

  // Starts `program` of the build with `args`, its stdin read from
  // `stdinPath`; false with error() set when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             Stderr stderrTo = Stderr::kCaptured, const std::string& stdinPath = kNullDevice) {
    Stop();
    CloseOut();
    CloseErr();
    const std::string binary = ProgramPath(program);
    std::string commandLine = QuotedArgument(binary);
    for (const std::string& arg : args) commandLine += " " + QuotedArgument(arg);

    // Only the child's ends are inheritable, and the test closes its copies
    // right after the start: the test sees the end of the output when the
    // child ends.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0)) return Failed("CreatePipe failed");
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    if (stderrTo == Stderr::kCaptured) {
      if (!::CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        ::CloseHandle(outRead);
        ::CloseHandle(outWrite);
        return Failed("CreatePipe failed");
      }
      ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    } else {
      ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE),
                        ::GetCurrentProcess(), &errWrite, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }
    const HANDLE nul =
        ::CreateFileW(platform::WideFromUtf8(stdinPath).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    // The arguments are UTF-8, as the programs take them (Utf8Arguments).
    std::wstring wideCommandLine = platform::WideFromUtf8(commandLine);
    const BOOL started = CreateProcessForTest(wideCommandLine, TRUE, startup, info);
    const DWORD startError = ::GetLastError();
    ::CloseHandle(outWrite);
    if (errWrite != nullptr) ::CloseHandle(errWrite);
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    out_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(outRead), _O_RDONLY | _O_BINARY);
    if (errRead != nullptr)
      err_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(errRead), _O_RDONLY | _O_BINARY);
    if (!started) {
      CloseOut();
      CloseErr();
      return Failed("cannot start " + binary + ": Windows error " + std::to_string(startError));
    }
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    return true;
  }

  // Waits for the end: the exit status.
  int Wait() {
    if (process_ == nullptr) return status_;
    ::WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    status_ = ::GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
    ::CloseHandle(process_);
    process_ = nullptr;
    return status_;
  }

  // Ends it at once (exit status 137, as a program killed by SIGKILL shows
  // on POSIX); `grace` has no use without a signal to ask it first.
  void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    (void)grace;
    if (process_ == nullptr) return;
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 137);
    Wait();
  }

  bool Running() const { return process_ != nullptr; }

 private:
  HANDLE process_ = nullptr;
  int status_ = -1;
};

}  // namespace krn::test
