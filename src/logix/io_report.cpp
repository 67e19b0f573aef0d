#include "logix/io_report.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "config/racks.h"
#include "logix/tag_walk.h"
#include "logix/tree_labels.h"

namespace krn {

namespace {

// "16 - 31", written in place: a list has a range for every slot.
std::string Range(unsigned first, unsigned last) {
  char text[32];
  char* p = std::to_chars(text, text + 10, first).ptr;
  std::memcpy(p, " - ", 3);
  p = std::to_chars(p + 3, p + 13, last).ptr;
  return std::string(text, static_cast<std::size_t>(p - text));
}

std::string CompletenessText(const ConfigImage& image) {
  if (image.NumRacks == 0) return "Empty: the configuration has no racks.";
  if (!AllDirectionsDefined(image))
    return "Incomplete: an occupied slot has no direction (set it in Rack Properties).";
  if (!AllAddressesDefined(image))
    return "Incomplete: an occupied slot has no ControlLogix address (run Auto-allocate "
           "ControlLogix Addressing).";
  return "Complete: every occupied slot has a direction and a ControlLogix address.";
}

std::vector<IoReportFact> Facts(const ConfigImage& image, const ModuleVariant& variant,
                                const IoReportOptions& options) {
  char cfgId[16];
  std::snprintf(cfgId, sizeof cfgId, "%08x", unsigned{image.CfgId});
  std::vector<IoReportFact> facts = {
      {"Program", variant.programName + " " + variant.fileVersion},
      {"Module", "KRN-735 " + variant.modeWord + " module (" + variant.moduleWord + ")"},
      {"Module name", ImageName(image)},
  };
  if (variant.hasPushPullOption) facts.push_back({"Runtime option", RuntimeOptionText(image)});
  facts.push_back({"Configuration Signature", cfgId});
  // What the list shows is the configuration in memory; when that is not
  // what the file holds, the file's name alone would mislead.
  facts.push_back({"File", (options.fileName.empty() ? "Untitled" : options.fileName) +
                               (options.unsavedChanges ? kUnsavedChanges : "")});
  facts.push_back({"Date", options.date});
  if (options.points)
    facts.push_back({"Module slot", std::to_string(options.moduleSlot) +
                                        " (the chassis slot in the tags' addresses)"});
  facts.push_back({"Racks", std::to_string(TagRackCount(image))});
  facts.push_back({"Status", CompletenessText(image)});
  return facts;
}

void FillRack(IoReportRack& rack, const RackRecord& record) {
  rack.title = RackLabel(record);
  const unsigned first = record.ByteAddress * 8u;
  rack.range = record.DLen == 0 ? "none" : Range(first, first + record.DLen * 8u - 1u);
  auto texts = SlotTexts(record);
  for (int s = 0; s < kSlotsPerRack; ++s) {
    SlotText& t = texts[s];
    IoReportSlot& slot = rack.slotRows[s];
    slot.letter = std::string_view("ABCDEFGHIJKL").substr(static_cast<std::size_t>(s), 1);
    slot.card = std::move(t.card);
    slot.occupied = t.occupied;
    if (!t.occupied) continue;
    slot.hasDirection = t.direction != nullptr;
    slot.hasAddress = t.hasAddress;
    slot.direction = slot.hasDirection ? t.direction : kNoDirection;
    slot.range = Range(t.first, t.last);
    slot.address = slot.hasAddress ? std::move(t.address) : kNoAddress;
  }
}

// The alias lines of every slot, in rack and slot order and, within a slot,
// in the order of the export's sections.
class PointCollector {
 public:
  PointCollector(const ConfigImage& image, const ModuleVariant& variant, unsigned moduleSlot,
                 IoReport& report)
      : table_(image), report_(report) {
    const std::string name = ImageName(image);
    // The scanner's list shows its outputs whatever Export Tags is told
    // to leave out.
    for (const TagSection& s : TagSections(variant, {.moduleSlot = moduleSlot})) {
      if (s.type != TagSection::Type::Points) continue;
      sections_.push_back(s);
      report_.tagNames.push_back({name + s.namePart, TagArrayPrefix(s.arrayLetter, moduleSlot)});
    }
    cards_.resize(sections_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i)
      ForEachTagCard(table_, sections_[i],
                     [&](const TagCard& card) { cards_[i][card.rack][card.slot] = card; });
  }

