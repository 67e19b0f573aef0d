// Opening a listening TCP socket the same way for every simulated chassis.
#pragma once

#include <asio.hpp>

namespace krn::sim {

// Opens, binds and listens `acceptor` on `endpoint`. On POSIX the address
// may be reused at once after a previous run; on Windows the same option
// would let a second server take a port in use, so it is not set there.
asio::error_code OpenTcpListener(asio::ip::tcp::acceptor& acceptor,
                                 const asio::ip::tcp::endpoint& endpoint);

}  // namespace krn::sim
