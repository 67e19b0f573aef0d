#include "logix/tag_walk.h"

namespace krn {

namespace {

constexpr TagSection Points(CopyTableKind kind, uint8_t area, const char* namePart, char letter) {
  return {TagSection::Type::Points, kind, area, namePart, letter};
}

constexpr TagSection Fixed(TagSection::Type type) {
  return {type, kDigitalInput, kAreaNone, "", 0};
}

constexpr ModuleTag Status(const char* namePart, const char* description, unsigned word) {
  return {namePart, description, 'S', word, -1};
}

constexpr ModuleTag kMonitorStatus[10] = {
    Status("_StatMasRxGood", "Number of good packets sent on SLM TX channel", 0),
    Status("_StatMasAbortErr", "Number of abort packets on SLM channel", 1),
    Status("_StatMasCrcErr", "Number of packets sent on SLM channel with CRC errors", 2),
    Status("_StatMasPacketLenErr", "Number of short packets received on SLM channel", 3),
    Status("_StatSlvRxGood", "Number of good packets sent on SIOM channel", 4),
    Status("_StatSlvAbortErr", "Number of aborted packets on SIOM channel", 5),
    Status("_StatSlvCrcErr", "Number of packets on SIOM channel with CRC errors", 6),
    Status("_StatSlvPacketLenErr", "Number of short packets received on SIOM channel", 7),
    Status("_StatOnlineCardFiles", "Number of on-line card files", 8),
    Status("_StatOfflineBitAddr",
           "Bit address of the first found (ascending order) rack that is not on-line", 9),
};

constexpr ModuleTag kScannerStatus[10] = {
    Status("_CLX_ConnStat1", "ControlLogix Connection Status -- FFFF H on error", 0),
    Status("_CLX_ConnStat2", "ControlLogix Connection Status -- FFFF H on error", 1),
    Status("_StatSlvTx", "Number of packets sent to serial card files", 2),
    Status("_StatSlvRxGood", "Number of packets received from serial card files", 3),
    Status("_StatSlvAbortErr", "Number of aborted packets from serial card files", 4),
    Status("_StatSlvCrcErr", "Number of packets sent by serial card files with CRC errors", 5),
    Status("_StatSlvToutErr", "Number of times a serial card file has not responded to the scanner",
           6),
    Status("_StatPacketLenErr", "Number of short packets received from card files.", 7),
    Status("_StatOnlineCardFiles", "Number of on-line card files", 8),
    Status("_StatOfflineBitAddr",
           "Bit address of the first found (ascending order) rack that is not on-line", 9),
};

constexpr ModuleTag kControlRegister[2] = {
    {"_KRNScanControl", "KRN-735 Scanner Control Register", 'O', 0, -1},
    {"_KRNScanControl_Reset", "Sends RESET messages to card files when this bit is set", 'O', 0, 0},
};

}  // namespace

ModuleTagList ModuleTags(const ModuleVariant& variant, TagSection::Type type) {
  switch (type) {
    case TagSection::Type::Status:
      return {variant.IsMonitor() ? kMonitorStatus : kScannerStatus, 10};
    case TagSection::Type::ControlRegister: return {kControlRegister, 2};
    case TagSection::Type::Points: break;
  }
  return {};
}

std::string ModuleTagTarget(const ModuleTag& tag, unsigned moduleSlot) {
  std::string target = TagArrayPrefix(tag.arrayLetter, moduleSlot) + std::to_string(tag.word) + "]";
  if (tag.bit >= 0) target += "." + std::to_string(tag.bit);
  return target;
}

TagSectionList TagSections(const ModuleVariant& variant, const TagExportOptions& options) {
  TagSectionList list;
  auto add = [&list](const TagSection& s) { list.items[list.count++] = s; };
  add(Points(kDigitalInput, kAreaInput, "_DI_Krn", 'I'));
  add(Points(kAnalogInput, kAreaInput, "_AI_Krn", 'I'));
  if (variant.IsMonitor()) {
    add(Fixed(TagSection::Type::Status));
    add(Points(kDigitalInput, kAreaStatus, "_DI_Krn", 'S'));
    add(Points(kAnalogInput, kAreaStatus, "_AI_Krn", 'S'));
    // What the monitor hears of the outputs, and the same words again as
    // aliases into a controller array the user's program may copy them to.
    add(Points(kDigitalOutput, variant.outputArea, "_MON_DO_Krn", 'S'));
    add(Points(kAnalogOutput, variant.outputArea, "_MON_AO_Krn", 'S'));
    add(Points(kDigitalOutput, variant.outputArea, "_DO_Krn", 0));
    add(Points(kAnalogOutput, variant.outputArea, "_AO_Krn", 0));
  } else {
    if (!(variant.hasInputOnlyExport && options.inputOnly)) {
      add(Fixed(TagSection::Type::ControlRegister));
      add(Points(kDigitalOutput, variant.outputArea, "_DO_Krn", 'O'));
      add(Points(kAnalogOutput, variant.outputArea, "_AO_Krn", 'O'));
    }
    add(Fixed(TagSection::Type::Status));
    add(Points(kDigitalInput, kAreaStatus, "_DI_Krn", 'S'));
    add(Points(kAnalogInput, kAreaStatus, "_AI_Krn", 'S'));
  }
  return list;
}

std::string TagArrayPrefix(char arrayLetter, unsigned moduleSlot) {
  if (arrayLetter == 0) return "TempKrnOutputArray[";
  return "local:" + std::to_string(moduleSlot) + ":" + arrayLetter + ".Data[";
}

TagSlotTable::TagSlotTable(const ConfigImage& image) : image_(image) {
  for (int r = 0; r < TagRackCount(image); ++r) {
    const auto refs = SlotEntryRefs(image.Racks[r]);
    for (int slot = 0; slot < kSlotsPerRack; ++slot)
      if (const auto& ref = refs[slot])
        slots_[r][slot] = {ref->kind, &image.Racks[r].Tables[ref->kind][ref->index]};
  }
}

}  // namespace krn
