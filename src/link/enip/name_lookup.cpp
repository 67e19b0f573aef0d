#include "link/enip/name_lookup.h"

#include <asio/io_context.hpp>
#include <asio/ip/address.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace krn::enip {

namespace {

// What the lookup thread and the caller share; the last of them to let go
// frees it, so a lookup that ends after its caller left harms no one.
struct Pending {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  asio::error_code error;
  Endpoints endpoints;
};

}  // namespace

asio::error_code ResolveWithSystem(const std::string& host, uint16_t port, Endpoints& endpoints) {
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  asio::error_code error;
  const auto found =
      resolver.resolve(host, std::to_string(port), asio::ip::tcp::resolver::numeric_service, error);
  if (!error)
    for (const auto& entry : found) endpoints.push_back(entry.endpoint());
  return error;
}

NameLookup LookUpHost(const std::string& host, uint16_t port, Clock::time_point deadline,
                      const Resolve& resolve) {
  NameLookup result;
  asio::error_code notNumeric;
  const asio::ip::address address = asio::ip::make_address(host, notNumeric);
  if (!notNumeric) {
    result.endpoints.emplace_back(address, port);
    return result;
  }

  auto pending = std::make_shared<Pending>();
  try {
    std::thread([pending, host, port, resolve] {
      Endpoints endpoints;
      const asio::error_code error = resolve(host, port, endpoints);
      const std::lock_guard<std::mutex> lock(pending->mutex);
      pending->error = error;
      pending->endpoints = std::move(endpoints);
      pending->done = true;
      pending->finished.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    result.error = asio::error_code(e.code().value(), asio::system_category());
    return result;
  }
  std::unique_lock<std::mutex> lock(pending->mutex);
  if (!pending->finished.wait_until(lock, deadline, [&] { return pending->done; })) {
    result.timedOut = true;
    return result;
  }
  result.error = pending->error;
  result.endpoints = std::move(pending->endpoints);
  return result;
}

}  // namespace krn::enip
