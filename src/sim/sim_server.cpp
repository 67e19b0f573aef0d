#include "sim/sim_server.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#endif

#include "link/enip/encapsulation.h"
#include "link/enip/identity.h"
#include "link/enip/socket_wait.h"
#include "sim/sim_connection.h"
#include "sim/tcp_listener.h"

namespace krn::sim {

using asio::ip::tcp;
using asio::ip::udp;

namespace {

// A reply to a SendRRData: the answer to a CIP request, which --latency delays.
bool IsRequestAnswer(const std::vector<uint8_t>& reply) {
  const auto header = enip::DecodeEncapHeader(reply);
  return header && header->command == enip::kCmdSendRRData;
}

using Clock = std::chrono::steady_clock;

// One client connection, served by its own thread over a non-blocking socket:
// one receive per request and one send per reply, each wait a poll bounded
// by a time-out. The chassis is shared, so every message is handled under the
// chassis lock.
class Client {
 public:
  Client(tcp::socket socket, SimChassis& chassis, std::mutex& chassisMutex,
         const ServerSettings& settings)
      : socket_(std::move(socket)),
        connection_(chassis),
        chassisMutex_(chassisMutex),
        stallTimeout_(settings.stallTimeout),
        idleTimeout_(settings.idleTimeout),
        replyLatency_(settings.replyLatency),
        sendBufferBytes_(settings.sendBufferBytes) {
    Touch();
  }

  void Serve() {
    asio::error_code ec;
    const tcp::endpoint local = socket_.local_endpoint(ec);
    if (!ec && local.address().is_v4()) {
      connection_.SetLocalAddress(local.address().to_v4().to_uint(), local.port());
    }
    socket_.set_option(tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
    if (sendBufferBytes_ > 0) {
      asio::error_code ignored;
      socket_.set_option(asio::socket_base::send_buffer_size(sendBufferBytes_), ignored);
    }
    while (!ec && ReceiveAndAnswer()) {
    }
    Close();
    done_ = true;
  }

  // From another thread: ends a Serve waiting to receive or to send. The
  // shutdown wakes a wait at once where the system does so (POSIX); the
  // flag ends it within a slice of the wait everywhere (Winsock promises
  // nothing for a socket shut down under a WSAPoll).
  void Shutdown() {
    stopping_ = true;
    std::lock_guard<std::mutex> lock(closeMutex_);
    if (!closed_) ::shutdown(socket_.native_handle(), kShutdownBoth);
  }
  bool done() const { return done_; }
  // How long the connection has seen no traffic: no byte received and no
  // reply sent.
  Clock::duration IdleFor() const { return Clock::now() - LastActivity(); }

 private:
#ifdef _WIN32
  static constexpr int kShutdownBoth = SD_BOTH;
#else
  static constexpr int kShutdownBoth = SHUT_RDWR;
#endif
  static constexpr Clock::duration kWaitSlice = std::chrono::milliseconds(200);

  void Touch() {
    lastActivity_ = Clock::now().time_since_epoch().count();
  }
  Clock::time_point LastActivity() const {
    return Clock::time_point(Clock::duration(lastActivity_.load()));
  }

  // Waits until the socket is readable (or writable); false when the
  // deadline passed first or the server stops. Without a deadline the wait
  // lasts until one of those.
  bool WaitFor(bool forWriting, std::optional<Clock::time_point> deadline) {
    const Clock::time_point end = deadline.value_or(Clock::time_point::max());
    for (;;) {
      if (stopping_) return false;
      const Clock::time_point now = Clock::now();
      if (now >= end) return false;
      const Clock::time_point slice = end - now > kWaitSlice ? now + kWaitSlice : end;
      if (enip::WaitForSocket(static_cast<enip::NativeSocket>(socket_.native_handle()), forWriting,
                              slice) == enip::SocketWait::Ready) {
        return true;
      }
    }
  }

  bool ReceiveAndAnswer() {
    // The stall deadline runs from the first byte of an incomplete message,
    // so a client cannot hold the connection by sending one byte at a time;
    // between messages the inactivity time-out applies.
    std::optional<Clock::time_point> deadline;
    if (connection_.MidMessage()) {
      deadline = stallDeadline_;
    } else if (idleTimeout_.count() > 0) {
      deadline = LastActivity() + idleTimeout_;
    }
    if (!WaitFor(false, deadline)) return false;
    asio::error_code ec;
    const std::size_t n = socket_.receive(asio::buffer(buffer_), 0, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return true;
    if (ec || n == 0) return false;
    Touch();

    const bool wasMidMessage = connection_.MidMessage();
    const uint64_t handledBefore = connection_.messagesHandled();
    std::vector<SimOutput> outputs;
    {
      std::lock_guard<std::mutex> lock(chassisMutex_);
      connection_.Feed(std::span<const uint8_t>(buffer_.data(), n), outputs);
    }
    if (connection_.MidMessage() &&
        (!wasMidMessage || connection_.messagesHandled() != handledBefore)) {
      stallDeadline_ = Clock::now() + stallTimeout_;
    }
    for (const SimOutput& out : outputs) {
      if (out.kind == SimOutput::Kind::Close) return false;
      if (replyLatency_.count() > 0 && IsRequestAnswer(out.bytes))
        std::this_thread::sleep_for(replyLatency_);
      if (!SendAll(out.bytes)) return false;
    }
    return true;
  }

  // A client that leaves its replies unread cannot hold the thread: each
  // reply must be taken within the stall time-out.
  bool SendAll(const std::vector<uint8_t>& bytes) {
    const Clock::time_point deadline = Clock::now() + stallTimeout_;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      asio::error_code ec;
      sent += socket_.send(asio::buffer(bytes.data() + sent, bytes.size() - sent), 0, ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) {
        if (!WaitFor(true, deadline)) return false;
      } else if (ec) {
        return false;
      }
    }
    Touch();
    return true;
  }

  void Close() {
    std::lock_guard<std::mutex> lock(closeMutex_);
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  SimConnection connection_;
  std::mutex& chassisMutex_;
  std::chrono::milliseconds stallTimeout_;
  std::chrono::milliseconds idleTimeout_;
  std::chrono::milliseconds replyLatency_;
  int sendBufferBytes_;
  Clock::time_point stallDeadline_{};
  std::atomic<Clock::rep> lastActivity_{0};
  std::array<uint8_t, 4096> buffer_{};
  std::mutex closeMutex_;
  bool closed_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> stopping_{false};
};

struct ClientThread {
  std::unique_ptr<Client> client;
  std::thread thread;
};

}  // namespace

struct SimServer::Impl {
  Impl(SimChassis& c, ServerSettings s)
      : chassis(c), settings(std::move(s)), acceptor(io), datagrams(io) {}

