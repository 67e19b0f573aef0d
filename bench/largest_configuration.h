// The largest configuration the benchmarks work on: sixteen racks with all
// twelve slots occupied, as much ControlLogix data as the build's areas
// take.
#pragma once

#include <string>

#include "config/image.h"
#include "config/module_variant.h"
#include "logix/allocation.h"
#include "silent_ui.h"

namespace krn::bench {

struct Card {
  uint8_t dslot, aslot, dir;
};

// Sixteen racks with all twelve slots occupied, 15 serial bytes each (240 of
// the 255), with as much ControlLogix data as the build's areas take: 16-
// and 8-bit digital inputs and outputs and analog cards with an 8-bit range.
inline ConfigImage LargestConfiguration(const ModuleVariant& v) {
  constexpr Card kScannerRack[kSlotsPerRack] = {{2, 0, 0}, {2, 0, 0},  {2, 0, 0},  {1, 0, 0},
                                                {1, 0, 0}, {1, 0, 0},  {1, 0, 1},  {1, 0, 1},
                                                {1, 0, 1}, {1, 16, 0}, {1, 16, 0}, {1, 16, 1}};
  // The monitor's outputs share S with the inputs that overflow I: every
  // second rack has a digital output in place of its analog output.
  constexpr Card kMonitorRackB[kSlotsPerRack] = {{2, 0, 0}, {2, 0, 0},  {2, 0, 0},  {1, 0, 0},
                                                 {1, 0, 0}, {1, 0, 0},  {1, 0, 1},  {1, 0, 1},
                                                 {1, 0, 1}, {1, 16, 0}, {1, 16, 0}, {1, 0, 1}};
  ConfigImage img;
  ClearImage(img, v);
  StoreModuleName(img, "Plant7_Line4");
  img.NumRacks = kMaxRacks;
  for (int r = 0; r < kMaxRacks; ++r) {
    RackRecord& rack = img.Racks[r];
    rack.ByteAddress = static_cast<uint8_t>(r * 15);
    const Card* cards = v.IsMonitor() && r % 2 == 1 ? kMonitorRackB : kScannerRack;
    for (int s = 0; s < kSlotsPerRack; ++s) {
      rack.DSlotLen[s] = cards[s].dslot;
      rack.ASlotLen[s] = cards[s].aslot;
      rack.IOTypeArray[s] = cards[s].dir;
      rack.DLen = static_cast<uint8_t>(rack.DLen + cards[s].dslot);
      rack.ALen = static_cast<uint8_t>(rack.ALen + cards[s].aslot);
    }
  }
  UpdateCfgId(img);
  return img;
}

// The same with its ControlLogix addresses allocated.
inline ConfigImage AllocatedLargest(const ModuleVariant& v) {
  ConfigImage img = LargestConfiguration(v);
  SilentUi ui;
  AllocateLogixAddresses(img, v, ui);
  return img;
}

}  // namespace krn::bench
