#include "logix/comparison.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <utility>

#include "config/slot_kinds.h"
#include "logix/address_text.h"
#include "logix/tree_labels.h"

namespace krn {

namespace {

// The copy tables as the configuration file names them.
constexpr const char* kTableNames[kCopyTableCount] = {
    "Digital Input Copy Table", "Analog Input Copy Table", "Digital Output Copy Table",
    "Analog Output Copy Table"};

constexpr uint32_t kOnePushPullPerScanBit = 1u;

using Differences = std::vector<ConfigDifference>;

std::string Hex32(uint32_t value) {
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08x", unsigned{value});
  return buffer;
}

std::string HexBytes(const uint8_t* bytes, std::size_t size) {
  std::string text;
  char buffer[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : " %02x", unsigned{bytes[i]});
    text += buffer;
  }
  return text;
}

std::string Quoted(const std::string& text) {
  return '"' + text + '"';
}

// A copy-table entry as the configuration file writes it: Area, ClxOffset,
// SerialOffset, Length. The Area word's high byte is 0 in every
// configuration the system builds; when it is not, it shows in the number.
std::string EntryText(const CopyTableEntry& entry) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%u %u %u %u", entry.Area + entry.Reserved * 256u,
                unsigned{entry.ClxOffset}, unsigned{entry.SerialOffset}, unsigned{entry.Length});
  return buffer;
}

std::string EntryName(CopyTableKind kind, int index) {
  return std::string(kTableNames[kind]) + " entry " + std::to_string(index);
}

// The card's words with its stored lengths, for two cards the tree words
// alike (an analog card's DSlotLen is not part of its label).
std::string CardDetail(const RackRecord& rack, int slot) {
  return CardText(rack, slot) + " (DSlotLen " + std::to_string(rack.DSlotLen[slot]) +
         ", ASlotLen " + std::to_string(rack.ASlotLen[slot]) + ")";
}

// "0, 80, 120": the racks in their stored order, as bit addresses.
std::string RackOrder(const ConfigImage& image) {
  std::string text;
  for (int r = 0; r < RacksInUse(image); ++r) {
    if (r > 0) text += ", ";
    text += std::to_string(image.Racks[r].ByteAddress * 8u);
  }
  return text;
}

// The rack records after the last rack in use, from `from` on: "empty", or
// the signature of what they hold.
std::string UnusedRecordsText(const ConfigImage& image, int from) {
  uint32_t crc = 0;
  bool empty = true;
  for (int r = from; r < kMaxRacks; ++r) {
    std::array<uint8_t, kRackRecordSize> bytes{};
    EncodeRack(image.Racks[r], bytes.data());
    empty = empty && std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    crc = Crc32(bytes.data(), bytes.size(), crc);
  }
  return empty ? std::string("empty") : "holding data (CRC " + Hex32(crc) + ")";
}

// Racks paired by byte address: the k-th rack at an address in the first
// image with the k-th at that address in the second. Keyed by (address,
// occurrence), so iteration runs by address.
struct RackPairs {
  std::map<std::pair<int, int>, std::pair<int, int>> byAddress;  // -> indexes, -1 when absent
};

RackPairs PairRacks(const ConfigImage& first, const ConfigImage& second) {
  RackPairs pairs;
  for (int side = 0; side < 2; ++side) {
    const ConfigImage& image = side == 0 ? first : second;
    std::array<int, 256> seen{};
    for (int r = 0; r < RacksInUse(image); ++r) {
      const int address = image.Racks[r].ByteAddress;
      auto [it, inserted] = pairs.byAddress.try_emplace({address, seen[address]++}, -1, -1);
      (side == 0 ? it->second.first : it->second.second) = r;
    }
  }
  return pairs;
}

// The racks present in both images keep their relative order.
bool SameRackOrder(const RackPairs& pairs) {
  std::vector<std::pair<int, int>> both;
  for (const auto& [key, indexes] : pairs.byAddress)
    if (indexes.first >= 0 && indexes.second >= 0) both.push_back(indexes);
  std::sort(both.begin(), both.end());
  return std::is_sorted(both.begin(), both.end(),
                        [](const auto& x, const auto& y) { return x.second < y.second; });
}

