// A device that exists only as a script, reached through the channel factory
// instead of a socket: each request message the client sends is recorded and
// answered at once as the test's script says (whole, byte by byte, then
// closing or never answering again). The session logic is then tested byte
// for byte without sockets, threads or sleeps.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "link/channel_factory.h"
#include "link/enip/channel.h"
#include "link/enip/frame_assembler.h"

namespace krn::test {

using Bytes = std::vector<uint8_t>;

// What the device does with one received message.
struct DeviceAction {
  std::vector<Bytes> writes;  // the reply bytes, in the pieces they travel in
  bool close = false;         // close the connection after writing
  bool stall = false;         // never answer again on this connection
};

class ScriptedDevice {
 public:
  using Script = std::function<DeviceAction(const Bytes& message, int index)>;

  explicit ScriptedDevice(Script script) : script_(std::move(script)) {}

  // ENET to this device at any address; the texts name the address given.
  ChannelFactory Channels() {
    ChannelFactory channels;
    channels.enet = [this](const enip::HostPort&) -> std::unique_ptr<enip::Channel> {
      return std::make_unique<Connection>(*this);
    };
    return channels;
  }

  const std::vector<Bytes>& received() const { return received_; }
  int connections() const { return connections_; }

 private:
  class Connection : public enip::Channel {
   public:
    explicit Connection(ScriptedDevice& device) : device_(device) {}

    enip::ChannelResult Connect(enip::Clock::time_point) override {
      ++device_.connections_;
      open_ = true;
      closedByDevice_ = stalled_ = false;
      requests_.Clear();
      replies_.Clear();
      return {};
    }
    bool IsOpen() const override { return open_; }
    bool PeerDropped() override { return !open_ || closedByDevice_; }
    enip::ChannelResult Send(std::span<const uint8_t> bytes, enip::Clock::time_point) override {
      if (!open_ || closedByDevice_) return {enip::ChannelStatus::Lost, "Broken pipe"};
      requests_.Feed(bytes);
      Bytes message;
      while (requests_.Next(message)) {
        device_.received_.push_back(message);
        if (stalled_) continue;
        const DeviceAction action =
            device_.script_(message, static_cast<int>(device_.received_.size()) - 1);
        // Each piece reaches the client's assembler on its own, as TCP may
        // deliver it.
        for (const Bytes& piece : action.writes) replies_.Feed(piece);
        closedByDevice_ = action.close;
        stalled_ = action.stall;
      }
      return {};
    }
    enip::ChannelResult Receive(std::vector<uint8_t>& message, enip::Clock::time_point) override {
      if (replies_.Next(message)) return {};
      if (closedByDevice_) return {enip::ChannelStatus::Lost, "End of file"};
      return {enip::ChannelStatus::Timeout, {}};
    }
    void Close() override { open_ = false; }

   private:
    ScriptedDevice& device_;
    enip::FrameAssembler requests_;
    enip::FrameAssembler replies_;
    bool open_ = false;
    bool closedByDevice_ = false;
    bool stalled_ = false;
  };

  Script script_;
  std::vector<Bytes> received_;
  int connections_ = 0;
};

}  // namespace krn::test
