// Configurations built in code for the tests, card by card:
//
//   ConfigImage img = ConfigBuilder(MonitorVariant())
//                         .Name("Line4")
//                         .Rack(2, {kDI16, kDI8, kAI, kDO8})
//                         .Rack(20, {kEmpty, kAO})
//                         .Entries(kAnalogOutput, {{kAreaStatus, 0, 20, 9, 16}})
//                         .Build();
//
// and the configurations several tests share: SampleImage (the one saved
// in tests/data/config), MixedRack, RandomImage, and the heard record a
// module would report for a configuration's racks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/heard_config.h"
#include "config/image.h"
#include "config/module_variant.h"
#include "config/racks.h"
#include "support/recording_ui.h"

namespace krn::test {

// What a slot holds: its DSlotLen, ASlotLen and direction (IOTypeArray).
struct Card {
  uint8_t dslot;
  uint8_t aslot;
  uint8_t dir;
};

inline constexpr Card kEmpty{0, 0, kDirUndefined};
inline constexpr Card kDI8{1, 0, kDirInput};
inline constexpr Card kDI16{2, 0, kDirInput};
inline constexpr Card kDI32{4, 0, kDirInput};
inline constexpr Card kDO8{1, 0, kDirOutput};
inline constexpr Card kDO16{2, 0, kDirOutput};
inline constexpr Card kDO32{4, 0, kDirOutput};
inline constexpr Card kAI{2, 16, kDirInput};
inline constexpr Card kAO{2, 16, kDirOutput};
inline constexpr Card kD16Undefined{2, 0, kDirUndefined};
inline constexpr Card kAUndefined{2, 16, kDirUndefined};

// A rack at `byteAddress` with the cards in slots A, B, ... as listed; the
// slots after the last card are empty, and empty slots have no direction
// (as auto-configuration leaves them). DLen and ALen are the sums of the
// slots.
inline RackRecord MakeRack(uint8_t byteAddress, const std::vector<Card>& cards) {
  RackRecord r;
  r.ByteAddress = byteAddress;
  r.IOTypeArray.fill(kDirUndefined);
  const std::size_t n = std::min<std::size_t>(cards.size(), kSlotsPerRack);
  for (std::size_t slot = 0; slot < n; ++slot) {
    const Card& c = cards[slot];
    r.DSlotLen[slot] = c.dslot;
    r.ASlotLen[slot] = c.aslot;
    r.IOTypeArray[slot] = c.dir;
    r.DLen = static_cast<uint8_t>(r.DLen + c.dslot);
    r.ALen = static_cast<uint8_t>(r.ALen + c.aslot);
  }
  return r;
}

class ConfigBuilder {
 public:
  // The build's empty configuration: no racks, no name, Options 0.
  explicit ConfigBuilder(const ModuleVariant& variant) : variant_(variant) {
    ClearImage(image_, variant);
  }

  ConfigBuilder& Name(std::string_view name) {
    StoreModuleName(image_, name);
    return *this;
  }
  ConfigBuilder& Options(uint32_t options) {
    image_.Options = options;
    return *this;
  }

  // Appends a rack (at most sixteen).
  ConfigBuilder& Rack(uint8_t byteAddress, const std::vector<Card>& cards) {
    return Rack(MakeRack(byteAddress, cards));
  }
  ConfigBuilder& Rack(const RackRecord& rack) {
    if (image_.NumRacks < kMaxRacks) {
      image_.Racks[image_.NumRacks++] = rack;
    } else {
      ADD_FAILURE() << "a configuration holds at most " << kMaxRacks << " racks";
    }
    return *this;
  }

  // Puts `card` into `slot` (0 for A) of the last rack; DLen and ALen follow.
  ConfigBuilder& Slot(int slot, Card card) {
    RackRecord& r = LastRack();
    r.DLen = static_cast<uint8_t>(r.DLen - r.DSlotLen[slot] + card.dslot);
    r.ALen = static_cast<uint8_t>(r.ALen - r.ASlotLen[slot] + card.aslot);
    r.DSlotLen[slot] = card.dslot;
    r.ASlotLen[slot] = card.aslot;
    r.IOTypeArray[slot] = card.dir;
    return *this;
  }

  // Sets the last rack's entries of one copy table, from entry 0 on.
  ConfigBuilder& Entries(CopyTableKind table, std::initializer_list<CopyTableEntry> entries) {
    std::copy(entries.begin(), entries.end(), LastRack().Tables[table].begin());
    return *this;
  }

  // Every slot of every rack so far without direction, as auto-configuration
  // leaves them.
  ConfigBuilder& WithoutDirections() {
    for (RackRecord& r : image_.Racks) r.IOTypeArray.fill(kDirUndefined);
    return *this;
  }

  // The racks of a heard record, built as auto-configuration builds them
  // (named "Auto_Scan", no directions, no addresses).
  ConfigBuilder& Heard(const HeardConfig& heard) {
    RecordingUi ui;
    EXPECT_TRUE(BuildFromHeard(image_, heard, variant_, ui))
        << (ui.messages.empty() ? "" : ui.messages[0].text);
    return *this;
  }

