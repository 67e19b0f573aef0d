#include "logix/tag_walk.h"

namespace krn {

namespace {

constexpr TagSection Points(CopyTableKind kind, uint8_t area, const char* namePart, char letter) {
  return {TagSection::Type::Points, kind, area, namePart, letter};
}

constexpr TagSection Fixed(TagSection::Type type) {
  return {type, kDigitalInput, kAreaNone, "", 0};
}

}  // namespace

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
