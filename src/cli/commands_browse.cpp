// browse: what the path dialog's network browser shows, on the terminal. For
// each device, ListIdentity, then the identity of each backplane slot probed
// through it; one line per module that answers, its path ready for --path.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "link/chassis_browse.h"
#include "link/enip_dtl.h"
#include "link/module_path.h"

namespace krn::cli {

namespace {

// "host[:port]" is an ENET device; "DRIVER\ADDRESS" names the driver too.
ModulePath DeviceOf(const std::string& text) {
  // A module path with no slot is used as it stands, so "SIM\local" keeps its driver. Any other
  // text, including a path that names a slot, is taken as an ENET address.
  if (auto parts = ModulePath::Parse(text); parts && !parts->slot) return *parts;
  return ModulePath::Device(ModulePath::kEnetDriver, text);
}

void BrowseDevice(CliContext& ctx, ChassisBrowser& browser, const std::string& text) {
  const ModulePath device = DeviceOf(text);
  const std::string devicePath = device.Text();
  const DeviceAnswer who = browser.Identify(device.driver, device.address);
  // A device that does not answer ListIdentity is not probed, and the run ends refused.
  if (!who.answered) {
    std::fprintf(stderr, "%s did not answer: %s\n", devicePath.c_str(), who.error.c_str());
    ctx.exitCode = kExitRefused;
    return;
  }
  const BackplaneAnswer backplane = browser.ProbeBackplane(device.driver, device.address);
  // Modules are printed as they were found, so the ones found before the backplane stopped
  // answering still reach stdout.
  for (const BrowsedModule& m : backplane.modules) {
    const ModulePath path =
        ModulePath::Module(device.driver, device.address, static_cast<unsigned>(m.slot));
    std::printf("%s\t%u\t%s\n", path.Text().c_str(), unsigned{m.identity.productCode},
                m.identity.productName.c_str());
  }
  // Flushed so that the module lines come before any stderr note that follows.
  std::fflush(stdout);
  if (!backplane.error.empty()) {
    std::fprintf(stderr, "%s stopped answering while its backplane was probed: %s\n",
                 devicePath.c_str(), backplane.error.c_str());
    ctx.exitCode = kExitRefused;
  } else if (backplane.modules.empty()) {
    std::fprintf(stderr, "%s (%s): no module answered in slots %d to %d\n", devicePath.c_str(),
                 who.identity.productName.c_str(), ModulePath::kFirstSlot, ModulePath::kLastSlot);
  }
}

}  // namespace

void RegisterBrowseCommand(CLI::App& app, CliContext& ctx) {
  auto* cmd = app.add_subcommand(
      "browse",
      "List the modules in each device's backplane, one line per module: its path "
      "(DRIVER\\ADDRESS\\Backplane\\SLOT), product code and product name, tab-separated");
  // Shared with the callback, which runs after this function has returned.
  auto devices = std::make_shared<std::vector<std::string>>();
  cmd->add_option("--device", *devices,
                  "device address (host or host:port, or DRIVER\\ADDRESS such as SIM\\local); "
                  "repeat for several devices")
      ->required()
      ->type_name("ADDR");
  cmd->callback([&ctx, devices] {
    ChassisBrowser browser(std::make_unique<EnipDtl>(ctx.channels), ctx.channels);
    // Reset once before the loop, so a device that fails leaves kExitRefused even when later
    // devices answer.
    ctx.exitCode = kExitOk;
    for (const std::string& device : *devices) BrowseDevice(ctx, browser, device);
  });
}

}  // namespace krn::cli
