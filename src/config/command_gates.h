// The refusals that gate commands, in one place for the tree view, the main
// window, the transactions and the command line. Each shows its numbered
// refusal (OK and Cancel, no icon; the command ends whatever the answer) and
// returns false; the first failing check is the only one shown.
#pragma once

#include "config/image.h"
#include "config/module_variant.h"
#include "config/user_interface.h"

namespace krn {

// The one test of whether Export Tags may run: every occupied slot has a
// direction and a ControlLogix address.
bool ExportTagsMayRun(const ConfigImage& image);

// 151 when a slot has no direction (before an allocation).
bool DirectionsGate(const ConfigImage& image, UserInterface& ui);
// 151, then 165 when a slot has no ControlLogix address (Export Tags).
bool ExportTagsGate(const ConfigImage& image, const ModuleVariant& variant, UserInterface& ui);
// 202 for the empty configuration, then as ExportTagsGate (Download).
bool DownloadMayRun(const ConfigImage& image, const ModuleVariant& variant, UserInterface& ui);

}  // namespace krn