  // The configuration with its signature (CfgId) computed.
  ConfigImage Build() const {
    ConfigImage img = image_;
    UpdateCfgId(img);
    return img;
  }

 private:
  RackRecord& LastRack() {
    if (image_.NumRacks == 0) ADD_FAILURE() << "no rack yet";
    return image_.Racks[image_.NumRacks == 0 ? 0 : image_.NumRacks - 1];
  }

  const ModuleVariant& variant_;
  ConfigImage image_;
};

// The rack at byte address 2 with a 16-bit digital input in slot A, an
// 8-bit digital input in B, an analog input in C and an 8-bit digital
// output in D (DLen 6, ALen 16). Named "Line4" and placed in slot 3, it
// gives the tag exports in tests/data/logix.
inline RackRecord MixedRack() {
  return MakeRack(2, {kDI16, kDI8, kAI, kDO8});
}

// A small configuration that looks like a real plant, saved as
// tests/data/config/sample.lkw and sample.pcw: rack 0 at byte 16 (8-, 16-
// and 32-bit digital cards and an analog input), rack 1 at byte 250 (two
// digital outputs); every slot with a direction and a ControlLogix address,
// the push-pull option set where the build has it.
inline ConfigImage SampleImage(const ModuleVariant& variant, std::string_view name = "Line_7") {
  return ConfigBuilder(variant)
      .Name(name)
      .Options(variant.hasPushPullOption ? 1u : 0u)
      .Rack(16, {kDI8, kDO16, kDI32, kEmpty, kAI})
      .Entries(kDigitalInput, {{1, 0, 0, 0, 1}, {1, 0, 2, 3, 4}})
      .Entries(kDigitalOutput, {{2, 0, 0, 1, 2}})
      .Entries(kAnalogInput, {{1, 0, 6, 9, 16}})
      .Rack(250, {kDO8, kDO32})
      .Entries(kDigitalOutput, {{2, 0, 2, 0, 1}, {2, 0, 4, 1, 4}})
      .Build();
}

// Any values in every written field; names of 0 to 17 bytes of any
// character except NUL and line ends (they cannot come from the dialog).
inline ConfigImage RandomImage(const ModuleVariant& variant, std::mt19937& rng) {
  auto byte = [&] { return static_cast<uint8_t>(rng()); };
  auto word = [&] { return static_cast<uint16_t>(rng()); };
  ConfigImage img = ConfigBuilder(variant).Build();
  img.NumRacks = static_cast<uint32_t>(rng() % (kMaxRacks + 1));
  img.Options = static_cast<uint32_t>(rng());
  const auto nameLength = rng() % kNameSize;
  for (std::size_t i = 0; i < nameLength; ++i) {
    char c;
    do c = static_cast<char>(byte());
    while (c == '\0' || c == '\n' || c == '\r');
    img.Name[i] = c;
  }
  if (rng() % 4 == 0) std::fill(img.Name.begin(), img.Name.begin() + nameLength, ' ');
  for (uint32_t r = 0; r < img.NumRacks; ++r) {
    RackRecord& rack = img.Racks[r];
    rack.ByteAddress = byte();
    rack.DLen = byte();
    rack.ALen = byte();
    for (int s = 0; s < kSlotsPerRack; ++s) {
      rack.DSlotLen[s] = byte();
      rack.ASlotLen[s] = byte();
      rack.IOTypeArray[s] = byte();
    }
    for (auto& table : rack.Tables)
      for (auto& e : table) e = {byte(), 0, word(), word(), word()};
  }
  UpdateCfgId(img);
  return img;
}

// The heard record a module reports for the configuration's racks: their
// byte addresses, DLen, slot size codes (1, 3, 15 for 1, 2, 4 bytes) and
// analog flags, with the auto-scan complete.
inline HeardConfig HeardOf(const ConfigImage& image) {
  HeardConfig h;
  h.Status = 1;
  h.RackCount = static_cast<uint16_t>(std::min<uint32_t>(image.NumRacks, kMaxRacks));
  for (int r = 0; r < h.RackCount; ++r) {
    const RackRecord& rack = image.Racks[r];
    HeardRack& heard = h.Racks[r];
    heard.ByteAddress = rack.ByteAddress;
    heard.DLen = rack.DLen;
    for (int s = 0; s < kSlotsPerRack; ++s) {
      const uint8_t d = rack.DSlotLen[s];
      const uint8_t code = d == 1 ? 1 : d == 2 ? 3 : d == 4 ? 15 : 0;
      const int shift = s % 2 == 0 ? 0 : 4;
      heard.SlotCodes[s / 2] = static_cast<uint8_t>(heard.SlotCodes[s / 2] | code << shift);
      if (rack.ASlotLen[s] != 0)
        heard.SlotAnalog[s / 2] = static_cast<uint8_t>(heard.SlotAnalog[s / 2] | 1 << shift);
    }
  }
  return h;
}

// A heard record as the module sends it (kHeardConfigSize bytes).
inline std::string HeardRecordBytes(const HeardConfig& heard) {
  std::string bytes(kHeardConfigSize, '\0');
  EncodeHeardConfig(heard, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

}  // namespace krn::test
