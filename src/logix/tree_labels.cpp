#include "logix/tree_labels.h"

#include <cstdio>

#include "config/slot_kinds.h"
#include "logix/address_text.h"
#include "util/format.h"

namespace krn {

namespace {

// One occupied slot's label from its parts.
std::string OccupiedSlotLabel(const std::string& name, const SlotText& t) {
  char buf[192];
  if (t.direction == nullptr) {
    if (t.analog)
      std::snprintf(buf, sizeof buf,
                    "%s, Analog (unknown direction), 8 channel - Clx Addr: Undefined",
                    name.c_str());
    else
      std::snprintf(buf, sizeof buf,
                    "%s, Digital (unknown direction), %u bit - Clx Addr: Undefined", name.c_str(),
                    t.bits);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%s,%s%s %s(%d - %d) - Clx Addr: %s", name.c_str(),
                t.analog ? " " : "  ", t.card.c_str(), t.direction, int{t.first}, int{t.last},
                t.address.c_str());
  return buf;
}

// "16 bit Digital"; the card sizes the racks have are spelled out, as the
// tree and the I/O list name every slot.
std::string DigitalCardText(unsigned bits) {
  switch (bits) {
    case 8: return "8 bit Digital";
    case 16: return "16 bit Digital";
    case 32: return "32 bit Digital";
    default: return std::to_string(bits) + " bit Digital";
  }
}

// The parts of one occupied slot, given the first bit address of its range.
void OccupiedSlotText(SlotText& t, const RackRecord& rack, int slot, uint16_t first,
                      const std::optional<SlotEntryRef>& ref) {
  t.occupied = true;
  t.analog = rack.ASlotLen[slot] != 0;
  t.bits = rack.DSlotLen[slot] * 8u;
  t.card = t.analog ? "8 channel Analog" : DigitalCardText(t.bits);
  // First and last are 16-bit values; the range follows from DSlotLen, also
  // for an analog card.
  t.first = first;
  t.last = static_cast<uint16_t>(first + t.bits - 1u);
  const uint8_t dir = rack.IOTypeArray[slot];
  if (dir != kDirInput && dir != kDirOutput) {
    t.address = "Undefined";
    return;
  }
  t.direction = dir == kDirInput ? "Input" : "Output";
  t.address = ref ? FormatLogixAddress(rack.Tables[ref->kind][ref->index], t.analog) : "Undefined";
  t.hasAddress = t.address != "Undefined";
}

}  // namespace

std::string ModuleLabel(const ConfigImage& image, const ModuleVariant& variant) {
  const std::string name = ImageName(image);
  if (variant.hasPushPullOption)
    return Format("KRN735-%s(%s), Mode:%s, Configuration Signature (%08x)",
                  variant.modeWord.c_str(), name.c_str(), RuntimeOptionText(image).c_str(),
                  unsigned{image.CfgId});
  else
    return Format("KRN735-%s(%s), Configuration Signature (%08x)", variant.modeWord.c_str(),
                  name.c_str(), unsigned{image.CfgId});
}

std::string RackLabel(const RackRecord& rack) {
  return "Rack Address: " + std::to_string(rack.ByteAddress * 8u);
}

std::string SlotName(int slot) {
  return std::string("Slot ") + static_cast<char>('A' + slot);
}

std::string RuntimeOptionText(const ConfigImage& image) {
  return (image.Options & 1u) != 0 ? "One P-P per scan" : "All P-P per scan";
}

std::array<SlotText, kSlotsPerRack> SlotTexts(const RackRecord& rack) {
  std::array<SlotText, kSlotsPerRack> texts;
  uint16_t next = static_cast<uint16_t>(rack.ByteAddress * 8u);
  // Each slot's entry, found for all twelve in one pass.
  const auto refs = SlotEntryRefs(rack);
  for (int slot = 0; slot < kSlotsPerRack; ++slot) {
    if (!SlotOccupied(rack, slot)) {
      texts[slot].card = "Empty Slot";
      continue;
    }
    OccupiedSlotText(texts[slot], rack, slot, next, refs[slot]);
    // Every occupied slot moves the range on, with or without a direction.
    next = static_cast<uint16_t>(next + rack.DSlotLen[slot] * 8u);
  }
  return texts;
}

std::array<std::string, kSlotsPerRack> SlotLabels(const RackRecord& rack) {
  std::array<std::string, kSlotsPerRack> labels;
  const auto texts = SlotTexts(rack);
  for (int slot = 0; slot < kSlotsPerRack; ++slot)
    labels[slot] = texts[slot].occupied ? OccupiedSlotLabel(SlotName(slot), texts[slot])
                                        : SlotName(slot) + " - " + texts[slot].card;
  return labels;
}

std::string SlotLabel(const RackRecord& rack, int slot) {
  return SlotLabels(rack)[slot];
}

TreeImage SlotImage(const RackRecord& rack, int slot) {
  if (!SlotOccupied(rack, slot)) return kImageEmptySlot;
  switch (rack.IOTypeArray[slot]) {
    case kDirInput: return kImageInputSlot;
    case kDirOutput: return kImageOutputSlot;
    default: return kImageUndefinedSlot;
  }
}

}  // namespace krn
