#include "sim/sim_plant.h"

#include <algorithm>
#include <asio.hpp>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "config/image_checksum.h"
#include "config/null_ui.h"
#include "config/racks.h"
#include "sim/seeded_network.h"
#include "sim/tcp_listener.h"
#include "util/number_text.h"
#include "util/platform/open_file_limit.h"
#include "util/platform/utf8_paths.h"

namespace krn::sim {

using asio::ip::tcp;

namespace {

// Binding N addresses to a free port takes the first address's port for all;
// another program may hold it on a later address, so the whole set is tried
// again with a new port a few times.
constexpr int kBindAttempts = 20;
constexpr uint32_t kChassisSerialStep = 0x100;

const ModuleVariant& VariantOf(ModuleKind kind) {
  return kind == ModuleKind::Monitor ? MonitorVariant() : ScannerVariant();
}

// The FLASH an auto-configuration of the module's heard network stores.
std::optional<ImageBytes> ConfiguredFlash(const ModuleSettings& settings, int chassis) {
  const ModuleVariant& variant = VariantOf(settings.kind);
  ConfigImage image{};
  // Nothing is shown here: a record that cannot be built leaves the module
  // empty.
  NullUi ui;
  if (!BuildFromHeard(image, DecodeHeardConfig(settings.heard.data()), variant, ui))
    return std::nullopt;
  StoreModuleName(image, "Chassis" + std::to_string(chassis));
  image.CheckPattern = variant.checkPattern;
  image.Checksum = 0;
  UpdateCfgId(image);
  ImageBytes bytes = EncodeImage(image);
  SealImageChecksum(bytes.data());
  return bytes;
}

// Descriptors: every chassis keeps two listening sockets (TCP and UDP) and
// is reckoned one client connection; the program itself, its io_context and
// the FLASH files it stores keep a few more.
constexpr uint64_t kDescriptorsPerChassis = 3;
constexpr uint64_t kProgramDescriptors = 64;

uint64_t DescriptorsFor(int chassis) {
  return kProgramDescriptors + kDescriptorsPerChassis * static_cast<uint64_t>(chassis);
}

// The threads every chassis shares: a few, whatever the plant's size, as no
// handler waits.
unsigned PoolThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

// A chassis that accepts connections and never answers: whatever a client
// sends is read and dropped, so its requests wait for their time-outs.
class SilentListener {
 public:
  // Its sockets share one strand: the pool's threads never meet in it.
  explicit SilentListener(asio::io_context& io) : acceptor_(asio::make_strand(io)) {}

  bool Listen(const std::string& host, uint16_t port, std::string& error) {
    asio::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address(host, ec), port);
    if (!ec) ec = OpenTcpListener(acceptor_, endpoint);
    if (ec) {
      error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
      return false;
    }
    Accept();
    return true;
  }
  uint16_t port() const {
    asio::error_code ec;
    const auto endpoint = acceptor_.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
  }
  void Close() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    for (auto& c : clients_) c->socket.close(ignored);
    clients_.clear();
  }

 private:
  struct Client {
    explicit Client(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::array<uint8_t, 1024> buffer{};
  };

  void Accept() {
    acceptor_.async_accept([this](asio::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        clients_.push_back(std::make_shared<Client>(std::move(socket)));
        Drain(clients_.back());
      }
      Accept();
    });
  }

  void Drain(const std::shared_ptr<Client>& client) {
    client->socket.async_read_some(asio::buffer(client->buffer),
                                   [this, client](asio::error_code ec, std::size_t) {
                                     if (ec == asio::error::operation_aborted) return;
                                     if (!ec) return Drain(client);
                                     asio::error_code ignored;
                                     client->socket.close(ignored);
                                     clients_.remove(client);
                                   });
  }

  tcp::acceptor acceptor_;
  std::list<std::shared_ptr<Client>> clients_;
};

struct PlantChassis {
  int number = 0;
  std::string host;
  bool silent = false;
  std::unique_ptr<SimChassis> chassis;
  std::unique_ptr<SimServer> server;
  std::unique_ptr<SilentListener> listener;
};

}  // namespace

bool ParseChassisList(const std::string& text, int count, std::set<int>& chassis,
                      std::string& error) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::optional<uint32_t> number = ParseUnsigned(item, static_cast<uint32_t>(count));
    if (!number || *number < 1) {
      error = "\"" + item + "\" is not a chassis number from 1 to " + std::to_string(count);
      return false;
    }
    chassis.insert(static_cast<int>(*number));
    start = comma + 1;
  }
  return true;
}

