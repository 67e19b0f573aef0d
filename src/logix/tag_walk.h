// The rules by which the tag export names the module's data: which sections
// the file has and in which order, which cards each section writes, the
// point number each card's lines start from, and the lines of a card with
// their word and bit. The tag export writer and the I/O list walk the same
// rules, so that the two never disagree.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "config/image.h"
#include "config/module_variant.h"
#include "config/slot_kinds.h"
#include "logix/tag_export.h"

namespace krn {

// One section of the tag export file.
struct TagSection {
  enum class Type : uint8_t { Points, Status, ControlRegister };
  Type type = Type::Points;
  // Points sections: the slot kind, the area whose entries the section
  // writes, the name part after the module name ("_DI_Krn") and the letter
  // of the target array ('I', 'S', 'O'; 0 for TempKrnOutputArray).
  CopyTableKind kind = kDigitalInput;
  uint8_t area = kAreaNone;
  const char* namePart = "";
  char arrayLetter = 0;
};

struct TagSectionList {
  std::array<TagSection, 9> items{};
  int count = 0;
  const TagSection* begin() const { return items.data(); }
  const TagSection* end() const { return items.data() + count; }
};

// The build's sections in file order.
TagSectionList TagSections(const ModuleVariant& variant, const TagExportOptions& options);

// A tag of the module itself, outside every slot: a status word, or the
// scanner's control register and its reset bit.
struct ModuleTag {
  const char* namePart;     // after the module name, "_StatMasRxGood"
  const char* description;  // the DESCRIPTION column
  char arrayLetter;         // 'S' or 'O'
  unsigned word;
  int bit;  // -1: the whole word
};

struct ModuleTagList {
  const ModuleTag* first = nullptr;
  int count = 0;
  const ModuleTag* begin() const { return first; }
  const ModuleTag* end() const { return first + count; }
};

// The tags of a Status or ControlRegister section in file order; none for a
// Points section.
ModuleTagList ModuleTags(const ModuleVariant& variant, TagSection::Type type);

// A module tag's target: "local:3:S.Data[0]", "local:3:O.Data[0].0".
std::string ModuleTagTarget(const ModuleTag& tag, unsigned moduleSlot);

// The start of a section's targets: "local:3:I.Data[" for array letter 'I'
// and module slot 3, "TempKrnOutputArray[" for letter 0.
std::string TagArrayPrefix(char arrayLetter, unsigned moduleSlot);

// The racks in use, at most kMaxRacks.
inline int TagRackCount(const ConfigImage& image) {
  return static_cast<int>(std::min<uint32_t>(image.NumRacks, kMaxRacks));
}

// Every slot's kind and copy-table entry, found once for all sections.
class TagSlotTable {
 public:
  explicit TagSlotTable(const ConfigImage& image);

  const ConfigImage& Image() const { return image_; }
  // The slot's entry when the slot is of that kind, else null.
  const CopyTableEntry* Entry(int rack, int slot, CopyTableKind kind) const {
    const SlotEntry& s = slots_[rack][slot];
    return s.entry != nullptr && s.kind == kind ? s.entry : nullptr;
  }

 private:
  struct SlotEntry {
    CopyTableKind kind = kDigitalInput;
    const CopyTableEntry* entry = nullptr;
  };
  const ConfigImage& image_;
  SlotEntry slots_[kMaxRacks][kSlotsPerRack];
};

// A card that a points section writes: its first point number, its points
// (digital) or channels (analog), and the word and bit its data starts at.
struct TagCard {
  int rack = 0;
  int slot = 0;
  uint16_t firstPoint = 0;
  unsigned count = 0;
  unsigned word = 0;
  unsigned bit = 0;  // 0 or 8; always 0 for analog
};

// The bytes of data a section writes for a card: the entry's Length, but
// never more than the card itself holds, so that a damaged entry cannot
// name points of the next card.
inline unsigned TagCardBytes(const RackRecord& rack, int slot, CopyTableKind kind,
                             const CopyTableEntry& e) {
  return std::min<unsigned>(e.Length, SlotLengthForKind(rack, slot, kind));
}

// Calls fn(const TagCard&) for each card a points section writes, rack by
// rack and slot by slot. Point numbers are serial bit addresses: a digital
// section moves them on by every card's size, written or not; an analog
// section moves them on by a written card's channels plus 8.
template <class Fn>
void ForEachTagCard(const TagSlotTable& table, const TagSection& section, Fn&& fn) {
  const ConfigImage& image = table.Image();
  const bool analog = IsAnalogKind(section.kind);
  for (int r = 0; r < TagRackCount(image); ++r) {
    const RackRecord& rack = image.Racks[r];
    uint16_t n = static_cast<uint16_t>(rack.ByteAddress * 8u);
    for (int slot = 0; slot < kSlotsPerRack; ++slot) {
      const CopyTableEntry* e = table.Entry(r, slot, section.kind);
      const uint16_t size = static_cast<uint16_t>(rack.DSlotLen[slot] * 8u);
      if (e == nullptr) {
        n = static_cast<uint16_t>(n + size);
        continue;
      }
      const unsigned bytes = TagCardBytes(rack, slot, section.kind, *e);
      const unsigned count = analog ? bytes / 2u : bytes * 8u;
      if (e->Area == section.area) {
        const unsigned bit = !analog && (e->ClxOffset % 2u) != 0 ? 8u : 0u;
        fn(TagCard{r, slot, n, count, e->ClxOffset / 2u, bit});
      }
      // The same step whether this section wrote the card or not, so that
      // later cards keep their numbers.
      n = static_cast<uint16_t>(analog ? n + count + 8u : n + size);
    }
  }
}

// The lines of a digital card in file order: word(n, w) where the card
// covers bit 0 of a word, named after the point at that bit, then
// point(n, w, b) for each point.
template <class WordFn, class PointFn>
inline void ForEachDigitalTag(const TagCard& card, WordFn&& word, PointFn&& point) {
  unsigned w = card.word;
  unsigned b = card.bit;
  for (unsigned p = 0; p < card.count; ++p) {
    const unsigned n = static_cast<uint16_t>(card.firstPoint + p);
    if (b == 0) word(n, w);
    point(n, w, b);
    if (++b == 16) {
      b = 0;
      ++w;
    }
  }
}

// The lines of an analog card: channel(n, w) for each channel.
template <class ChannelFn>
inline void ForEachAnalogTag(const TagCard& card, ChannelFn&& channel) {
  for (unsigned ch = 0; ch < card.count; ++ch)
    channel(static_cast<unsigned>(static_cast<uint16_t>(card.firstPoint + ch)), card.word + ch);
}

}  // namespace krn
