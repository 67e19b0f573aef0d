#include "link/channel_factory.h"

#include "link/enip/tcp_channel.h"

namespace krn {

ChannelFactory TcpChannels() {
  ChannelFactory factory;
  factory.enet = [](const enip::HostPort& at) {
    return std::make_unique<enip::TcpChannel>(at.host, at.port);
  };
  return factory;
}

}  // namespace krn
