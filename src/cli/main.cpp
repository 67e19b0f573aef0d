// One source, built once per variant: KRN_CLI_VARIANT names the variant's
// accessor (MonitorVariant or ScannerVariant). The SIM driver reaches the
// simulated chassis embedded in this program.
#include "cli/cli_context.h"
#include "sim/embedded_chassis.h"
#include "util/platform/open_file_limit.h"
#include "util/platform/utf8_paths.h"

int main(int argc, char** argv) {
  const krn::platform::Utf8Arguments utf8(argc, argv);  // file names in any script on Windows
  // Each job of a plant run holds a connection and its wait set, four
  // descriptors: --jobs may use what the system grants, not the soft 1024.
  krn::platform::RaiseOpenFileLimit();
  krn::ChannelFactory channels = krn::TcpChannels();
  channels.sim = krn::sim::OpenEmbeddedChassis;
  return krn::cli::Run(krn::KRN_CLI_VARIANT(), std::move(channels), argc, argv);
}