  void Collect(int rack, IoReportSlot& slot, int s) {
    slot.firstPoint = static_cast<uint32_t>(report_.points.size());
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      const TagCard& card = cards_[i][rack][s];
      if (card.count == 0) continue;
      const auto section = static_cast<uint8_t>(i);
      if (IsAnalogKind(sections_[i].kind)) {
        ForEachAnalogTag(card, [&](unsigned n, unsigned w) {
          const auto ch = static_cast<uint16_t>(n - card.firstPoint);
          report_.points.push_back({IoPoint::Kind::Channel, section, 0, static_cast<uint16_t>(n),
                                    static_cast<uint16_t>(w), ch, ch});
        });
        continue;
      }
      ForEachDigitalTag(
          card,
          [&](unsigned n, unsigned w) {
            const auto p = static_cast<uint16_t>(n - card.firstPoint);
            const auto last = static_cast<uint16_t>(std::min(p + 15u, card.count - 1u));
            report_.points.push_back({IoPoint::Kind::Word, section, 0, static_cast<uint16_t>(n),
                                      static_cast<uint16_t>(w), p, last});
          },
          [&](unsigned n, unsigned w, unsigned b) {
            const auto p = static_cast<uint16_t>(n - card.firstPoint);
            report_.points.push_back({IoPoint::Kind::Bit, section, static_cast<uint8_t>(b),
                                      static_cast<uint16_t>(n), static_cast<uint16_t>(w), p, p});
          });
    }
    slot.pointCount = static_cast<uint32_t>(report_.points.size()) - slot.firstPoint;
  }

 private:
  using CardGrid = std::array<std::array<TagCard, kSlotsPerRack>, kMaxRacks>;
  TagSlotTable table_;
  IoReport& report_;
  std::vector<TagSection> sections_;
  std::vector<CardGrid> cards_;  // per section; count 0 where it writes no card
};

// The status words and the control register, named and addressed as the
// tag file names them; the scanner's whatever "Input Only" would leave out.
std::vector<IoModuleTag> ModuleTagRows(const ConfigImage& image, const ModuleVariant& variant,
                                       unsigned moduleSlot) {
  std::vector<IoModuleTag> rows;
  const std::string name = ImageName(image);
  for (const TagSection& s : TagSections(variant, {.moduleSlot = moduleSlot}))
    for (const ModuleTag& tag : ModuleTags(variant, s.type))
      rows.push_back({name + tag.namePart, ModuleTagTarget(tag, moduleSlot), tag.description});
  return rows;
}

}  // namespace

IoReport BuildIoReport(const ConfigImage& image, const ModuleVariant& variant,
                       const IoReportOptions& options) {
  IoReport report;
  report.title = "I/O List";
  report.subtitle = ModuleLabel(image, variant);
  report.facts = Facts(image, variant, options);
  report.withPoints = options.points;
  const int racks = TagRackCount(image);
  report.racks.reserve(static_cast<std::size_t>(racks));
  for (int r = 0; r < racks; ++r) FillRack(report.racks.emplace_back(), image.Racks[r]);
  if (!options.points) return report;

  report.moduleTags = ModuleTagRows(image, variant, options.moduleSlot);
  report.moduleTagsNote = variant.IsScanner()
                              ? "The module's control register and status words, which belong to "
                                "no slot, as Export Tags writes them."
                              : "The module's status words, which belong to no slot, as Export "
                                "Tags writes them.";
  PointCollector collector(image, variant, options.moduleSlot, report);
  // Room for every point twice (the monitor lists its outputs twice) and
  // a word line per 16 points.
  std::size_t bits = 0;
  for (int r = 0; r < racks; ++r)
    for (int s = 0; s < kSlotsPerRack; ++s) bits += image.Racks[r].DSlotLen[s] * 8u;
  report.points.reserve(bits * 2 + bits / 8);
  for (int r = 0; r < racks; ++r)
    for (int s = 0; s < kSlotsPerRack; ++s) collector.Collect(r, report.racks[r].slotRows[s], s);
  return report;
}

std::string IoSlotHeading(const IoReportSlot& slot) {
  std::string text;
  text.reserve(64);
  text.append("Slot ").append(slot.letter).append(": ").append(slot.card);
  if (slot.hasDirection) text.append(" ").append(slot.direction);
  return text;
}

std::string IoSlotWithoutPoints(const IoReportSlot& slot) {
  if (!slot.hasDirection) return "No points: the slot has no direction.";
  if (!slot.hasAddress) return "No points: the slot has no ControlLogix address.";
  return "No points: Export Tags writes no tags for this slot.";
}

std::string IoPointLabel(const IoPoint& point) {
  if (point.kind != IoPoint::Kind::Word) return std::to_string(point.cardPoint);
  return std::to_string(point.cardPoint) + "-" + std::to_string(point.cardPointLast) + " (word)";
}

std::string IoPointTag(const IoReport& report, const IoPoint& point) {
  std::string tag = report.tagNames[point.section].namePrefix + std::to_string(point.tagNumber);
  if (point.kind == IoPoint::Kind::Word) tag += "_Word";
  return tag;
}

std::string IoPointAddress(const IoReport& report, const IoPoint& point) {
  std::string address =
      report.tagNames[point.section].arrayPrefix + std::to_string(point.word) + "]";
  if (point.kind == IoPoint::Kind::Bit) address += "." + std::to_string(point.bit);
  return address;
}

}  // namespace krn
