// The comparison of two configurations: the line each single change prints,
// racks paired by address, and no byte of the image left unexplained.
#include "logix/comparison.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/image_layout.h"
#include "logix/allocation.h"
#include "support/config_builder.h"
#include "support/recording_ui.h"

namespace krn {
namespace {

using namespace krn::test;

// Three racks at bit addresses 16, 120 and 240, every slot with a
// direction and a ControlLogix address.
ConfigImage Base(const ModuleVariant& variant) {
  ConfigImage image = ConfigBuilder(variant)
                          .Name("Line4")
                          .Rack(2, {kDI16, kDI8, kAI, kDO8})
                          .Rack(15, {kDI8, kDO16, kEmpty, kAO, kDI32})
                          .Rack(30, {kDO8, kDI16})
                          .Build();
  RecordingUi ui;
  EXPECT_TRUE(AllocateLogixAddresses(image, variant, ui));
  UpdateCfgId(image);
  return image;
}

std::vector<std::string> Lines(const ConfigComparison& comparison) {
  std::vector<std::string> lines;
  for (const auto& d : comparison.differences) lines.push_back(DifferenceLine(d));
  return lines;
}

struct SingleChange {
  const char* name;
  std::function<void(ConfigImage&)> change;
  std::string line;      // first -> second
  std::string reversed;  // second -> first
};

TEST(Comparison, EachSingleChangePrintsItsOneLine) {
  const ModuleVariant& variant = ScannerVariant();
  const SingleChange changes[] = {
      {"name", [](ConfigImage& b) { StoreModuleName(b, "Line5"); },
       R"(KRN735-Scanner: name: "Line4" -> "Line5")",
       R"(KRN735-Scanner: name: "Line5" -> "Line4")"},
      {"option", [](ConfigImage& b) { b.Options |= 1; },
       "KRN735-Scanner: runtime option: All P-P per scan -> One P-P per scan",
       "KRN735-Scanner: runtime option: One P-P per scan -> All P-P per scan"},
      {"one direction", [](ConfigImage& b) { b.Racks[2].IOTypeArray[1] = kDirUndefined; },
       "Rack Address: 240, Slot B: direction: Input -> Undefined",
       "Rack Address: 240, Slot B: direction: Undefined -> Input"},
      {"one card", [](ConfigImage& b) { b.Racks[0].DSlotLen[3] = 2; },
       "Rack Address: 16, Slot D: card: 8 bit Digital -> 16 bit Digital",
       "Rack Address: 16, Slot D: card: 16 bit Digital -> 8 bit Digital"},
      {"one address", [](ConfigImage& b) { b.Racks[1].DigitalInputTable()[0].ClxOffset += 2; },
       "Rack Address: 120, Slot A: Clx Addr: I.Data[3].8-15 -> I.Data[4].8-15",
       "Rack Address: 120, Slot A: Clx Addr: I.Data[4].8-15 -> I.Data[3].8-15"},
      {"a rack added", [](ConfigImage& b) { b.Racks[b.NumRacks++] = MakeRack(60, {kDI8}); },
       "Rack Address: 480: rack: missing -> present",
       "Rack Address: 480: rack: present -> missing"},
      {"a rack deleted in the middle",
       [](ConfigImage& b) {
         b.Racks[1] = b.Racks[2];
         b.Racks[2] = RackRecord{};
         b.NumRacks = 2;
       },
       "Rack Address: 120: rack: present -> missing",
       "Rack Address: 120: rack: missing -> present"},
  };
  const ConfigImage a = Base(variant);
  for (const SingleChange& c : changes) {
    SCOPED_TRACE(c.name);
    ConfigImage b = a;
    c.change(b);
    UpdateCfgId(b);
    ASSERT_NE(a.CfgId, b.CfgId);

    const ConfigComparison forward = CompareConfigurations(a, b, variant);
    EXPECT_EQ(Lines(forward), std::vector<std::string>{c.line});
    EXPECT_FALSE(forward.Same());
    char cfgIds[40];
    std::snprintf(cfgIds, sizeof cfgIds, "Cfg Id: %08x -> %08x", unsigned{a.CfgId},
                  unsigned{b.CfgId});
    EXPECT_EQ(CfgIdLine(forward), cfgIds);
    EXPECT_EQ(ComparisonText(forward), c.line + "\n" + cfgIds + "\n");

    EXPECT_EQ(Lines(CompareConfigurations(b, a, variant)), std::vector<std::string>{c.reversed});
  }
}

TEST(Comparison, TheSameConfigurationGivesOnlyItsCfgId) {
  const ConfigImage a = Base(MonitorVariant());
  const ConfigComparison same = CompareConfigurations(a, a, MonitorVariant());
  EXPECT_TRUE(same.Same());
  EXPECT_TRUE(same.differences.empty());
  char expected[64];
  std::snprintf(expected, sizeof expected, "Same configuration, Cfg Id: %08x\n", unsigned{a.CfgId});
  EXPECT_EQ(ComparisonText(same), expected);

  // Differing signatures alone never count as the same.
  ConfigImage stale = a;
  stale.CfgId ^= 1;
  const ConfigComparison signatureOnly = CompareConfigurations(a, stale, MonitorVariant());
  EXPECT_TRUE(signatureOnly.differences.empty());
  EXPECT_FALSE(signatureOnly.Same());
}

TEST(Comparison, MonitorWordsAndOptionsWithoutMeaning) {
  const ConfigImage a = Base(MonitorVariant());
  ConfigImage b = a;
  b.Options = 1;
  StoreModuleName(b, "");
  EXPECT_EQ(Lines(CompareConfigurations(a, b, MonitorVariant())),
            (std::vector<std::string>{R"(KRN735-Monitor: name: "Line4" -> "")",
                                      "KRN735-Monitor: options: 00000000 -> 00000001"}));
  // The scanner names bit 0 and shows the other bits as they are stored.
  b = a;
  b.Options = 0x81;
  EXPECT_EQ(Lines(CompareConfigurations(a, b, ScannerVariant())),
            (std::vector<std::string>{
                "KRN735-Scanner: runtime option: All P-P per scan -> One P-P per scan",
                "KRN735-Scanner: options: 00000000 -> 00000081"}));
}

TEST(Comparison, RacksArePairedByAddressWhateverTheirPlace) {
  const ConfigImage a = Base(MonitorVariant());

  // The racks in another order: the racks are the same, their order is not.
  ConfigImage swapped = a;
  std::swap(swapped.Racks[0], swapped.Racks[2]);
  EXPECT_EQ(Lines(CompareConfigurations(a, swapped, MonitorVariant())),
            std::vector<std::string>{"KRN735-Monitor: rack order: 16, 120, 240 -> 240, 120, 16"});

  // A rack added in front and one taken from the end: two lines, by
  // address; the racks in between are the same.
  ConfigImage shifted = a;
  shifted.Racks[2] = shifted.Racks[1];
  shifted.Racks[1] = shifted.Racks[0];
  shifted.Racks[0] = MakeRack(0, {kDO8});
  EXPECT_EQ(Lines(CompareConfigurations(a, shifted, MonitorVariant())),
            (std::vector<std::string>{"Rack Address: 0: rack: missing -> present",
                                      "Rack Address: 240: rack: present -> missing"}));

  // Two racks at one address (a hand-edited file) pair in their order.
  ConfigImage twice = a;
  twice.Racks[twice.NumRacks++] = a.Racks[1];
  EXPECT_EQ(Lines(CompareConfigurations(a, twice, MonitorVariant())),
            std::vector<std::string>{"Rack Address: 120: rack: missing -> present"});
}

TEST(Comparison, SlotWordsFollowTheTree) {
  const ConfigImage a = Base(MonitorVariant());
  ConfigImage b = a;
  RackRecord& rack = b.Racks[1];
  rack.DLen = 10;
  rack.DSlotLen[2] = 1;  // C: a card where the slot was empty
  rack.IOTypeArray[2] = kDirOutput;
  rack.ASlotLen[3] = 8;                    // D: an analog card of other lengths
  rack.AnalogOutputTable()[5].Length = 3;  // an entry that belongs to no slot
  b.Racks[2].IOTypeArray[0] = 7;           // a direction value without a name
  EXPECT_EQ(Lines(CompareConfigurations(a, b, MonitorVariant())),
            (std::vector<std::string>{
                "Rack Address: 120: DLen: 9 -> 10",
                "Rack Address: 120, Slot C: card: Empty Slot -> 8 bit Digital",
                "Rack Address: 120, Slot D: card: 8 channel Analog (DSlotLen 2, ASlotLen 16) -> 8 "
                "channel Analog (DSlotLen 2, ASlotLen 8)",
                "Rack Address: 120: Analog Output Copy Table entry 5: 0 0 0 0 -> 0 0 0 3",
                "Rack Address: 240, Slot A: direction: Output -> Undefined (7)"}));
}

TEST(Comparison, AnEntryThatAddressesTheSameWordsStillShows) {
  const ConfigImage a = Base(MonitorVariant());
  ConfigImage b = a;
  b.Racks[0].DigitalInputTable()[1].SerialOffset += 1;  // slot B: same Clx Addr
  EXPECT_EQ(Lines(CompareConfigurations(a, b, MonitorVariant())),
            std::vector<std::string>{
                "Rack Address: 16, Slot B: Digital Input Copy Table entry 1: 1 6 9 1 -> 1 6 10 1"});
}

// Whatever byte of the image changes (the Cfg Id aside), the comparison
// names at least one difference: a signature never differs unexplained.
// Every byte in both directions; the builds differ only in the header.
TEST(Comparison, EveryStoredByteIsCovered) {
  for (const ModuleVariant* variant : {&MonitorVariant(), &ScannerVariant()}) {
    const ConfigImage a = Base(*variant);
    const ImageBytes bytes = EncodeImage(a);
    const std::size_t end = variant->IsMonitor() ? kImageSize : layout::kRacks;
    for (std::size_t offset = 0; offset < end; ++offset) {
      if (offset >= layout::kCfgId && offset < layout::kCfgId + 4) continue;
      for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
        ImageBytes changed = bytes;
        changed[offset] ^= flip;
        const ConfigImage b = DecodeImage(changed.data());
        ASSERT_FALSE(CompareConfigurations(a, b, *variant).differences.empty())
            << variant->programName << " byte " << offset << " ^ " << int{flip};
        ASSERT_FALSE(CompareConfigurations(b, a, *variant).differences.empty())
            << variant->programName << " byte " << offset << " ^ " << int{flip};
      }
    }
  }
}

}  // namespace
}  // namespace krn
