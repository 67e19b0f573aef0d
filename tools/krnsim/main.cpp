// krnsim: a simulated ControlLogix chassis on EtherNet/IP, with a KRN-735
// monitor or scanner module in one slot. The first line on stdout is
// "listening on HOST:PORT" (flushed), so that a script or test that asked
// for port 0 learns the port it got.
#include <CLI/CLI.hpp>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

#include "link/enip/host_port.h"
#include "sim/fault_plan.h"
#include "sim/heard_network.h"
#include "sim/listen_address.h"
#include "sim/sim_chassis.h"
#include "sim/sim_module.h"
#include "sim/sim_plant.h"
#include "sim/sim_server.h"
#include "util/platform/utf8_paths.h"

namespace {

// Printed after the option list by app.footer. It is text only, so nothing here enforces what it
// says, and any change to how the simulator behaves needs a matching edit to this text.
constexpr const char* kFooter = R"(Services of the module (class 0xC6):
  0x32 start edits, 0x33 abandon edits, 0x34 start auto-scan, 0x35 clear,
  0x36 end edits (checks checksum and check pattern, then stores FLASH),
  0x37 write chunk, 0x38 read chunk; 0x0E on instance 1 attribute 2 reads
  the 228-byte heard record; 0x01 on class 1 instance 1 is the Identity.

Network file (--network): one card file per line, '#' starts a comment:
  cardfile <byte address 0-255> <slot A> <slot B> ... <slot L> [dlen=<bytes>]
  A slot is - (empty), 8, 16 or 32 (digital bits) or A8, A16, A32 (analog);
  slots left out are empty; dlen defaults to the sum of the slots' bytes.
  Example:  cardfile 16  A16 A16 16 16 8 8
Without --heard or --network the module hears a small demonstration network.

Faults: SERVICE is the CIP service code of a request that reaches the module
(e.g. 0x01 identity, 0x0E heard read, 0x32 to 0x38); N counts such requests
from 1 over all connections, "N+" means the N-th and every later one. Each
option may be given several times.
  --fail 0x37:5:0x09:12   5th write chunk fails with general 09, extended 12
  --silent 0x01:1         the first identity request is never answered
  --drop 0x38:3+          from the 3rd read chunk on, the connection is closed

The bridge in slot 0 answers ListIdentity (TCP and UDP), RegisterSession and
SendRRData and routes Unconnected_Send over the backplane; an empty slot
answers with general status 01, extended 0312. A client that stalls in the
middle of a message, or leaves a reply unread, for 10 s is disconnected. A
connection without traffic for the --idle-timeout is closed. With 64
connections open, a new client takes the place of the one idle longest when
that one has been idle for over 10 s; otherwise it is turned away (closed at
once).

A plant (--chassis N): chassis 1 listens on the --listen address, chassis K
on the (K-1)-th address after it, all on one port (--listen 127.0.1.1:0
--chassis 64 serves 127.0.1.1 to 127.0.1.64; the whole 127/8 is loopback on
Linux). Each chassis has modules of its own; a module whose FLASH file does
not exist starts with the configuration an auto-configuration of its heard
network stores, named ChassisK. Without --heard or --network each chassis
hears a network of its own, drawn from --seed. --fail, --silent and --drop
count each module's requests, in the --fault-chassis (default: all). A
--silent-chassis accepts TCP connections and never answers.
  krnsim --listen 127.0.1.1:44818 --chassis 256 --variant both --latency 5

The first line on stdout is "listening on HOST:PORT" (chassis 1); with more
chassis a second line says which addresses serve. SIGINT or SIGTERM stop.)";

// Reads the whole file as bytes, its UTF-8 path converted by PathFromUtf8. It returns false only
// when the file cannot be opened or the stream reports bad afterwards. An empty file gives an
// empty `content` and true.
bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream in(krn::platform::PathFromUtf8(path), std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes the refusal on stderr with the tool's prefix and returns 2, which main passes on as the
// exit status for every bad option, file or list.
int Fail(const std::string& message) {
  std::cerr << "krnsim: " << message << "\n";
  return 2;
}

}  // namespace

