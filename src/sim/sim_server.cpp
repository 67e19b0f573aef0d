#include "sim/sim_server.h"

#include <asio.hpp>
#include <atomic>
#include <deque>
#include <list>

#include "link/enip/encapsulation.h"
#include "link/enip/identity.h"
#include "sim/sim_connection.h"
#include "sim/tcp_listener.h"

namespace krn::sim {

using asio::ip::tcp;
using asio::ip::udp;

namespace {

using Clock = std::chrono::steady_clock;
using Strand = asio::strand<asio::io_context::executor_type>;

// An accept that fails for want of resources (descriptors, memory) is tried
// again this much later: the connection waits in the listen queue meanwhile.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// A reply to a SendRRData: the answer to a CIP request, which --latency delays.
bool IsRequestAnswer(const std::vector<uint8_t>& reply) {
  const auto header = enip::DecodeEncapHeader(reply);
  return header && header->command == enip::kCmdSendRRData;
}

// One client connection. Its socket and timers run on the strand of its
// server, as everything of one chassis does, so the chassis is never used
// by two threads at once; no wait ever holds a thread. One receive, the
// answers to what it completed (each sent whole, --latency late), then the
// next receive; every wait for the client has a deadline.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, SimChassis& chassis, const ServerSettings& settings,
             std::atomic<int>& open)
      : socket_(std::move(socket)),
        deadline_(socket_.get_executor()),
        latency_(socket_.get_executor()),
        connection_(chassis),
        settings_(settings),
        open_(open) {
    Touch();
    ++open_;
  }

  void Start() {
    asio::error_code ec;
    const tcp::endpoint local = socket_.local_endpoint(ec);
    if (!ec && local.address().is_v4()) {
      connection_.SetLocalAddress(local.address().to_v4().to_uint(), local.port());
    }
    socket_.set_option(tcp::no_delay(true), ec);
    if (settings_.sendBufferBytes > 0) {
      asio::error_code ignored;
      socket_.set_option(asio::socket_base::send_buffer_size(settings_.sendBufferBytes), ignored);
    }
    Receive();
  }

  // Closes the connection; what is under way ends with it.
  void End() {
    if (ended_) return;
    ended_ = true;
    --open_;
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    deadline_.cancel();
    latency_.cancel();
  }
  bool ended() const { return ended_; }
  // How long the connection has seen no traffic: no byte received and no
  // reply sent.
  Clock::duration IdleFor() const {
    return Clock::now() - Clock::time_point(Clock::duration(lastActivity_.load()));
  }

 private:
  void Touch() { lastActivity_ = Clock::now().time_since_epoch().count(); }

