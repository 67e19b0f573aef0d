// Writes the seed corpora of the fuzz targets, one folder per target under
// the given folder (fuzz/corpus in the source tree), so that every fuzzing
// run starts from inputs that reach deep: configuration files as the
// programs write them (and as hands edit them), heard records, every request
// the configurator sends and every reply the simulated chassis gives.
//
//   build-fuzz/bin/make_seed_corpora fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/heard_config.h"
#include "config/null_ui.h"
#include "link/enip/cip_message.h"
#include "link/enip/cip_path.h"
#include "link/enip/encapsulation.h"
#include "link/enip/register_session.h"
#include "link/enip/send_rr_data.h"
#include "link/enip/unconnected_send.h"
#include "logix/allocation.h"
#include "sim/heard_network.h"
#include "sim/sim_chassis.h"
#include "sim/sim_connection.h"

namespace {

using namespace krn;
using namespace krn::enip;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The corpus folder from the command line, set by main before any Write runs; every target's
// folder is made under it.
fs::path gRoot;

// Creates the target's folder and any missing parents, then writes the text in binary mode, so
// carriage returns and the byte-order mark reach the file unchanged; a file already there under
// that name is replaced.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = gRoot / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Copies the bytes into a string so that both overloads write through the same path.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  Write(target, name, std::string(bytes.begin(), bytes.end()));
}

// A rack of the given cards, each DSlotLen (bytes), ASlotLen and direction.
struct Card {
  // dslot is the card's digital byte length and aslot its analog length; dir is used only when
  // dslot is not zero.
  uint8_t dslot, aslot, dir;
};

// Fills slots from slot 0 in list order and sums the lengths into DLen and ALen, truncated to
// eight bits. For example, Rack(16, {{1,0,0},{2,0,1},{4,0,0},{0,0,0},{2,16,0}}) gives DLen
// 1+2+4+0+2 = 9 and ALen 16, and slot 3 is undefined. The list must hold no more cards than
// kSlotsPerRack.
RackRecord Rack(uint8_t byteAddress, std::initializer_list<Card> cards) {
  // Value-initialised so that DLen and ALen start their sums at zero.
  RackRecord rack{};
  rack.ByteAddress = byteAddress;
  int s = 0;
  for (const Card& c : cards) {
    rack.DSlotLen[s] = c.dslot;
    rack.ASlotLen[s] = c.aslot;
    // A card with no digital bytes is marked undefined, whatever direction it was given.
    rack.IOTypeArray[s] = c.dslot == 0 ? kDirUndefined : c.dir;
    rack.DLen = static_cast<uint8_t>(rack.DLen + c.dslot);
    rack.ALen = static_cast<uint8_t>(rack.ALen + c.aslot);
    ++s;
  }
  // Every slot after the last card given is also marked undefined.
  for (; s < kSlotsPerRack; ++s) rack.IOTypeArray[s] = kDirUndefined;
  return rack;
}

