// Texts and message-box titles of the module link and its transactions.
// Those that differ by build are made from the variant's words.
#pragma once

#include <string>
#include <string_view>

#include "config/module_variant.h"

namespace krn {

inline constexpr std::string_view kOperationCanceled = "Operation Canceled";
inline constexpr std::string_view kDriverNotFound = "Drvr Not Found";
inline constexpr std::string_view kCheckPatternNotFound =
    "Configuration is empty, Check Pattern Not Found";
inline constexpr std::string_view kAutoScanTimeout = "Timeout Waiting for Auto-Scan";
// Added to a report that ends a command after the module's configuration was
// cleared (a failed download, an auto-scan cancelled or timed out).
inline constexpr std::string_view kModuleLeftEmpty =
    "The module now holds no configuration. Download Config restores it.";
// Progress of the download before the module is cleared, and of the
// clearing.
inline constexpr std::string_view kStartingEdits = "Starting the module's edit";
inline constexpr std::string_view kClearingModule = "Clearing the module's configuration";
// Progress of the auto configuration before it polls.
inline constexpr std::string_view kStartingAutoScan =
    "Clearing the module's configuration and starting its auto-scan";
// Progress of the download once the module was cleared.
inline constexpr std::string_view kWritingFlash = "Writing the module's FLASH";
inline constexpr std::string_view kDownloadCannotBeCancelled =
    "The module's configuration was cleared: the download cannot be cancelled.";
// Ends the text of a heard-record reply shorter than the racks it announces.
inline constexpr std::string_view kHeardRecordIncomplete =
    "the module's heard record is incomplete";

// Titles of the transaction reports that are the same in both builds.
inline constexpr std::string_view kReadModuleConfigTitle = "Read Module Configuration";
inline constexpr std::string_view kStartEditsTitle = "Start Edits";

// "Sentry Module NOT Found at RSLinx Path '<route>'".
std::string ModuleNotFoundText(const ModuleVariant& variant, std::string_view routeText);
// "Sentry Module is NOT in Monitor Mode".
std::string WrongModeText(const ModuleVariant& variant);

std::string ClearFailedTitle(const ModuleVariant& variant);
std::string AutoScanFailedTitle(const ModuleVariant& variant);
std::string HeardReadFailedTitle(const ModuleVariant& variant);
std::string WriteFailedTitle(const ModuleVariant& variant);
std::string EndFailedTitle(const ModuleVariant& variant);

}  // namespace krn