  void Receive() {
    // The stall deadline runs from the first byte of an incomplete message,
    // so a client cannot hold the connection by sending one byte at a time;
    // between messages the inactivity time-out applies.
    if (connection_.MidMessage()) {
      Arm(stallDeadline_);
    } else if (settings_.idleTimeout.count() > 0) {
      Arm(Clock::now() + settings_.idleTimeout);
    } else {
      Disarm();
    }
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](asio::error_code ec, std::size_t n) {
                              if (self->ended_) return;
                              if (ec || n == 0) return self->End();
                              self->Received(n);
                            });
  }

  void Received(std::size_t n) {
    Touch();
    const bool wasMidMessage = connection_.MidMessage();
    const uint64_t handledBefore = connection_.messagesHandled();
    std::vector<SimOutput> outputs;
    connection_.Feed(std::span<const uint8_t>(buffer_.data(), n), outputs);
    if (connection_.MidMessage() &&
        (!wasMidMessage || connection_.messagesHandled() != handledBefore)) {
      stallDeadline_ = Clock::now() + settings_.stallTimeout;
    }
    for (SimOutput& out : outputs) pending_.push_back(std::move(out));
    SendNext();
  }

  void SendNext() {
    if (pending_.empty()) return Receive();
    const SimOutput& out = pending_.front();
    if (out.kind == SimOutput::Kind::Close) return End();
    if (!delayed_ && settings_.replyLatency.count() > 0 && IsRequestAnswer(out.bytes)) {
      // The wait is the bridge's own, not the client's: no deadline runs.
      delayed_ = true;
      Disarm();
      latency_.expires_after(settings_.replyLatency);
      latency_.async_wait([self = shared_from_this()](asio::error_code ec) {
        if (!ec && !self->ended_) self->SendNext();
      });
      return;
    }
    delayed_ = false;
    // A client that leaves its replies unread cannot hold the connection:
    // each reply must be taken within the stall time-out.
    Arm(Clock::now() + settings_.stallTimeout);
    asio::async_write(socket_, asio::buffer(out.bytes),
                      [self = shared_from_this()](asio::error_code ec, std::size_t) {
                        if (self->ended_) return;
                        if (ec) return self->End();
                        self->Touch();
                        self->pending_.pop_front();
                        self->SendNext();
                      });
  }

  // Ends the connection at `at` unless another deadline replaces this one.
  void Arm(Clock::time_point at) {
    deadlineAt_ = at;
    deadline_.expires_at(at);
    deadline_.async_wait([self = shared_from_this()](asio::error_code ec) {
      // A deadline moved later after this wait had already run out is not due.
      if (ec || self->ended_ || Clock::now() < self->deadlineAt_) return;
      self->End();
    });
  }
  void Disarm() {
    deadlineAt_ = Clock::time_point::max();
    deadline_.cancel();
  }

  tcp::socket socket_;
  asio::steady_timer deadline_;
  asio::steady_timer latency_;
  SimConnection connection_;
  const ServerSettings& settings_;
  std::atomic<int>& open_;
  std::deque<SimOutput> pending_;
  Clock::time_point deadlineAt_ = Clock::time_point::max();
  Clock::time_point stallDeadline_{};
  std::atomic<Clock::rep> lastActivity_{0};
  std::array<uint8_t, 4096> buffer_{};
  bool delayed_ = false;
  bool ended_ = false;
};

}  // namespace

struct SimServer::Impl {
  Impl(SimChassis& c, ServerSettings s, asio::io_context* shared)
      : own(shared == nullptr ? std::make_unique<asio::io_context>() : nullptr),
        io(shared == nullptr ? *own : *shared),
        strand(asio::make_strand(io)),
        chassis(c),
        settings(std::move(s)),
        acceptor(strand),
        datagrams(strand),
        acceptRetry(strand) {}

  void Accept() {
    acceptor.async_accept([this](asio::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || stopping) return;
      if (ec == asio::error::connection_aborted) return Accept();  // the client gave up
      if (ec) return AcceptFailed(ec);
      acceptFailing = false;
      ++accepted;
      ReapEnded();
      if (connections.size() >= settings.maxConnections) EndLongestIdle();
      if (connections.size() >= settings.maxConnections) {
        asio::error_code ignored;
        socket.close(ignored);
      } else {
        connections.push_back(
            std::make_shared<Connection>(std::move(socket), chassis, settings, open));
        connections.back()->Start();
      }
      Accept();
    });
  }

  // Out of descriptors (or memory), accept() fails at once and would fail
  // again at once: the server says so, once, and tries again a little later.
  void AcceptFailed(const asio::error_code& ec) {
    if (!acceptFailing && settings.report) {
      settings.report("cannot accept a connection on " + settings.host + ":" +
                      std::to_string(boundPort) + ": " + ec.message() +
                      "; new connections wait until it can");
    }
    acceptFailing = true;
    acceptRetry.expires_after(kAcceptRetry);
    acceptRetry.async_wait([this](asio::error_code wait) {
      if (!wait && !stopping) Accept();
    });
  }

  // At the connection limit a new client takes the place of the connection
  // idle longest, when that one has been idle long enough.
  void EndLongestIdle() {
    auto longest = connections.end();
    for (auto it = connections.begin(); it != connections.end(); ++it)
      if (longest == connections.end() || (*it)->IdleFor() > (*longest)->IdleFor()) longest = it;
    if (longest == connections.end() || (*longest)->IdleFor() <= settings.replaceIdleAfter) return;
    (*longest)->End();
    connections.erase(longest);
    ++replaced;
  }

  void ReapEnded() {
    connections.remove_if([](const std::shared_ptr<Connection>& c) { return c->ended(); });
  }

  // Ends everything of this server (on its strand).
  void CloseAll() {
    stopping = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    datagrams.close(ignored);
    acceptRetry.cancel();
    for (const auto& c : connections) c->End();
    connections.clear();
  }

  // ListIdentity over UDP, as tools that browse a network send it.
  void ReceiveDatagram() {
    datagrams.async_receive_from(
        asio::buffer(datagram), peer, [this](asio::error_code ec, std::size_t n) {
          if (ec == asio::error::operation_aborted || stopping) return;
          if (!ec) {
            auto header = enip::DecodeEncapHeader(std::span<const uint8_t>(datagram.data(), n));
            if (header && header->command == enip::kCmdListIdentity && header->options == 0) {
              enip::EncapHeader reply;
              reply.command = enip::kCmdListIdentity;
              reply.context = header->context;
              auto bytes =
                  enip::EncodeEncap(reply, enip::EncodeListIdentityReply(chassis.bridgeIdentity()));
              asio::error_code ignored;
              datagrams.send_to(asio::buffer(bytes), peer, 0, ignored);
            }
          }
          ReceiveDatagram();
        });
  }

  // The server's own io_context, when it has no shared one; declared first
  // so that it goes last, after every object that uses it.
  std::unique_ptr<asio::io_context> own;
  asio::io_context& io;
  Strand strand;
  SimChassis& chassis;
  ServerSettings settings;
  tcp::acceptor acceptor;
  udp::socket datagrams;
  asio::steady_timer acceptRetry;
  udp::endpoint peer;
  std::array<uint8_t, 1024> datagram{};
  std::list<std::shared_ptr<Connection>> connections;
  uint16_t boundPort = 0;
  bool stopping = false;
  bool acceptFailing = false;
  std::atomic<int> accepted{0};
  std::atomic<int> replaced{0};
  std::atomic<int> open{0};
};