// Removes every carriage return, so CR LF line ends become LF ones whatever line ends the input
// had.
std::string Lf(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// For each of the two variants, builds four images (cleared, plant, allocated and sixteen racks)
// and writes eight texts of them, each into the seed folders of both configuration targets.
void ConfigurationFiles() {
  NullUi ui(MsgResult::Ok);
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    const std::string ext = "." + variant->fileExtension;
    ConfigImage empty;
    // The cleared image is the starting point that every other image here copies.
    ClearImage(empty, *variant);

    ConfigImage plant = empty;
    StoreModuleName(plant, "Line_7");
    // Option 1 is set only for a variant that has the push-pull option.
    plant.Options = variant->hasPushPullOption ? 1 : 0;
    plant.NumRacks = 3;
    // The empty fourth card in rack 0, the rack at byte address 250 and the direction byte 0xFF in
    // rack 2 put uncommon values in the plant seed.
    plant.Racks[0] = Rack(16, {{1, 0, 0}, {2, 0, 1}, {4, 0, 0}, {0, 0, 0}, {2, 16, 0}});
    plant.Racks[1] = Rack(250, {{1, 0, 1}, {4, 0, 1}});
    plant.Racks[2] = Rack(64, {{2, 16, 1}, {1, 0, 0}, {1, 0, 0xFF}});
    // Recomputed after the racks are set; the allocated copy gets its own recomputation after
    // allocation has changed it.
    UpdateCfgId(plant);
    ConfigImage allocated = plant;
    // Only the copy to be allocated has that 0xFF direction replaced by kDirInput; plant keeps it.
    allocated.Racks[2].IOTypeArray[2] = kDirInput;
    // Allocation runs on the copy, so plant stays without Logix addresses.
    AllocateLogixAddresses(allocated, *variant, ui);
    UpdateCfgId(allocated);

    // Sixteen full racks: the most the allocation and the export handle.
    ConfigImage full = empty;
    StoreModuleName(full, "Plant7 Line4");
    // Each rack is 2*3 + 1*9 = 15 digital bytes and 3*16 = 48 analog, and rack r starts at r*15.
    // Rack 0 covers bytes 0 to 14 and rack 15 covers 225 to 239, so the racks follow one another
    // without overlap.
    full.NumRacks = kMaxRacks;
    for (int r = 0; r < kMaxRacks; ++r)
      full.Racks[r] = Rack(static_cast<uint8_t>(r * 15), {{2, 0, 0},
                                                          {2, 0, 0},
                                                          {2, 0, 0},
                                                          {1, 0, 0},
                                                          {1, 0, 0},
                                                          {1, 0, 0},
                                                          {1, 0, 1},
                                                          {1, 0, 1},
                                                          {1, 0, 1},
                                                          {1, 16, 0},
                                                          {1, 16, 0},
                                                          {1, 16, 1}});
    UpdateCfgId(full);

    // Besides the plain texts: an LF-only copy, a UTF-8 byte-order mark in front, lines starting
    // with '#' and a blank line, and the first 1500 characters only (the whole text if it is
    // shorter).
    const std::pair<std::string, std::string> files[] = {
        {"empty" + ext, ConfigFileText(empty)},
        {"plant" + ext, ConfigFileText(plant)},
        {"allocated" + ext, ConfigFileText(allocated)},
        {"sixteen_racks" + ext, ConfigFileText(full)},
        {"allocated_lf" + ext, Lf(ConfigFileText(allocated))},
        {"bom_plant" + ext, "\xEF\xBB\xBF" + ConfigFileText(plant)},
        {"commented" + ext, "# saved by hand\n\n" + Lf(ConfigFileText(plant)) + "# end\n"},
        {"cut" + ext, ConfigFileText(plant).substr(0, 1500)},
    };
    // The same texts seed both the reader on its own and the whole offline pipeline.
    for (const auto& [name, text] : files) {
      Write("fuzz_config_reader", name, text);
      Write("fuzz_offline_pipeline", name, text);
    }
  }
}