std::optional<std::string> NthAddress(const std::string& first, int index) {
  asio::error_code ec;
  const asio::ip::address address = asio::ip::make_address(first, ec);
  if (ec || !address.is_v4() || index < 0) return std::nullopt;
  const uint64_t value = uint64_t{address.to_v4().to_uint()} + static_cast<uint64_t>(index);
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return asio::ip::address_v4(static_cast<uint32_t>(value)).to_string();
}

std::string PlantFlashPath(const std::string& dir, int chassis, int slot) {
  return platform::Utf8FromPath(
      platform::PathFromUtf8(dir) /
      ("chassis" + std::to_string(chassis) + "-slot" + std::to_string(slot) + ".flash"));
}

struct SimPlant::Impl {
  explicit Impl(PlantSettings s) : settings(std::move(s)) {}

  bool Check(std::string& error) const {
    const int count = settings.chassisCount;
    if (count < 1 || count > kMaxPlantChassis) {
      error = "--chassis must be 1 to " + std::to_string(kMaxPlantChassis);
      return false;
    }
    if (settings.both && settings.slot > kChassisSlots - 2) {
      error = "--variant both puts the scanner in the slot after --slot; --slot must be 1 to " +
              std::to_string(kChassisSlots - 2);
      return false;
    }
    if (!settings.flashFile.empty() && (count > 1 || settings.both)) {
      error = "--flash keeps the FLASH of one module; use --flash-dir for several";
      return false;
    }
    if (count > 1 && !NthAddress(settings.server.host, count - 1)) {
      error = "--chassis " + std::to_string(count) + " needs an IPv4 --listen address with " +
              std::to_string(count - 1) + " more addresses after it";
      return false;
    }
    for (const std::set<int>* list : {&settings.silentChassis, &settings.faultChassis}) {
      if (!list->empty() && (*list->begin() < 1 || *list->rbegin() > count)) {
        error = "a chassis number is not 1 to " + std::to_string(count);
        return false;
      }
    }
    return true;
  }

  std::unique_ptr<SimModule> MakeModule(int number, ModuleKind kind, int slot,
                                        std::string& error) const {
    ModuleSettings m = settings.module;
    m.kind = kind;
    m.serialNumber = settings.module.serialNumber + static_cast<uint32_t>(slot - settings.slot) +
                     static_cast<uint32_t>(number - 1) * kChassisSerialStep;
    if (settings.seededNetworks) m.heard = EncodeHeardRecord(SeededNetwork(settings.seed, number));
    if (!settings.flashDir.empty())
      m.flashPath = PlantFlashPath(settings.flashDir, number, slot);
    else
      m.flashPath = settings.flashFile;
    std::error_code ec;
    if (!settings.flashDir.empty() && std::filesystem::is_symlink(std::filesystem::symlink_status(
                                          platform::PathFromUtf8(m.flashPath), ec))) {
      // A link would let the folder's FLASH be stored in a file outside it.
      error = "FLASH file " + m.flashPath +
              " is a link; --flash-dir keeps FLASH only in files of its own (remove the link)";
      return nullptr;
    }
    auto module = std::make_unique<SimModule>(m);
    const bool flashFileExists =
        !m.flashPath.empty() && std::filesystem::exists(platform::PathFromUtf8(m.flashPath), ec);
    if (!module->LoadFlash(error)) return nullptr;
    if (settings.configured && !flashFileExists) {
      if (auto flash = ConfiguredFlash(m, number)) module->SetFlash(*flash);
    }
    const bool faulty = settings.faultChassis.empty() || settings.faultChassis.count(number) != 0;
    if (faulty) {
      for (const FaultRule& rule : settings.faults) module->faults().Add(rule);
    }
    return module;
  }

