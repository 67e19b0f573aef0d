#include "sim/krnsim_options.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <utility>

#include "link/enip/host_port.h"
#include "sim/listen_address.h"
#include "util/platform/utf8_paths.h"

namespace krn::sim {

namespace {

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

bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool Refuse(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// The heard record of every module: the --heard file as it is, the
// --network file's card files, or the demonstration network.
bool HeardRecordFrom(const KrnsimOptions& o, HeardBytes& heard, std::string& error) {
  std::string content;
  if (!o.heardFile.empty()) {
    if (!ReadFile(o.heardFile, content))
      return Refuse(error, "cannot read heard record " + o.heardFile);
    if (content.size() != kHeardSize) {
      return Refuse(error, o.heardFile + " holds " + std::to_string(content.size()) +
                               " bytes; a heard record has 228");
    }
    std::copy(content.begin(), content.end(), heard.begin());
    return true;
  }
  std::vector<HeardCardFile> network = DemoNetwork();
  if (!o.networkFile.empty()) {
    if (!ReadFile(o.networkFile, content))
      return Refuse(error, "cannot read network file " + o.networkFile);
    std::string why;
    if (!ParseNetworkText(content, network, why)) return Refuse(error, o.networkFile + ": " + why);
  }
  heard = EncodeHeardRecord(network);
  return true;
}

}  // namespace

std::optional<int> ParseKrnsimOptions(int argc, const char* const* argv, KrnsimOptions& o,
                                      std::ostream& out, std::ostream& err) {
  CLI::App app{
      "krnsim: a simulated ControlLogix chassis with an EtherNet/IP bridge in slot 0 "
      "and a KRN-735 monitor or scanner module",
      "krnsim"};  // not argv[0], which on Windows is the whole path
  app.footer(kFooter);
  app.set_version_flag("--version", KRN_VERSION);
  app.add_option("--variant", o.variant,
                 "Module in the slot: monitor (CLX-KRN735-MON, 1021) or "
                 "scanner (CLX-KRN735-MAS, 1020)")
      ->check(CLI::IsMember({"monitor", "scanner", "both"}))
      ->capture_default_str();
  app.add_option("--listen", o.listen,
                 "HOST:PORT to listen on, HOST an IP address ([::1] for IPv6) or a host name; "
                 "port 0 takes a free port")
      ->capture_default_str();
  app.add_option("--slot", o.slot, "Chassis slot of the module")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  auto* heard = app.add_option("--heard", o.heardFile,
                               "Raw 228-byte heard record the module "
                               "reports once its auto-scan is complete");
  app.add_option("--network", o.networkFile,
                 "Text description of the card files the module "
                 "hears (format below)")
      ->excludes(heard);
  auto* flash = app.add_option("--flash", o.flashFile,
                               "File that keeps the module's FLASH across runs "
                               "(6824 bytes; created when first stored)");
  app.add_option("--scan-polls", o.scanPolls,
                 "Heard reads until the auto-scan completes "
                 "(0: never completes)")
      ->capture_default_str();
  app.add_option("--idle-timeout", o.idleTimeoutSeconds,
                 "Seconds without traffic after which a connection is closed (the "
                 "EtherNet/IP encapsulation inactivity time-out; 0: never)")
      ->check(CLI::Range(0u, 86400u))
      ->capture_default_str();
  app.add_option("--fail", o.fails,
                 "SERVICE:N:GENERAL[:EXTENDED]  the N-th request of SERVICE "
                 "gets this CIP error status");
  app.add_option("--silent", o.silents, "SERVICE:N  the N-th request of SERVICE is never answered");
  app.add_option("--drop", o.drops,
                 "SERVICE:N  the N-th request of SERVICE closes the TCP "
                 "connection instead of an answer");
  app.add_option("--product-code", o.productCode,
                 "Product code in the module's Identity "
                 "(default: the variant's)");
  app.add_option("--product-name", o.productName,
                 "Product name in the module's Identity "
                 "(default: the variant's)");
  app.add_option("--chassis", o.chassisCount,
                 "Number of chassis, each on its own address counted up from --listen")
      ->check(CLI::Range(1, kMaxPlantChassis))
      ->capture_default_str();
  app.add_option("--flash-dir", o.flashDir,
                 "Folder that keeps every module's FLASH across runs, one file per module "
                 "(chassis<N>-slot<S>.flash)")
      ->excludes(flash);
  app.add_option("--seed", o.seed,
                 "Seed of the networks the chassis hear (without --heard or --network)")
      ->capture_default_str();
  app.add_option("--latency", o.latencyMs,
                 "Milliseconds each request through the bridge is answered late")
      ->check(CLI::Range(0u, 10000u))
      ->capture_default_str();
  app.add_option("--silent-chassis", o.silentChassis,
                 "LIST  chassis (numbers from 1, comma-separated) that accept connections "
                 "and never answer");
  app.add_option("--fault-chassis", o.faultChassis,
                 "LIST  chassis whose modules get the --fail, --silent and --drop faults "
                 "(default: every chassis)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err);
  }
  o.flashGiven = app.count("--flash") > 0;
  o.flashDirGiven = app.count("--flash-dir") > 0;
  o.chassisGiven = app.count("--chassis") > 0;
  o.seedGiven = app.count("--seed") > 0;
  return std::nullopt;
}

bool PlantSettingsFrom(const KrnsimOptions& o, PlantSettings& plant, std::string& error) {
  ModuleSettings module;
  module.kind = o.variant == "scanner" ? ModuleKind::Scanner : ModuleKind::Monitor;
  module.productCode = o.productCode;
  module.productName = o.productName;
  module.scanPolls = o.scanPolls;
  module.flashPath = o.flashFile;
  module.serialNumber = 0x00735000u + static_cast<uint32_t>(o.slot);
  if (!HeardRecordFrom(o, module.heard, error)) return false;

  plant.chassisCount = o.chassisCount;
  plant.both = o.variant == "both";
  plant.slot = o.slot;
  plant.seed = o.seed;
  plant.seededNetworks =
      o.heardFile.empty() && o.networkFile.empty() && (o.chassisGiven || o.seedGiven);
  plant.configured = o.chassisGiven;
  plant.flashFile = o.flashFile;
  plant.flashDir = o.flashDir;
  // An empty name would keep FLASH nowhere while the user expects it kept.
  if (o.flashGiven && o.flashFile.empty()) return Refuse(error, "--flash needs a file name");
  if (o.flashDirGiven && o.flashDir.empty()) return Refuse(error, "--flash-dir needs a folder");
  if (!o.flashDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(platform::PathFromUtf8(o.flashDir), ec);
    if (ec) return Refuse(error, "cannot create --flash-dir " + o.flashDir + ": " + ec.message());
  }
  const std::pair<const std::string*, std::set<int>*> chassisLists[] = {
      {&o.silentChassis, &plant.silentChassis}, {&o.faultChassis, &plant.faultChassis}};
  for (const auto& [text, list] : chassisLists) {
    if (!text->empty() && !ParseChassisList(*text, o.chassisCount, *list, error)) return false;
  }
  const std::pair<FaultKind, const std::vector<std::string>*> faultOptions[] = {
      {FaultKind::Fail, &o.fails}, {FaultKind::Silent, &o.silents}, {FaultKind::Drop, &o.drops}};
  for (const auto& [kind, texts] : faultOptions) {
    for (const std::string& text : *texts) {
      FaultRule rule;
      if (!ParseFaultRule(kind, text, rule, error)) return false;
      plant.faults.push_back(rule);
    }
  }

  ServerSettings server;
  server.idleTimeout = std::chrono::seconds(o.idleTimeoutSeconds);
  const auto listenAt = enip::ParseHostPort(o.listen);
  if (!listenAt) return Refuse(error, "--listen \"" + o.listen + "\" is not HOST:PORT");
  if (!ResolveListenAddress(listenAt->host, server.host, error)) return false;
  server.port = listenAt->port;
  server.replyLatency = std::chrono::milliseconds(o.latencyMs);
  plant.server = server;
  plant.module = module;
  return true;
}

}  // namespace krn::sim