void CompareModule(const ConfigImage& a, const ConfigImage& b, const ModuleVariant& variant,
                   const RackPairs& pairs, Differences& out) {
  const std::string where = "KRN735-" + variant.modeWord;
  const std::string nameA = ImageName(a), nameB = ImageName(b);
  if (nameA != nameB) {
    out.push_back({where, "name", Quoted(nameA), Quoted(nameB)});
  } else if (a.Name != b.Name) {
    // The same name with other bytes after its end.
    out.push_back({where, "stored name bytes",
                   HexBytes(reinterpret_cast<const uint8_t*>(a.Name.data()), kNameSize),
                   HexBytes(reinterpret_cast<const uint8_t*>(b.Name.data()), kNameSize)});
  }

  uint32_t otherOptionBits = ~0u;
  if (variant.hasPushPullOption) {
    const auto mode = [](uint32_t options) {
      return std::string((options & kOnePushPullPerScanBit) ? "One P-P per scan"
                                                            : "All P-P per scan");
    };
    if ((a.Options ^ b.Options) & kOnePushPullPerScanBit)
      out.push_back({where, "runtime option", mode(a.Options), mode(b.Options)});
    otherOptionBits = ~kOnePushPullPerScanBit;
  }
  if ((a.Options ^ b.Options) & otherOptionBits)
    out.push_back({where, "options", Hex32(a.Options), Hex32(b.Options)});

  if (a.CheckPattern != b.CheckPattern)
    out.push_back({where, "check pattern", Hex32(a.CheckPattern), Hex32(b.CheckPattern)});
  if (!SameRackOrder(pairs)) out.push_back({where, "rack order", RackOrder(a), RackOrder(b)});

  const int unusedFrom = std::max(RacksInUse(a), RacksInUse(b));
  if (!std::equal(a.Racks.begin() + unusedFrom, a.Racks.end(), b.Racks.begin() + unusedFrom))
    out.push_back({where, "unused rack records", UnusedRecordsText(a, unusedFrom),
                   UnusedRecordsText(b, unusedFrom)});
  if (a.Reserved != b.Reserved)
    out.push_back({where, "reserved bytes", HexBytes(a.Reserved.data(), a.Reserved.size()),
                   HexBytes(b.Reserved.data(), b.Reserved.size())});
  if (a.Checksum != b.Checksum)
    out.push_back({where, "checksum", Hex32(a.Checksum), Hex32(b.Checksum)});
}

