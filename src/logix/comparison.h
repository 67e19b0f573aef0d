// The comparison of two configuration images of the same program: the
// document with the module's FLASH, or two configuration files. Each
// difference says where it lies (the module, a rack, a slot), what differs
// and the two values, in the words of the configuration tree. Racks are
// matched by their byte address, not by their place in the image, so a rack
// deleted in the middle shows as one rack missing.
//
// Lines read "<where>: <what>: <first> -> <second>", for instance
//   Rack Address: 80, Slot B: direction: Input -> Output
//   KRN735-Monitor: name: "Line4" -> "Line5"
//   Rack Address: 120: rack: present -> missing
// and the last line compares the Cfg Ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/image.h"
#include "config/module_variant.h"

namespace krn {

struct ConfigDifference {
  std::string where;   // "KRN735-Monitor", "Rack Address: 80", "Rack Address: 80, Slot B"
  std::string what;    // "name", "card", "direction", "Clx Addr", "rack", ...
  std::string first;   // the value in the first image
  std::string second;  // the value in the second image
  bool operator==(const ConfigDifference&) const = default;
};

struct ConfigComparison {
  std::vector<ConfigDifference> differences;  // module first, then racks by address
  uint32_t firstCfgId = 0;
  uint32_t secondCfgId = 0;

  // Nothing differs and the signatures agree.
  bool Same() const { return differences.empty() && firstCfgId == secondCfgId; }
};

// Compares `first` with `second` field by field. Every byte the signature
// covers is looked at, so two images whose signatures differ always give at
// least one difference (beside the Cfg Id line).
ConfigComparison CompareConfigurations(const ConfigImage& first, const ConfigImage& second,
                                       const ModuleVariant& variant);

// "<where>: <what>: <first> -> <second>".
std::string DifferenceLine(const ConfigDifference& difference);

// "Cfg Id: 0a1b2c3d -> 5e0c11a2", or "Same configuration, Cfg Id: 5e0c11a2".
std::string CfgIdLine(const ConfigComparison& comparison);

// Every difference line, then the Cfg Id line, each ended by '\n'.
std::string ComparisonText(const ConfigComparison& comparison);

// The tree's words for a slot's card ("16 bit Digital", "8 channel Analog",
// "Empty Slot") and for a direction value ("Input", "Output", "Undefined").
std::string CardText(const RackRecord& rack, int slot);
std::string DirectionText(uint8_t direction);

}  // namespace krn