// Options are read into module and plant settings, and every file and list is checked before
// anything listens. Then the plant starts, the listening line is printed, and the plant runs until
// a signal stops it.
int main(int argc, char** argv) {
  using namespace krn;
  const platform::Utf8Arguments utf8(argc, argv);
  CLI::App app{
      "krnsim: a simulated ControlLogix chassis with an EtherNet/IP bridge in slot 0 "
      "and a KRN-735 monitor or scanner module",
      "krnsim"};  // not argv[0], which on Windows is the whole path
  app.footer(kFooter);
  app.set_version_flag("--version", KRN_VERSION);
  std::string variant = "monitor";
  std::string listen = "127.0.0.1:44818";
  int slot = 3;
  std::string heardFile, networkFile, flashFile, productName;
  uint32_t scanPolls = 3;
  unsigned idleTimeoutSeconds = 120;
  uint16_t productCode = 0;
  std::vector<std::string> fails, silents, drops;
  int chassisCount = 1;
  std::string flashDir, silentChassis, faultChassis;
  uint64_t seed = 1;
  unsigned latencyMs = 0;

  app.add_option("--variant", variant,
                 "Module in the slot: monitor (CLX-KRN735-MON, 1021) or "
                 "scanner (CLX-KRN735-MAS, 1020)")
      ->check(CLI::IsMember({"monitor", "scanner", "both"}))
      ->capture_default_str();
  app.add_option("--listen", listen,
                 "HOST:PORT to listen on, HOST an IP address ([::1] for IPv6) or a host name; "
                 "port 0 takes a free port")
      ->capture_default_str();
  app.add_option("--slot", slot, "Chassis slot of the module")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  // The pointer is kept so that --network can exclude it. CLI11 then refuses a command line that
  // gives both options.
  auto* heard = app.add_option("--heard", heardFile,
                               "Raw 228-byte heard record the module "
                               "reports once its auto-scan is complete");
  app.add_option("--network", networkFile,
                 "Text description of the card files the module "
                 "hears (format below)")
      ->excludes(heard);
  // Kept for --flash-dir's excludes: one FLASH file and a FLASH folder cannot both be named.
  auto* flash = app.add_option("--flash", flashFile,
                               "File that keeps the module's FLASH across runs "
                               "(6824 bytes; created when first stored)");
  app.add_option("--scan-polls", scanPolls,
                 "Heard reads until the auto-scan completes "
                 "(0: never completes)")
      ->capture_default_str();
  app.add_option("--idle-timeout", idleTimeoutSeconds,
                 "Seconds without traffic after which a connection is closed (the "
                 "EtherNet/IP encapsulation inactivity time-out; 0: never)")
      ->check(CLI::Range(0u, 86400u))
      ->capture_default_str();
  app.add_option("--fail", fails,
                 "SERVICE:N:GENERAL[:EXTENDED]  the N-th request of SERVICE "
                 "gets this CIP error status");
  app.add_option("--silent", silents, "SERVICE:N  the N-th request of SERVICE is never answered");
  app.add_option("--drop", drops,
                 "SERVICE:N  the N-th request of SERVICE closes the TCP "
                 "connection instead of an answer");
  app.add_option("--product-code", productCode,
                 "Product code in the module's Identity "
                 "(default: the variant's)");
  app.add_option("--product-name", productName,
                 "Product name in the module's Identity "
                 "(default: the variant's)");
  app.add_option("--chassis", chassisCount,
                 "Number of chassis, each on its own address counted up from --listen")
      ->check(CLI::Range(1, sim::kMaxPlantChassis))
      ->capture_default_str();
  app.add_option("--flash-dir", flashDir,
                 "Folder that keeps every module's FLASH across runs, one file per module "
                 "(chassis<N>-slot<S>.flash)")
      ->excludes(flash);
  app.add_option("--seed", seed,
                 "Seed of the networks the chassis hear (without --heard or --network)")
      ->capture_default_str();
  app.add_option("--latency", latencyMs,
                 "Milliseconds each request through the bridge is answered late")
      ->check(CLI::Range(0u, 10000u))
      ->capture_default_str();
  app.add_option("--silent-chassis", silentChassis,
                 "LIST  chassis (numbers from 1, comma-separated) that accept connections "
                 "and never answer");
  app.add_option("--fault-chassis", faultChassis,
                 "LIST  chassis whose modules get the --fail, --silent and --drop faults "
                 "(default: every chassis)");
  // CLI11_PARSE returns from main with CLI11's exit code on a parse error, --help or --version, so
  // the code below sees only accepted options.
  CLI11_PARSE(app, argc, argv);

  sim::ModuleSettings settings;
  // Every variant but "scanner", "both" included, gives Monitor.
  settings.kind = variant == "scanner" ? ModuleKind::Scanner : ModuleKind::Monitor;
  settings.productCode = productCode;
  settings.productName = productName;
  settings.scanPolls = scanPolls;
  settings.flashPath = flashFile;
  // The serial number is taken from the slot: slot 3 gives 0x00735003.
  settings.serialNumber = 0x00735000u + static_cast<uint32_t>(slot);

  std::string content, error;
  // A raw heard record wins when given. Otherwise the card files come from DemoNetwork, or from
  // ParseNetworkText on that vector when --network is given, and are then encoded.
  if (!heardFile.empty()) {
    if (!ReadFile(heardFile, content)) return Fail("cannot read heard record " + heardFile);
    // std::copy below has no bound of its own, so this size check is what limits it to kHeardSize
    // bytes.
    if (content.size() != sim::kHeardSize) {
      return Fail(heardFile + " holds " + std::to_string(content.size()) +
                  " bytes; a heard record has 228");
    }
    std::copy(content.begin(), content.end(), settings.heard.begin());
  } else {
    std::vector<sim::HeardCardFile> network = sim::DemoNetwork();
    if (!networkFile.empty()) {
      if (!ReadFile(networkFile, content)) return Fail("cannot read network file " + networkFile);
      if (!sim::ParseNetworkText(content, network, error)) return Fail(networkFile + ": " + error);
    }
    settings.heard = sim::EncodeHeardRecord(network);
  }

  sim::PlantSettings plant;
  plant.chassisCount = chassisCount;
  plant.both = variant == "both";
  plant.slot = slot;
  plant.seed = seed;
  // Seeded networks are used only when neither file is given and --chassis or --seed was named on
  // the command line. A plain run keeps the demonstration network even though seed defaults to 1.
  plant.seededNetworks = heardFile.empty() && networkFile.empty() &&
                         (app.count("--chassis") > 0 || app.count("--seed") > 0);
  // This is true whenever --chassis appears on the command line, even as --chassis 1, and false
  // when the default count is used.
  plant.configured = app.count("--chassis") > 0;
  plant.flashFile = flashFile;
  plant.flashDir = flashDir;
  // An empty name would keep FLASH nowhere while the user expects it kept.
  if (app.count("--flash") > 0 && flashFile.empty()) return Fail("--flash needs a file name");
  if (app.count("--flash-dir") > 0 && flashDir.empty()) return Fail("--flash-dir needs a folder");
  // The folder is made, with any missing parents, before the plant starts. An existing folder is
  // no error for create_directories.
  if (!flashDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(krn::platform::PathFromUtf8(flashDir), ec);
    if (ec) return Fail("cannot create --flash-dir " + flashDir + ": " + ec.message());
  }
  // Each pair links a list option's text to the set it fills, so one loop parses both lists. An
  // empty text leaves its set empty.
  const std::pair<std::string*, std::set<int>*> chassisLists[] = {
      {&silentChassis, &plant.silentChassis}, {&faultChassis, &plant.faultChassis}};
  for (const auto& [text, list] : chassisLists) {
    if (!text->empty() && !sim::ParseChassisList(*text, chassisCount, *list, error))
      return Fail(error);
  }
  const std::pair<sim::FaultKind, std::vector<std::string>*> faultOptions[] = {
      {sim::FaultKind::Fail, &fails},
      {sim::FaultKind::Silent, &silents},
      {sim::FaultKind::Drop, &drops}};
  // Rules are gathered in the order fail, silent, drop, and within each kind in command-line
  // order. The first rule that does not parse ends the run with its error.
  for (const auto& [kind, texts] : faultOptions) {
    for (const std::string& text : *texts) {
      sim::FaultRule rule;
      if (!sim::ParseFaultRule(kind, text, rule, error)) return Fail(error);
      plant.faults.push_back(rule);
    }
  }

  sim::ServerSettings serverSettings;
  serverSettings.idleTimeout = std::chrono::seconds(idleTimeoutSeconds);
  const auto listenAt = enip::ParseHostPort(listen);
  if (!listenAt) return Fail("--listen \"" + listen + "\" is not HOST:PORT");
  if (!sim::ResolveListenAddress(listenAt->host, serverSettings.host, error)) return Fail(error);
  serverSettings.port = listenAt->port;
  serverSettings.replyLatency = std::chrono::milliseconds(latencyMs);
  // Server messages go to stderr, which keeps stdout for the listening lines that scripts read.
  serverSettings.report = [](const std::string& message) {
    std::fprintf(stderr, "krnsim: %s\n", message.c_str());
  };
  plant.server = serverSettings;
  plant.module = settings;
  // `plant` is moved into the SimPlant here, so it must not be used after this line.
  sim::SimPlant simPlant(std::move(plant));
  if (!simPlant.Start(error)) return Fail(error);

  // The signal set waits on the plant's io, so its handler runs inside Run. Calling Stop there is
  // how SIGINT or SIGTERM ends the run.
  asio::signal_set signals(simPlant.io(), SIGINT, SIGTERM);
#ifdef SIGBREAK
  signals.add(SIGBREAK);  // Ctrl+Break in a Windows console
#endif
  // The error code and signal number are ignored: any completion, including a cancelled wait,
  // stops the plant.
  signals.async_wait([&simPlant](const asio::error_code&, int) { simPlant.Stop(); });

  // The port is read after Start, so a request for port 0 reports the port the plant actually got.
  const unsigned port = simPlant.port();
  std::printf("listening on %s\n", sim::ListenAddressText(simPlant.firstHost(), port).c_str());
  if (chassisCount > 1) {
    std::printf("serving %d chassis: %s to %s, port %u\n", chassisCount,
                simPlant.firstHost().c_str(), simPlant.lastHost().c_str(), port);
  }
  // When stdout is a pipe it is fully buffered. Without this flush, a script waiting for the
  // listening line would not see it until the process exits.
  std::fflush(stdout);
  // Run blocks until Stop. Reaching the return below means the plant was stopped, and the exit
  // status is 0.
  simPlant.Run();
  return 0;
}