void CompareRacks(const RackRecord& a, const RackRecord& b, Differences& out) {
  const std::string where = RackLabel(a);
  const auto number = [](unsigned v) { return std::to_string(v); };
  if (a.DLen != b.DLen) out.push_back({where, "DLen", number(a.DLen), number(b.DLen)});
  if (a.ALen != b.ALen) out.push_back({where, "ALen", number(a.ALen), number(b.ALen)});
  if (a.Reserved != b.Reserved)
    out.push_back({where, "reserved byte", number(a.Reserved), number(b.Reserved)});

  // Entries compared slot by slot; the others are compared place by place.
  std::array<std::array<bool, kCopyTableEntries>, kCopyTableCount> comparedA{}, comparedB{};
  const auto refsA = SlotEntryRefs(a);
  const auto refsB = SlotEntryRefs(b);
  for (int slot = 0; slot < kSlotsPerRack; ++slot) {
    // Texts are made only for what differs.
    const auto slotWhere = [&] { return where + ", " + SlotName(slot); };
    if (a.DSlotLen[slot] != b.DSlotLen[slot] || a.ASlotLen[slot] != b.ASlotLen[slot]) {
      const std::string cardA = CardText(a, slot), cardB = CardText(b, slot);
      if (cardA != cardB)
        out.push_back({slotWhere(), "card", cardA, cardB});
      else
        out.push_back({slotWhere(), "card", CardDetail(a, slot), CardDetail(b, slot)});
    }

    // A card put in or taken out says enough about that slot's direction.
    if (SlotOccupied(a, slot) == SlotOccupied(b, slot) &&
        a.IOTypeArray[slot] != b.IOTypeArray[slot])
      out.push_back({slotWhere(), "direction", DirectionText(a.IOTypeArray[slot]),
                     DirectionText(b.IOTypeArray[slot])});

    // The ControlLogix address only where both slots have one; a slot
    // without a direction shows "Undefined", which its direction explains.
    const auto& refA = refsA[slot];
    const auto& refB = refsB[slot];
    if (!refA || !refB) continue;
    comparedA[refA->kind][refA->index] = true;
    comparedB[refB->kind][refB->index] = true;
    const CopyTableEntry& entryA = a.Tables[refA->kind][refA->index];
    const CopyTableEntry& entryB = b.Tables[refB->kind][refB->index];
    if (entryA == entryB && IsAnalogKind(refA->kind) == IsAnalogKind(refB->kind)) continue;
    const std::string addressA = FormatLogixAddress(entryA, IsAnalogKind(refA->kind));
    const std::string addressB = FormatLogixAddress(entryB, IsAnalogKind(refB->kind));
    if (addressA != addressB) {
      out.push_back({slotWhere(), "Clx Addr", addressA, addressB});
    } else if (entryA != entryB) {
      if (refA->kind == refB->kind && refA->index == refB->index)
        out.push_back({slotWhere(), EntryName(refA->kind, refA->index), EntryText(entryA),
                       EntryText(entryB)});
      else
        out.push_back({slotWhere(), "copy-table entry",
                       EntryName(refA->kind, refA->index) + ": " + EntryText(entryA),
                       EntryName(refB->kind, refB->index) + ": " + EntryText(entryB)});
    }
  }

  for (int kind = 0; kind < kCopyTableCount; ++kind) {
    for (int index = 0; index < kCopyTableEntries; ++index) {
      if (comparedA[kind][index] || comparedB[kind][index]) continue;
      const CopyTableEntry& entryA = a.Tables[kind][index];
      const CopyTableEntry& entryB = b.Tables[kind][index];
      if (entryA != entryB)
        out.push_back({where, EntryName(static_cast<CopyTableKind>(kind), index), EntryText(entryA),
                       EntryText(entryB)});
    }
  }
}

}  // namespace

std::string CardText(const RackRecord& rack, int slot) {
  if (!SlotOccupied(rack, slot)) return "Empty Slot";
  if (SlotAnalog(rack, slot)) return "8 channel Analog";
  return std::to_string(rack.DSlotLen[slot] * 8u) + " bit Digital";
}

std::string DirectionText(uint8_t direction) {
  switch (direction) {
    case kDirInput: return "Input";
    case kDirOutput: return "Output";
    case kDirUndefined: return "Undefined";
    default: return "Undefined (" + std::to_string(direction) + ")";
  }
}

ConfigComparison CompareConfigurations(const ConfigImage& first, const ConfigImage& second,
                                       const ModuleVariant& variant) {
  ConfigComparison result;
  result.firstCfgId = first.CfgId;
  result.secondCfgId = second.CfgId;
  const RackPairs pairs = PairRacks(first, second);
  CompareModule(first, second, variant, pairs, result.differences);
  for (const auto& [key, indexes] : pairs.byAddress) {
    const auto [a, b] = indexes;
    if (a >= 0 && b >= 0) {
      CompareRacks(first.Racks[a], second.Racks[b], result.differences);
    } else {
      const RackRecord& rack = a >= 0 ? first.Racks[a] : second.Racks[b];
      result.differences.push_back({RackLabel(rack), "rack", a >= 0 ? "present" : "missing",
                                    a >= 0 ? "missing" : "present"});
    }
  }
  return result;
}

std::string DifferenceLine(const ConfigDifference& difference) {
  return difference.where + ": " + difference.what + ": " + difference.first + " -> " +
         difference.second;
}

std::string CfgIdLine(const ConfigComparison& comparison) {
  if (comparison.Same()) return "Same configuration, Cfg Id: " + Hex32(comparison.firstCfgId);
  return "Cfg Id: " + Hex32(comparison.firstCfgId) + " -> " + Hex32(comparison.secondCfgId);
}

std::string ComparisonText(const ConfigComparison& comparison) {
  std::string text;
  for (const ConfigDifference& difference : comparison.differences)
    text += DifferenceLine(difference) + '\n';
  text += CfgIdLine(comparison) + '\n';
  return text;
}

}  // namespace krn
