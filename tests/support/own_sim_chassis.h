// A simulated chassis of the test's own behind the SIM driver (the
// demonstration monitor in slot 3 and scanner in slot 4), so that what one
// test downloads never meets another test.
#pragma once

#include <memory>

#include "link/channel_factory.h"
#include "sim/embedded_chassis.h"

namespace krn::test {

class OwnSimChassis {
 public:
  OwnSimChassis() { sim::InsertDemoModules(shared_.chassis); }
  OwnSimChassis(const OwnSimChassis&) = delete;
  OwnSimChassis& operator=(const OwnSimChassis&) = delete;

  // ENET over TCP, SIM to this chassis.
  ChannelFactory Channels() {
    ChannelFactory channels = TcpChannels();
    channels.sim = [this] { return std::make_unique<sim::InProcessChannel>(shared_); };
    return channels;
  }

  sim::SharedChassis& Shared() { return shared_; }

 private:
  sim::SharedChassis shared_;
};

}  // namespace krn::test
