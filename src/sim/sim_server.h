// The simulated chassis on the network: EtherNet/IP over TCP (and
// ListIdentity over UDP on the same port), several clients at once over the
// one shared chassis. Everything of a chassis (its listening sockets, its
// connections, their timers) runs on one asio strand, so no wait holds a
// thread and many chassis share a small pool of threads. A client that
// stalls in the middle of a message past the stall time-out, or leaves a
// reply unread that long, is disconnected; a connection without traffic for
// the inactivity time-out is closed; and at the connection limit a new
// client takes the place of the connection idle longest once that one has
// been idle a while, so idle clients cannot lock everyone else out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/sim_chassis.h"

namespace asio {
class io_context;
}

namespace krn::sim {

struct ServerSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 44818;  // 0: any free port
  std::chrono::milliseconds stallTimeout{10000};
  // The encapsulation inactivity time-out, 120 s as devices default to; 0
  // keeps idle connections open.
  std::chrono::milliseconds idleTimeout{120000};
  std::size_t maxConnections = 64;
  // At the limit, a connection idle longer than this gives way to a new one.
  std::chrono::milliseconds replaceIdleAfter{10000};
  // Each answer to a SendRRData (every CIP request through the bridge) goes
  // out this much later, as a real bridge answers in a few milliseconds. The
  // wait is the connection's own: it never holds up another connection.
  std::chrono::milliseconds replyLatency{0};
  // The send buffer of each connection's socket; 0 leaves it to the system,
  // which may grow it to megabytes before a reader that never reads shows.
  int sendBufferBytes = 0;
  // Told what goes wrong that no client can be told (an accept that fails,
  // for want of descriptors, say); nothing is said when empty. Called on a
  // serving thread.
  std::function<void(const std::string&)> report;
};

class SimServer {
 public:
  // A server with an io_context of its own, served by Run.
  SimServer(SimChassis& chassis, ServerSettings settings);
  // A server on a shared io_context that its owner runs (on any number of
  // threads) and stops before it destroys the server.
  SimServer(SimChassis& chassis, ServerSettings settings, asio::io_context& shared);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Binds the TCP (and, when free, the UDP) port. False with a message.
  bool Start(std::string& error);
  std::string host() const;
  uint16_t port() const;

  // Serves the server's own io_context until Stop (nothing with a shared
  // one); Stop may be called from any thread and ends every connection.
  void Run();
  void Stop();
  asio::io_context& io();

  // Connections accepted so far, open now, and ended to make room for a new
  // one (any thread may ask).
  int connectionsAccepted() const;
  int connectionsOpen() const;
  int connectionsReplaced() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace krn::sim
