// Reading the module's configuration for a comparison: the same opening
// (path choice, identity check) and the same image reads as Upload Config,
// into an image of the caller's, never the document's. Nothing that changes
// the module is sent: no Start Edits, Clear, Write, End or Start Auto-Scan.
#pragma once

#include <string_view>

#include "config/image.h"
#include "config/user_interface.h"
#include "link/modulelink.h"

namespace krn {

// Title of the report of a failed read.
inline constexpr std::string_view kCompareWithModuleTitle = "Compare with Module";

enum class ModuleReadOutcome {
  Read,       // `moduleImage` holds the module's configuration
  NotOpened,  // the link could not be opened; the reason was shown
  Failed,     // the read failed; its text was shown under kCompareWithModuleTitle
};

// Opens the link when needed, reads the module's image into `moduleImage`
// and recomputes its Cfg Id as Upload does. On failure `moduleImage` is the
// empty image.
ModuleReadOutcome ReadModuleForComparison(ModuleLink& link, UserInterface& ui,
                                          ConfigImage& moduleImage);

}  // namespace krn
