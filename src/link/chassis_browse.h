// What the path browser learns of a network: which device answers at an
// address (ListIdentity) and which modules sit in its backplane slots
// (Get_Attributes_All of each slot's Identity object, routed through the
// device). Every request has a short time-out, so a device that is switched
// off costs the user about a second, not the module link's five.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/channel_factory.h"
#include "link/dtl.h"
#include "link/path_text.h"

namespace krn {

inline constexpr uint32_t kBrowseTimeoutMs = 1000;
// The last slot a browse probes: the chassis's last.
inline constexpr int kBrowseLastSlot = ModulePath::kLastSlot;

struct BrowsedIdentity {
  uint16_t vendorId = 0;
  uint16_t productCode = 0;
  std::string productName;
  uint32_t serialNumber = 0;
};

struct DeviceAnswer {
  bool answered = false;
  BrowsedIdentity identity;
  std::string error;  // why the device did not answer
};

struct BrowsedModule {
  int slot = 0;
  BrowsedIdentity identity;
};

// One slot's answer to the identity request. Only the backplane's answer for
// an empty slot (general status 01, extended 0312) is Empty; any other CIP
// error, a reply the device rejected or broke, or an identity that is missing
// or cut is Failed: what sits there is not known.
struct SlotAnswer {
  enum class Kind { Module, Empty, Failed, NoAnswer };
  Kind kind = Kind::NoAnswer;
  BrowsedModule module;  // for a Module
  std::string error;     // for Failed: the answer; for NoAnswer: why the device did not answer
};

// A slot whose probe the device answered, but not with a module's identity
// nor with the backplane's word for an empty slot.
struct SlotFailure {
  int slot = 0;
  std::string text;  // the answer (a CIP status text, or what is wrong with the reply)
};

struct BackplaneAnswer {
  std::vector<BrowsedModule> modules;    // in slot order
  std::vector<SlotFailure> failedSlots;  // in slot order
  std::string error;  // set when the device stopped answering; modules keeps what was found
};

class ChassisBrowser {
 public:
  // `dtl` carries the slot requests: a Dtl of the browser's own, so that
  // browsing never disturbs the module link's sessions. ListIdentity goes
  // over a transport of its own from `channels`, bound as the Dtl's are.
  ChassisBrowser(std::unique_ptr<Dtl> dtl, ChannelFactory channels);
  ~ChassisBrowser();
  ChassisBrowser(const ChassisBrowser&) = delete;
  ChassisBrowser& operator=(const ChassisBrowser&) = delete;

  // The driver names, in list order ("ENET", "SIM").
  std::vector<std::string> Drivers();

  // True when the driver can reach a device named so ("host", "host:port").
  bool IsDeviceAddress(const std::string& driver, const std::string& address);

  // Asks the device who it is with ListIdentity.
  DeviceAnswer Identify(const std::string& driver, const std::string& address,
                        uint32_t timeoutMs = kBrowseTimeoutMs);

  // Reads the identity of every chassis slot through the device.
  // Only the backplane's answer for an empty slot (general status 01,
  // extended 0312) means an empty slot; any other CIP error, a reply the
  // device rejected or broke, or an identity that is missing or cut is a
  // failed slot. The first transport failure (no answer, connection lost)
  // ends the probe.
  BackplaneAnswer ProbeBackplane(const std::string& driver, const std::string& address,
                                 uint32_t timeoutMs = kBrowseTimeoutMs);

  // Reads the identity of one slot through the device: a module, an empty
  // slot, a failed slot, or no answer (a transport failure). One browser asks one slot at a time;
  // slots are asked concurrently with a browser each.
  SlotAnswer ProbeSlot(const std::string& driver, const std::string& address, int slot,
                       uint32_t timeoutMs = kBrowseTimeoutMs);

  // The target of a path text (the path object of a selection): its driver
  // name and route. False when the text names no target.
  bool CreateTarget(const std::string& pathText, DtlTarget& target);

 private:
  bool OpenDriver(const std::string& driver, uint32_t& driverId, std::string& error);

  std::unique_ptr<Dtl> dtl_;
  ChannelFactory channels_;
  bool started_ = false;
  std::map<std::string, uint32_t> openDrivers_;
};

}  // namespace krn