// Writes heard records in the encoded form: the demo network, two networks built from cardfile
// text, and one raw HeardConfig written twice with two status values.
void HeardRecords() {
  // The encoded record is copied into a byte vector for Write.
  const auto record = [](std::span<const sim::HeardCardFile> network) {
    const sim::HeardBytes bytes = sim::EncodeHeardRecord(network);
    return Bytes(bytes.begin(), bytes.end());
  };
  Write("fuzz_heard", "demo.bin", record(sim::DemoNetwork()));
  std::vector<sim::HeardCardFile> network;
  std::string error;
  // Three racks, at byte addresses 0, 16 and 250, given one cardfile line each.
  sim::ParseNetworkText("cardfile 0 A16 A16 16 16 8 8\ncardfile 16 32 32 32 8\ncardfile 250 8 32\n",
                        network, error);
  Write("fuzz_heard", "three.bin", record(network));
  network.clear();
  std::string sixteen;
  // The same byte addresses as the sixteen-rack configuration seed: 0, 15, …, 225.
  for (int r = 0; r < kMaxRacks; ++r)
    sixteen += "cardfile " + std::to_string(r * 15) + " 16 16 16 8 8 8 8 8 8 A8 A8 A8\n";
  sim::ParseNetworkText(sixteen, network, error);
  Write("fuzz_heard", "sixteen.bin", record(network));
  // Value-initialised, so every field not set below stays zero.
  HeardConfig overlap{};
  overlap.Status = 1;
  overlap.RackCount = 2;
  overlap.Racks[0] = {16, 4, {0x33, 0, 0, 0, 0, 0}, {0x01, 0, 0, 0, 0, 0}};
  overlap.Racks[1] = {18, 1, {0x01, 0, 0, 0, 0, 0}, {}};
  // One buffer of kHeardConfigSize bytes is filled by both encodings; the second overwrites the
  // first after it is written.
  Bytes bytes(kHeardConfigSize);
  EncodeHeardConfig(overlap, bytes.data());
  Write("fuzz_heard", "overlap.bin", bytes);
  // scanning.bin differs from overlap.bin only in Status, 0 instead of 1.
  overlap.Status = 0;
  EncodeHeardConfig(overlap, bytes.data());
  Write("fuzz_heard", "scanning.bin", bytes);
}

// Every request the configurator sends, as the bridge receives it: the
// module's services through an Unconnected_Send over the backplane, and the
// bridge's own identity.
std::vector<std::pair<std::string, Bytes>> Requests() {
  const Bytes identityPath = {0x20, 0x01, 0x24, 0x01};
  const Bytes classPath = {0x20, 0xC6};
  const Bytes heardPath = {0x20, 0xC6, 0x24, 0x01, 0x30, 0x02};
  // The offset goes into the first four bytes, least significant byte first. A read appends the
  // length in the same way (8 bytes); a write leaves `length` zero bytes after the offset. For
  // example, chunk(6656, 168, true) is 172 bytes starting 00 1A 00 00, and chunk(256, 256, false)
  // is 00 01 00 00 00 01 00 00.
  const auto chunk = [](uint32_t offset, uint32_t length, bool write) {
    Bytes data(write ? 4 + length : 8);
    for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(offset >> (8 * i));
    if (!write)
      for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return data;
  };
  const std::vector<std::pair<std::string, Bytes>> module = {
      {"identity", EncodeMrRequest(0x01, identityPath, {})},
      {"heard", EncodeMrRequest(0x0E, heardPath, {})},
      {"start_edits", EncodeMrRequest(0x32, classPath, {})},
      {"abandon_edits", EncodeMrRequest(0x33, classPath, {})},
      {"auto_scan", EncodeMrRequest(0x34, classPath, {})},
      {"clear", EncodeMrRequest(0x35, classPath, {})},
      {"end_edits", EncodeMrRequest(0x36, classPath, {})},
      {"write_chunk", EncodeMrRequest(0x37, classPath, chunk(6656, 168, true))},
      {"read_chunk", EncodeMrRequest(0x38, classPath, chunk(256, 256, false))},
  };
  // Slot 3 of the backplane, where RequestsAndReplies inserts the simulated module.
  const PortHop slot[] = {PortHop::Slot(kPortBackplane, 3)};
  std::vector<std::pair<std::string, Bytes>> out;
  for (const auto& [name, request] : module)
    out.push_back({name, EncodeUnconnectedSend(5000, request, EncodeRoute(slot))});
  // The bridge's own identity is not wrapped in an Unconnected_Send, so the bridge answers it
  // itself.
  out.push_back({"bridge_identity", EncodeMrRequest(0x01, identityPath, {})});
  return out;
}

// Only the command and session are set; the other header fields keep EncapHeader's defaults, and
// EncodeEncap puts `data` after the header.
Bytes Message(uint16_t command, uint32_t session, const Bytes& data) {
  EncapHeader h;
  h.command = command;
  h.session = session;
  return EncodeEncap(h, data);
}