SimServer::SimServer(SimChassis& chassis, ServerSettings settings)
    : impl_(std::make_unique<Impl>(chassis, std::move(settings), nullptr)) {}

SimServer::SimServer(SimChassis& chassis, ServerSettings settings, asio::io_context& shared)
    : impl_(std::make_unique<Impl>(chassis, std::move(settings), &shared)) {}

SimServer::~SimServer() {
  Stop();
}

bool SimServer::Start(std::string& error) {
  asio::error_code ec;
  const auto address = asio::ip::make_address(impl_->settings.host, ec);
  if (ec) {
    error = "\"" + impl_->settings.host + "\" is not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, impl_->settings.port);
  auto& acceptor = impl_->acceptor;
  ec = OpenTcpListener(acceptor, endpoint);
  if (ec) {
    error = "cannot listen on " + impl_->settings.host + ":" +
            std::to_string(impl_->settings.port) + ": " + ec.message();
    return false;
  }
  const uint16_t bound = acceptor.local_endpoint().port();
  impl_->boundPort = bound;
  asio::error_code udpError;
  const udp::endpoint datagramEndpoint(address, bound);
  impl_->datagrams.open(datagramEndpoint.protocol(), udpError);
  if (!udpError) impl_->datagrams.bind(datagramEndpoint, udpError);
  if (!udpError) {
    impl_->ReceiveDatagram();
  } else {
    impl_->datagrams.close(udpError);
  }

  auto& identity = impl_->chassis.bridgeIdentity();
  identity.ipv4 = address.is_v4() ? address.to_v4().to_uint() : 0;
  identity.port = bound;
  impl_->Accept();
  return true;
}

std::string SimServer::host() const {
  return impl_->settings.host;
}

uint16_t SimServer::port() const {
  return impl_->boundPort;
}

void SimServer::Run() {
  if (impl_->own) impl_->own->run();
}

void SimServer::Stop() {
  // Everything of the server is closed on its strand; with its own
  // io_context, Run then returns as nothing is left to do.
  asio::post(impl_->strand, [impl = impl_.get()] { impl->CloseAll(); });
}

asio::io_context& SimServer::io() {
  return impl_->io;
}

int SimServer::connectionsAccepted() const {
  return impl_->accepted.load();
}

int SimServer::connectionsOpen() const {
  return impl_->open.load();
}

int SimServer::connectionsReplaced() const {
  return impl_->replaced.load();
}

}  // namespace krn::sim
