// krnsim's command line: the options as given, read from the program's
// arguments, and the plant they describe. main() only parses, builds the
// plant and runs it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_plant.h"

namespace krn::sim {

struct KrnsimOptions {
  std::string variant = "monitor";  // monitor, scanner or both
  std::string listen = "127.0.0.1:44818";
  int slot = 3;
  std::string heardFile;
  std::string networkFile;
  std::string flashFile;
  std::string productName;
  uint32_t scanPolls = 3;
  unsigned idleTimeoutSeconds = 120;
  uint16_t productCode = 0;
  std::vector<std::string> fails, silents, drops;  // --fail, --silent, --drop, as given
  int chassisCount = 1;
  std::string flashDir;
  std::string silentChassis;
  std::string faultChassis;
  uint64_t seed = 1;
  unsigned latencyMs = 0;
  // Whether the option was given at all: an empty --flash or --flash-dir is
  // refused rather than keeping FLASH nowhere, and a given --chassis or
  // --seed makes each chassis hear a network of its own.
  bool flashGiven = false;
  bool flashDirGiven = false;
  bool chassisGiven = false;
  bool seedGiven = false;
};

// Reads the arguments (argv[0] is the program). The exit status when the
// program ends here: 0 after --help (the help on `out`), CLI11's status for
// an option refused (its message on `err`); none to go on with `options`.
std::optional<int> ParseKrnsimOptions(int argc, const char* const* argv, KrnsimOptions& options,
                                      std::ostream& out, std::ostream& err);

// The plant the options describe. Reads the --heard record or the --network
// file, checks the lists and fault rules, resolves the --listen host and
// creates the --flash-dir folder (where FLASH is kept). False with a
// message naming the fault; `plant` is then incomplete. The server's
// `report` is left to the caller.
bool PlantSettingsFrom(const KrnsimOptions& options, PlantSettings& plant, std::string& error);

}  // namespace krn::sim
