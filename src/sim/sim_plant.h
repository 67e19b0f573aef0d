// A simulated plant: N chassis, each on its own IPv4 address counted up from
// the first (127.0.1.1, 127.0.1.2, ...), all on the same port, each with its
// own modules, module state and FLASH, served by a SimServer of its own. All
// of them share one io_context run by a small pool of threads: no chassis
// waits on a thread, so a slow or busy chassis never holds up another, and
// the plant costs two descriptors a chassis and one a connection, not a
// thread each. A silent chassis accepts TCP connections and never answers,
// as a bridge that has hung. krnsim is one plant; a single chassis is a
// plant of one, on an IPv4 or IPv6 address.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/fault_plan.h"
#include "sim/heard_network.h"
#include "sim/sim_module.h"
#include "sim/sim_server.h"

namespace asio {
class io_context;
}

namespace krn::sim {

inline constexpr int kMaxPlantChassis = 4096;

struct PlantSettings {
  // The first chassis's address and the port of all (0: a free port, the
  // same on every address); stall time-out, latency and connection limit
  // of each chassis.
  ServerSettings server;
  int chassisCount = 1;
  // The module of `module.kind` in `slot`; with `both`, a monitor in `slot`
  // and a scanner in the next one.
  bool both = false;
  int slot = 3;
  // What every module shares: identity overrides, scan polls, and the serial
  // number of the first chassis's module in `slot` (each further chassis
  // adds 0x100, the scanner of `both` adds 1). Its heard record is used
  // when `seededNetworks` is false.
  ModuleSettings module;
  // Each chassis hears a network of its own drawn from `seed`.
  bool seededNetworks = false;
  uint64_t seed = 1;
  // FLASH kept in one file (a single module only), or one file per module
  // in a folder ("chassis<N>-slot<S>.flash"); neither: FLASH in memory.
  std::string flashFile;
  std::string flashDir;
  // A module whose FLASH file does not exist starts with the configuration
  // an auto-configuration of its heard network stores, named "Chassis<N>",
  // as in a plant in service; otherwise it starts empty.
  bool configured = false;
  std::vector<FaultRule> faults;
  std::set<int> faultChassis;   // chassis numbers (from 1) whose modules get `faults`; empty: all
  std::set<int> silentChassis;  // chassis numbers (from 1) that never answer
};

// "1,5,9" to chassis numbers 1 to `count`. False with a message naming the
// faulty item.
bool ParseChassisList(const std::string& text, int count, std::set<int>& chassis,
                      std::string& error);

// The `index`-th IPv4 address after `first` (0: `first` itself); none when
// `first` is not an IPv4 address or the count runs past 255.255.255.255.
std::optional<std::string> NthAddress(const std::string& first, int index);

// The FLASH file of the module in `slot` of chassis `chassis` in `dir`.
std::string PlantFlashPath(const std::string& dir, int chassis, int slot);

class SimPlant {
 public:
  explicit SimPlant(PlantSettings settings);
  ~SimPlant();
  SimPlant(const SimPlant&) = delete;
  SimPlant& operator=(const SimPlant&) = delete;

  // Raises the open-file limit as far as allowed, builds every module
  // (reading FLASH files), listens on every address and starts serving.
  // False with a message, and nothing left listening: among others when the
  // limit is too low for the plant (the message says for how many chassis
  // it suffices).
  bool Start(std::string& error);
  // The first and last chassis's address and the port they share.
  std::string firstHost() const;
  std::string lastHost() const;
  uint16_t port() const;

  // Serves on the calling thread too, until Stop; Stop may be called from
  // any thread, a serving one included.
  void Run();
  void Stop();
  // What the plant runs on: a caller may put its signal handling there.
  asio::io_context& io();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace krn::sim
