// Runs the real krnsim binary for an end-to-end test: on a free loopback
// port, with the given options, stopped (SIGTERM, then SIGKILL; on Windows
// at once) when the object goes. Start() waits until it listens and learns the port from its
// first line, "listening on HOST:PORT".
//
//   krn::test::KrnsimProcess sim({"--variant", "scanner", "--slot", "4"});
//   ASSERT_TRUE(sim.Start()) << sim.error();
//   std::string path = sim.Path(4);  // "ENET\127.0.0.1:PORT\Backplane\4"
//
// A plant listens from another loopback address: KrnsimProcess(options,
// "127.0.1.1") serves --chassis N from 127.0.1.1 on one free port; a port
// given as well starts it again where an earlier one listened.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/process_runner.h"

namespace krn::test {

class KrnsimProcess {
 public:
  explicit KrnsimProcess(std::vector<std::string> options = {}, std::string host = "127.0.0.1",
                         uint16_t port = 0)
      : options_(std::move(options)), host_(std::move(host)), listenPort_(port) {}
  KrnsimProcess(const KrnsimProcess&) = delete;
  KrnsimProcess& operator=(const KrnsimProcess&) = delete;

#ifndef _WIN32
  // Starts it under this limit of open files (soft and hard, as `ulimit -n`
  // sets them), through the shell, which then makes way for it.
  void LimitOpenFiles(int limit) {
    openFileLimit_ = limit;
  }
#endif

  // Starts krnsim and waits (at most 10 s) until it listens.
  bool Start() {
    Stop();
    std::vector<std::string> args = {"--listen", host_ + ":" + std::to_string(listenPort_)};
    args.insert(args.end(), options_.begin(), options_.end());
    std::string program = "krnsim";
    if (openFileLimit_ > 0) {
      args.insert(args.begin(),
                  {"-c", "ulimit -n " + std::to_string(openFileLimit_) + " && exec \"$0\" \"$@\"",
                   ProgramPath("krnsim")});
      program = "/bin/sh";
    }
    // Its diagnostics go to the test's log.
    for (int attempt = 1;; ++attempt) {
      if (!process_.Start(program, args, ChildProcess::Stderr::kInherited))
        return Failed(process_.error());
      const bool ok = ReadPort(process_.OutFd());
      process_.CloseOut();
      if (ok) return true;
      Stop();
#ifdef _WIN32
      // Wine may end a program before it ran (process_start_win32.h); one
      // that was still running when given up on was ended with 137 above.
      if (attempt < kStartAttempts && process_.Wait() == kDllInitFailed) {
        NoteDllInitRetry(attempt);
        continue;
      }
#else
      (void)attempt;
#endif
      return false;
    }
  }

  // SIGTERM, then SIGKILL when it has not ended within 5 s (on Windows at once).
  void Stop() {
    process_.Stop();
  }

  uint16_t Port() const {
    return port_;
  }
  std::string Address() const {
    return address_ + ":" + std::to_string(port_);
  }
  // The ENET path text of a slot of this chassis.
  std::string Path(int slot) const {
    return "ENET\\" + Address() + "\\Backplane\\" + std::to_string(slot);
  }
  const std::string& error() const {
    return error_;
  }

 private:
  bool Failed(const std::string& message) {
    error_ = message;
    return false;
  }

  bool ReadPort(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Failed("krnsim did not report its port within 10 s");
      bool ready[2] = {false, false};
      if (!WaitReadable({fd, -1}, ready, left)) continue;
      char buffer[256];
      const long n = ReadPipe(fd, buffer, sizeof buffer);
      if (n <= 0) return Failed("krnsim ended before listening (bad options?)");
      line.append(buffer, static_cast<std::size_t>(n));
    }
    // "listening on ADDRESS:PORT": a host name is reported as the address
    // it resolved to, an IPv6 address in brackets.
    const std::string prefix = "listening on ";
    const std::string at = line.substr(0, line.find('\n'));
    const std::size_t colon = at.rfind(':');
    if (at.rfind(prefix, 0) != 0 || colon == std::string::npos || colon < prefix.size())
      return Failed("unexpected first line: " + line);
    address_ = at.substr(prefix.size(), colon - prefix.size());
    port_ = static_cast<uint16_t>(std::stoul("0" + at.substr(colon + 1)));
    return port_ != 0 || Failed("no port in: " + line);
  }

  std::vector<std::string> options_;
  std::string host_;
  uint16_t listenPort_ = 0;
  ChildProcess process_;
  int openFileLimit_ = 0;
  std::string address_;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace krn::test