  bool BuildChassis(std::string& error) {
    for (int n = 1; n <= settings.chassisCount; ++n) {
      PlantChassis c;
      c.number = n;
      // One chassis listens on the address as given, IPv6 too; Check made
      // sure a plant has an IPv4 address for each further chassis.
      c.host = n == 1 ? settings.server.host : NthAddress(settings.server.host, n - 1).value_or("");
      c.silent = settings.silentChassis.count(n) != 0;
      if (!c.silent) {
        c.chassis = std::make_unique<SimChassis>();
        c.chassis->bridgeIdentity().serialNumber +=
            static_cast<uint32_t>(n - 1) * kChassisSerialStep;
        const ModuleKind first = settings.both ? ModuleKind::Monitor : settings.module.kind;
        auto module = MakeModule(n, first, settings.slot, error);
        if (!module) return false;
        c.chassis->Insert(settings.slot, std::move(module));
        if (settings.both) {
          module = MakeModule(n, ModuleKind::Scanner, settings.slot + 1, error);
          if (!module) return false;
          c.chassis->Insert(settings.slot + 1, std::move(module));
        }
      }
      chassis.push_back(std::move(c));
    }
    return true;
  }

  // Listens on every address; on failure nothing stays bound.
  bool Bind(uint16_t port, std::string& error) {
    for (PlantChassis& c : chassis) {
      bool ok = false;
      if (c.silent) {
        c.listener = std::make_unique<SilentListener>(io);
        ok = c.listener->Listen(c.host, port, error);
        if (ok) port = c.listener->port();
      } else {
        ServerSettings s = settings.server;
        s.host = c.host;
        s.port = port;
        c.server = std::make_unique<SimServer>(*c.chassis, s, io);
        ok = c.server->Start(error);
        if (ok) port = c.server->port();
      }
      if (!ok) {
        Unbind();
        return false;
      }
    }
    boundPort = port;
    return true;
  }

  void Unbind() {
    for (PlantChassis& c : chassis) {
      c.server.reset();
      if (c.listener) c.listener->Close();
      c.listener.reset();
    }
  }

  // The descriptors the plant needs, the soft limit raised as far as the
  // hard limit allows; a limit too low is refused before anything listens,
  // as a connection beyond it would only wait unanswered in the listen queue.
  bool CheckDescriptors(std::string& error) const {
    const int count = settings.chassisCount;
    const std::optional<uint64_t> limit = platform::RaiseOpenFileLimit();
    if (!limit || *limit >= DescriptorsFor(count)) return true;
    const uint64_t serves =
        *limit > kProgramDescriptors ? (*limit - kProgramDescriptors) / kDescriptorsPerChassis : 0;
    error = "--chassis " + std::to_string(count) + " needs " +
            std::to_string(DescriptorsFor(count)) +
            " open files (sockets), and this process may open " + std::to_string(*limit) +
            " (its hard limit, ulimit -Hn): enough for " + std::to_string(serves) +
            " chassis. Raise the limit or serve fewer chassis";
    return false;
  }

  // The io_context every chassis runs on, declared first so that it goes
  // last, after every socket that uses it.
  asio::io_context io;
  PlantSettings settings;
  std::vector<PlantChassis> chassis;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> pool;
  uint16_t boundPort = 0;
};

SimPlant::SimPlant(PlantSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

SimPlant::~SimPlant() {
  Stop();
  for (std::thread& t : impl_->pool) t.join();
  // Nothing runs any more: the servers close their sockets as they go.
  impl_->Unbind();
}

bool SimPlant::Start(std::string& error) {
  if (!impl_->Check(error) || !impl_->CheckDescriptors(error) || !impl_->BuildChassis(error))
    return false;
  const uint16_t port = impl_->settings.server.port;
  const int attempts = port == 0 && impl_->chassis.size() > 1 ? kBindAttempts : 1;
  bool bound = false;
  for (int i = 0; i < attempts && !bound; ++i) bound = impl_->Bind(port, error);
  if (!bound) return false;
  // Run's caller is one of the pool; the others serve from now on.
  impl_->work.emplace(asio::make_work_guard(impl_->io));
  for (unsigned i = 1; i < PoolThreads(); ++i)
    impl_->pool.emplace_back([io = &impl_->io] { io->run(); });
  return true;
}

std::string SimPlant::firstHost() const {
  return impl_->chassis.empty() ? impl_->settings.server.host : impl_->chassis.front().host;
}

std::string SimPlant::lastHost() const {
  return impl_->chassis.empty() ? impl_->settings.server.host : impl_->chassis.back().host;
}

uint16_t SimPlant::port() const {
  return impl_->boundPort;
}

void SimPlant::Run() {
  if (impl_->work) impl_->io.run();
}

void SimPlant::Stop() {
  impl_->io.stop();
}

asio::io_context& SimPlant::io() {
  return impl_->io;
}

}  // namespace krn::sim