// Puts one mode byte before the input. The fuzz_sim_request seeds use 0 for a whole encapsulation
// byte stream, 1 for SendRRData data and 2 for a bare request.
Bytes WithMode(uint8_t mode, const Bytes& rest) {
  Bytes out{mode};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Plays every request against a simulated chassis holding one module in slot 3, whose heard record
// is the demo network. Each message and reply is saved as a seed of its own, and the messages and
// replies are also joined into one conversation per side.
void RequestsAndReplies() {
  sim::SimChassis chassis;
  sim::ModuleSettings settings;
  settings.scanPolls = 1;
  settings.heard = sim::EncodeHeardRecord(sim::DemoNetwork());
  chassis.Insert(3, std::make_unique<sim::SimModule>(settings));
  sim::SimConnection connection(chassis);
  std::vector<sim::SimOutput> out;

  // A whole conversation, as the byte streams of both sides.
  Bytes stream = Message(kCmdRegisterSession, 0, EncodeRegisterSession({}));
  connection.Feed(stream, out);
  // at(0) throws if the chassis gave no output, so the program stops rather than write seeds
  // without a session.
  const uint32_t session = DecodeEncapHeader(out.at(0).bytes)->session;
  Bytes replies = out.at(0).bytes;
  Write("fuzz_enip_reply", "register_session", out.at(0).bytes);
  for (const auto& [name, request] : Requests()) {
    const Bytes data = EncodeSendRRData(5, request);
    const Bytes message = Message(kCmdSendRRData, session, data);
    // Cleared before each Feed so that at(0) can only be output of this message.
    out.clear();
    connection.Feed(message, out);
    const Bytes& reply = out.at(0).bytes;
    // The message and its reply are appended in the same order, so both conversation seeds keep
    // step.
    stream.insert(stream.end(), message.begin(), message.end());
    replies.insert(replies.end(), reply.begin(), reply.end());
    Write("fuzz_sim_request", "data_" + name, WithMode(1, data));
    Write("fuzz_sim_request", "request_" + name, WithMode(2, request));
    Write("fuzz_enip_reply", "reply_" + name, reply);
  }
  // An error from the backplane: an empty slot.
  const PortHop empty[] = {PortHop::Slot(kPortBackplane, 9)};
  const Bytes toEmpty = EncodeUnconnectedSend(
      5000, EncodeMrRequest(0x01, Bytes{0x20, 0x01, 0x24, 0x01}, {}), EncodeRoute(empty));
  out.clear();
  // This request and its error reply are saved only as seeds of their own and do not join the
  // conversation.
  connection.Feed(Message(kCmdSendRRData, session, EncodeSendRRData(5, toEmpty)), out);
  Write("fuzz_enip_reply", "reply_empty_slot", out.at(0).bytes);
  Write("fuzz_sim_request", "request_empty_slot", WithMode(2, toEmpty));

  // ListIdentity needs no session and is kept outside the conversation as a stream seed of its
  // own.
  const Bytes listIdentity = Message(kCmdListIdentity, 0, {});
  out.clear();
  connection.Feed(listIdentity, out);
  Write("fuzz_enip_reply", "list_identity", out.at(0).bytes);
  Write("fuzz_sim_request", "stream_list_identity", WithMode(0, listIdentity));
  // UnRegisterSession is appended to the request stream but never fed, so the reply conversation
  // has no answer to it.
  const Bytes bye = Message(kCmdUnRegisterSession, session, {});
  stream.insert(stream.end(), bye.begin(), bye.end());
  Write("fuzz_sim_request", "stream_conversation", WithMode(0, stream));
  Write("fuzz_enip_reply", "conversation", replies);
}

}  // namespace

// Takes exactly one argument, the corpus folder, and exits with 2 otherwise. Files of the same
// names are overwritten, and other files in the folder are left alone.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  ConfigurationFiles();
  HeardRecords();
  RequestsAndReplies();
  return 0;
}
