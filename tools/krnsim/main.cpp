// krnsim: a simulated ControlLogix chassis on EtherNet/IP, with a KRN-735
// monitor or scanner module in one slot. The first line on stdout is
// "listening on HOST:PORT" (flushed), so that a script or test that asked
// for port 0 learns the port it got.
#include <asio.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "sim/krnsim_options.h"
#include "sim/listen_address.h"
#include "sim/sim_plant.h"
#include "util/platform/utf8_paths.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "krnsim: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace krn;
  const platform::Utf8Arguments utf8(argc, argv);
  sim::KrnsimOptions options;
  if (const auto exitCode = sim::ParseKrnsimOptions(argc, argv, options, std::cout, std::cerr))
    return *exitCode;

  sim::PlantSettings plant;
  std::string error;
  if (!sim::PlantSettingsFrom(options, plant, error)) return Fail(error);
  plant.server.report = [](const std::string& message) {
    std::fprintf(stderr, "krnsim: %s\n", message.c_str());
  };
  sim::SimPlant simPlant(std::move(plant));
  if (!simPlant.Start(error)) return Fail(error);

  asio::signal_set signals(simPlant.io(), SIGINT, SIGTERM);
#ifdef SIGBREAK
  signals.add(SIGBREAK);  // Ctrl+Break in a Windows console
#endif
  signals.async_wait([&simPlant](const asio::error_code&, int) { simPlant.Stop(); });

  const unsigned port = simPlant.port();
  std::printf("listening on %s\n", sim::ListenAddressText(simPlant.firstHost(), port).c_str());
  if (options.chassisCount > 1) {
    std::printf("serving %d chassis: %s to %s, port %u\n", options.chassisCount,
                simPlant.firstHost().c_str(), simPlant.lastHost().c_str(), port);
  }
  std::fflush(stdout);
  simPlant.Run();
  return 0;
}
