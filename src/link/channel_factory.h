// Where the Dtl layer and the chassis browser get their byte transports. The
// program's entry point binds it: ENET to TCP, SIM to the simulated chassis
// that the program (or a test) creates. The link never knows the simulator,
// so each test can hand it a chassis of its own.
#pragma once

#include <functional>
#include <memory>

#include "link/enip/channel.h"
#include "link/enip/host_port.h"

namespace krn {

struct ChannelFactory {
  // A transport to the device at an ENET address.
  std::function<std::unique_ptr<enip::Channel>(const enip::HostPort&)> enet;
  // A transport to the chassis behind SIM\local; empty when the program has none.
  std::function<std::unique_ptr<enip::Channel>()> sim;
};

// ENET over TCP, and no simulated chassis.
ChannelFactory TcpChannels();

}  // namespace krn
