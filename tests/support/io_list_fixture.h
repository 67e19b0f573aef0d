// The I/O list's fixture: every card kind in both directions, an empty
// slot, slots without a direction, a slot without a ControlLogix address,
// and so many analog inputs that the last rack's move on from I.Data into
// S.Data.
#pragma once

#include "logix/allocation.h"
#include "support/config_builder.h"
#include "support/recording_ui.h"

namespace krn::test {

inline constexpr Card kAI8{1, 16, kDirInput};    // analog card with an 8-bit range
inline constexpr Card kAO32{4, 16, kDirOutput};  // analog card with a 32-bit range

// Rack 0 at bit address 0: A DI8, B DI16, C DI32, D DO8, E DO16, F DO32,
//   G AI, H AO, I AI (8-bit range), J AO (32-bit range), K empty, L a
//   16-bit card whose direction was cleared after the allocation.
// Racks 1 and 2 at 240 and 360: twelve analog inputs each.
// Rack 3 at 480: A-E analog inputs (in S.Data), F DI8, G DO16, H an analog
//   card whose direction was cleared, I a 16-bit input turned into an
//   output after the allocation (so without address), J-L empty.
// With `complete`, the three slots keep their directions and addresses, so
// that Export Tags takes the configuration.
inline ConfigImage IoListFixture(const ModuleVariant& v, bool complete = false) {
  const Card a = kAI8;
  ConfigImage img =
      ConfigBuilder(v)
          .Name("Line4")
          .Rack(0, {kDI8, kDI16, kDI32, kDO8, kDO16, kDO32, kAI, kAO, kAI8, kAO32, kEmpty, kDI16})
          .Rack(30, {a, a, a, a, a, a, a, a, a, a, a, a})
          .Rack(45, {a, a, a, a, a, a, a, a, a, a, a, a})
          .Rack(60, {a, a, a, a, a, kDI8, kDO16, a, kDI16})
          .Build();
  RecordingUi ui;
  if (!AllocateLogixAddresses(img, v, ui)) return {};
  if (complete) {
    UpdateCfgId(img);
    return img;
  }
  // Each changed slot is the last of its kind in its rack, so the others
  // keep their entries.
  img.Racks[0].IOTypeArray[11] = kDirUndefined;
  img.Racks[3].IOTypeArray[7] = kDirUndefined;
  img.Racks[3].IOTypeArray[8] = kDirOutput;
  UpdateCfgId(img);
  return img;
}

}  // namespace krn::test
