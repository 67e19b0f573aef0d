// The I/O list: the configuration as a commissioning document. A header
// that names the module and the configuration, then for each rack a table
// of its twelve slots with the tree's texts and, when asked, the alias tags
// of each slot's points exactly as Export Tags writes them for the given
// module slot. The same model feeds the HTML, the PDF and the printout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/image.h"
#include "config/module_variant.h"

namespace krn {

struct IoReportOptions {
  bool points = false;      // add each slot's alias tags
  unsigned moduleSlot = 0;  // the module's chassis slot in the tags' addresses
  std::string fileName;     // the configuration file, as the header shows it
  std::string date;         // when the list was made, as the header shows it
  // The configuration differs from its file (edited since it was opened or
  // saved): the header says so beside the file's name.
  bool unsavedChanges = false;
};

// One line of the header: "Configuration Signature", "5e0c11a2".
struct IoReportFact {
  std::string label;
  std::string value;
};

struct IoReportSlot {
  std::string_view letter;     // "A" to "L"
  std::string card;            // "16 bit Digital", "8 channel Analog", "Empty Slot"
  std::string_view direction;  // "Input", "Output", kNoDirection; empty for an empty slot
  std::string range;           // serial I/O bit addresses, "16 - 31"; empty for an empty slot
  std::string address;         // ControlLogix address text, or kNoAddress; empty for an empty slot
  bool occupied = false;
  bool hasDirection = false;
  bool hasAddress = false;
  // The slot's alias tags: points[firstPoint, firstPoint + pointCount).
  uint32_t firstPoint = 0;
  uint32_t pointCount = 0;
};

struct IoReportRack {
  std::string title;  // the tree's text, "Rack Address: 80"
  std::string range;  // the card file's serial I/O bit addresses, "80 - 127"
  std::array<IoReportSlot, kSlotsPerRack> slotRows;
};

// One alias line of Export Tags, kept as numbers: its texts follow from the
// names of its section (IoPointTag, IoPointAddress).
struct IoPoint {
  enum class Kind : uint8_t {
    Bit,      // "<name><n>" -> "<array><w>].<b>"
    Word,     // "<name><n>_Word" -> "<array><w>]", a digital card's whole word
    Channel,  // "<name><n>" -> "<array><w>]", an analog channel
  };
  Kind kind = Kind::Bit;
  uint8_t section = 0;         // index into IoReport::tagNames
  uint8_t bit = 0;             // Bit lines
  uint16_t tagNumber = 0;      // the number in the tag name
  uint16_t word = 0;           // the word index in the target array
  uint16_t cardPoint = 0;      // the card's point or channel, from 0
  uint16_t cardPointLast = 0;  // Word lines: the card's last point in that word
};

// A tag of the module itself (a status word, the scanner's control register),
// with the texts of the tag file.
struct IoModuleTag {
  std::string tag;          // "Line4_StatMasRxGood"
  std::string address;      // "local:3:S.Data[0]"
  std::string description;  // the tag file's description
};

// The names a section's tags are built from: "Line4_DI_Krn", "local:3:I.Data[".
struct IoTagNames {
  std::string namePrefix;
  std::string arrayPrefix;
};

struct IoReport {
  std::string title;     // "I/O List"
  std::string subtitle;  // the tree's module text
  std::vector<IoReportFact> facts;
  std::vector<IoReportRack> racks;
  bool withPoints = false;
  // With points: the module's own tags, in the tag file's order.
  std::vector<IoModuleTag> moduleTags;
  std::string moduleTagsNote;  // the line under their heading
  std::vector<IoTagNames> tagNames;
  std::vector<IoPoint> points;
};

// What an occupied slot shows without a direction or an address.
inline constexpr const char* kNoDirection = "No direction set";
inline constexpr const char* kNoAddress = "No address allocated";

// The column headings of the slot and point tables.
inline constexpr std::array<const char*, 5> kSlotColumns = {"Slot", "Card", "Direction",
                                                            "Serial I/O", "ControlLogix address"};
inline constexpr std::array<const char*, 3> kPointColumns = {"Point", "Tag", "Address"};
inline constexpr std::array<const char*, 3> kModuleTagColumns = {"Tag", "Address", "Description"};

// The heading of the module's own tags.
inline constexpr const char* kModuleTagsHeading = "Module tags";

// "plant.lkw (unsaved changes)": the header's file line.
inline constexpr const char* kUnsavedChanges = " (unsaved changes)";

IoReport BuildIoReport(const ConfigImage& image, const ModuleVariant& variant,
                       const IoReportOptions& options);

// "Slot A: 16 bit Digital Input", the heading of a slot's points.
std::string IoSlotHeading(const IoReportSlot& slot);
// Said in place of the points of an occupied slot that has none.
std::string IoSlotWithoutPoints(const IoReportSlot& slot);

// A point's texts: "3" (or "0-15 (word)" for a word), the tag name and its
// alias target, as Export Tags writes them.
std::string IoPointLabel(const IoPoint& point);
std::string IoPointTag(const IoReport& report, const IoPoint& point);
std::string IoPointAddress(const IoReport& report, const IoPoint& point);

}  // namespace krn