  void Accept() {
    acceptor.async_accept([this](asio::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        ++accepted;
        std::lock_guard<std::mutex> lock(clientsMutex);
        ReapFinished();
        if (!stopping && clients.size() >= settings.maxConnections) EndLongestIdle();
        if (stopping || clients.size() >= settings.maxConnections) {
          asio::error_code ignored;
          socket.close(ignored);
        } else {
          auto client =
              std::make_unique<Client>(std::move(socket), chassis, chassisMutex, settings);
          Client* raw = client.get();
          clients.push_back({std::move(client), std::thread([raw] { raw->Serve(); })});
        }
      }
      Accept();
    });
  }

  // At the connection limit a new client takes the place of the connection
  // idle longest, when that one has been idle long enough (lock held).
  void EndLongestIdle() {
    auto longest = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it)
      if (longest == clients.end() || it->client->IdleFor() > longest->client->IdleFor())
        longest = it;
    if (longest == clients.end() || longest->client->IdleFor() <= settings.replaceIdleAfter) return;
    longest->client->Shutdown();
    longest->thread.join();
    clients.erase(longest);
    ++replaced;
  }

  // Joins the threads of connections that have ended (lock held).
  void ReapFinished() {
    for (auto it = clients.begin(); it != clients.end();) {
      if (it->client->done()) {
        it->thread.join();
        it = clients.erase(it);
      } else {
        ++it;
      }
    }
  }

  void StopClients() {
    std::lock_guard<std::mutex> lock(clientsMutex);
    stopping = true;
    for (ClientThread& c : clients) c.client->Shutdown();
    for (ClientThread& c : clients) c.thread.join();
    clients.clear();
  }

  // ListIdentity over UDP, as tools that browse a network send it.
  void ReceiveDatagram() {
    datagrams.async_receive_from(
        asio::buffer(datagram), peer, [this](asio::error_code ec, std::size_t n) {
          if (ec == asio::error::operation_aborted) return;
          if (!ec) {
            auto header = enip::DecodeEncapHeader(std::span<const uint8_t>(datagram.data(), n));
            if (header && header->command == enip::kCmdListIdentity && header->options == 0) {
              enip::EncapHeader reply;
              reply.command = enip::kCmdListIdentity;
              reply.context = header->context;
              std::vector<uint8_t> identity;
              {
                std::lock_guard<std::mutex> lock(chassisMutex);
                identity = enip::EncodeListIdentityReply(chassis.bridgeIdentity());
              }
              auto bytes = enip::EncodeEncap(reply, identity);
              asio::error_code ignored;
              datagrams.send_to(asio::buffer(bytes), peer, 0, ignored);
            }
          }
          ReceiveDatagram();
        });
  }

  SimChassis& chassis;
  ServerSettings settings;
  asio::io_context io;
  tcp::acceptor acceptor;
  udp::socket datagrams;
  udp::endpoint peer;
  std::array<uint8_t, 1024> datagram{};
  std::mutex chassisMutex;
  std::mutex clientsMutex;
  std::list<ClientThread> clients;
  bool stopping = false;
  std::atomic<int> accepted{0};
  std::atomic<int> replaced{0};
};

SimServer::SimServer(SimChassis& chassis, ServerSettings settings)
    : impl_(std::make_unique<Impl>(chassis, std::move(settings))) {}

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
  asio::error_code ec;
  auto endpoint = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void SimServer::Run() {
  impl_->io.run();
}

void SimServer::Stop() {
  impl_->io.stop();
  impl_->StopClients();
}

asio::io_context& SimServer::io() {
  return impl_->io;
}

int SimServer::connectionsAccepted() const {
  return impl_->accepted.load();
}

int SimServer::connectionsOpen() const {
  std::lock_guard<std::mutex> lock(impl_->clientsMutex);
  int open = 0;
  for (const ClientThread& c : impl_->clients) open += c.client->done() ? 0 : 1;
  return open;
}

int SimServer::connectionsReplaced() const {
  return impl_->replaced.load();
}

}  // namespace krn::sim
