// The ControlLogix commands of lookwell-cli and pacewell-cli, run as real
// programs on real files, from a heard record to the tag export.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cli_fixture.h"
#include "config/heard_config.h"
#include "config/messages.h"
#include "config/slot_kinds.h"
#include "logix/allocation.h"
#include "logix/tag_name_rule.h"
#include "support/config_builder.h"

namespace krn {
namespace {

using test::Card;
using test::ConfigBuilder;
using test::FileText;

// The DIRS argument of set-directions that gives the rack's directions.
std::string Directions(const RackRecord& rack) {
  // Every slot starts as '.', which set-directions treats as "leave this slot as it is". A slot
  // with a nonzero DSlotLen gets I, O, or U for any other recorded direction. For the mixed rack,
  // three inputs then one output, the result is "IIIO........", one character per slot.
  std::string dirs(kSlotsPerRack, '.');
  for (int s = 0; s < kSlotsPerRack; ++s)
    if (rack.DSlotLen[s] != 0)
      dirs[s] = rack.IOTypeArray[s] == kDirInput    ? 'I'
                : rack.IOTypeArray[s] == kDirOutput ? 'O'
                                                    : 'U';
  return dirs;
}

class CliLogixTest : public test::CliTest {
 protected:
  // from-heard, then set-directions for every rack: the configuration a user
  // has after auto-configuration and the Rack Properties dialogs, with the
  // racks and directions of `planned`.
  std::string Configure(const ModuleVariant& v, const ConfigImage& planned,
                        const std::string& name) {
    // The heard record carries the racks but not their directions; export-tags right after
    // from-heard reports them missing. So each rack is then given its directions in a
    // set-directions run of its own, named by --rack.
    dir.Write("heard.bin", test::HeardRecordBytes(test::HeardOf(planned)));
    const std::string file = dir.Path(name);
    auto run = Run(v, {"from-heard", dir.Path("heard.bin"), "-o", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (uint32_t r = 0; r < planned.NumRacks; ++r) {
      run = Run(
          v, {"set-directions", file, "--rack", std::to_string(r), Directions(planned.Racks[r])});
      EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    return file;
  }
};

TEST_F(CliLogixTest, ShowAfterFromHeardSetDirectionsAndAllocate) {
  for (const ModuleVariant* v : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(v->programName);
    // A second rack keeps one slot without direction until the end; its
    // input follows the first rack's inputs, so the analog block moves on.
    const std::string file = Configure(*v,
                                       ConfigBuilder(*v)
                                           .Rack(test::MixedRack())
                                           .Rack(10, {test::kEmpty, test::kDI16, test::kDO32})
                                           .Build(),
                                       "a");
    // Slot C of the second rack is set to U, so allocate must refuse with the directions message
    // and no other text.
    auto run = Run(*v, {"set-directions", file, "--rack", "1", ".IU........."});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    run = Run(*v, {"allocate", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::string(msg::kDirectionsMissing) + "\n");
    // Only slot C is named here; slot B keeps its earlier I, as the show output below bears out.
    run = Run(*v, {"set-directions", file, "--rack", "1", "..O........."});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Run(*v, {"set-name", file, "Line4"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Run(*v, {"allocate", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const ConfigImage img = Load(file, *v);
    // The signature is CfgId printed as eight hex digits, the form the module line shows.
    char signature[16];
    std::snprintf(signature, sizeof signature, "%08x", static_cast<unsigned>(img.CfgId));
    const std::string o = v->IsMonitor() ? "S.Data[10].0-7" : "O.Data[1].0-7";
    const std::string o32 =
        v->IsMonitor() ? "S.Data[10].8 -> S.Data[12].7" : "O.Data[1].8 -> O.Data[3].7";
    const std::string module =
        v->IsMonitor()
            ? std::string("KRN735-Monitor(Line4), Configuration Signature (") + signature + ")"
            : std::string(
                  "KRN735-Scanner(Line4), Mode:All P-P per scan, "
                  "Configuration Signature (") +
                  signature + ")";
    // Rack Address is the byte address times eight: 2 x 8 = 16 and 10 x 8 = 80. Slot ranges count
    // on from there by slot size, so slot A's 16 bits give 16 - 31 and slot B's 8 bits give 32 -
    // 39. The second rack's 16 input bits start at I.Data[3].8, right after the first rack's slot
    // B, which pushes the analog slot C to I.Data[5] through I.Data[12]. The monitor places
    // outputs in S from word 10, the scanner in O from word 1.
    run = Run(*v, {"show", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, module +
                           "\n"
                           "  Rack Address: 16\n"
                           "    Slot A,  16 bit Digital Input(16 - 31) - Clx Addr: I.Data[2].0-15\n"
                           "    Slot B,  8 bit Digital Input(32 - 39) - Clx Addr: I.Data[3].0-7\n"
                           "    Slot C, 8 channel Analog Input(40 - 55) - Clx Addr: I.Data[5] -> "
                           "I.Data[12]\n"
                           "    Slot D,  8 bit Digital Output(56 - 63) - Clx Addr: " +
                           o +
                           "\n"
                           "    Slot E - Empty Slot\n    Slot F - Empty Slot\n"
                           "    Slot G - Empty Slot\n    Slot H - Empty Slot\n"
                           "    Slot I - Empty Slot\n    Slot J - Empty Slot\n"
                           "    Slot K - Empty Slot\n    Slot L - Empty Slot\n"
                           "  Rack Address: 80\n"
                           "    Slot A - Empty Slot\n"
                           "    Slot B,  16 bit Digital Input(80 - 95) - Clx Addr: I.Data[3].8 -> "
                           "I.Data[4].7\n"
                           "    Slot C,  32 bit Digital Output(96 - 127) - Clx Addr: " +
                           o32 +
                           "\n"
                           "    Slot D - Empty Slot\n    Slot E - Empty Slot\n"
                           "    Slot F - Empty Slot\n    Slot G - Empty Slot\n"
                           "    Slot H - Empty Slot\n    Slot I - Empty Slot\n"
                           "    Slot J - Empty Slot\n    Slot K - Empty Slot\n"
                           "    Slot L - Empty Slot\n");
  }
}

// The mixed rack at byte address 2 from a heard record to the tag export
// saved in tests/data/logix, with every refusal on the way.
TEST_F(CliLogixTest, ExportTagsRefusesThenWritesTheMixedRacksTags) {
  for (const ModuleVariant* v : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(v->programName);
    dir.Write("heard.bin", test::HeardRecordBytes(
                               test::HeardOf(ConfigBuilder(*v).Rack(test::MixedRack()).Build())));
    const std::string file = dir.Path("w");
    const std::string csv = dir.Path("tags.csv");
    ASSERT_EQ(Run(*v, {"from-heard", dir.Path("heard.bin"), "-o", file}).exitCode, 0);

    // Three refusals come in order. The heard file alone lacks directions (exit 1). A DIRS string
    // of four characters is a usage error (exit 2). With directions set but before allocate, the
    // addresses are missing (exit 1). The listing shows that none of these wrote the CSV.
    auto run = Run(*v, {"export-tags", file, "--slot", "3", "-o", csv});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::string(msg::kDirectionsMissing) + "\n");
    ASSERT_EQ(Run(*v, {"set-directions", file, "--rack", "0", "IIIO"}).exitCode, 2);
    ASSERT_EQ(Run(*v, {"set-directions", file, "--rack", "0", "IIIO........"}).exitCode, 0);
    run = Run(*v, {"export-tags", file, "--slot", "3", "-o", csv});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, msg::AddressesMissing(*v) + "\n");
    EXPECT_EQ(dir.Listing(), "heard.bin;w;");

    ASSERT_EQ(Run(*v, {"set-name", file, "Line4"}).exitCode, 0);
    // -o leaves the input as it was.
    const std::string unallocated = FileText(file);
    // allocate with -o writes the allocated copy elsewhere. That copy is then moved over the input
    // so the later exports read an allocated file.
    ASSERT_EQ(Run(*v, {"allocate", file, "-o", dir.Path("allocated")}).exitCode, 0);
    EXPECT_EQ(FileText(file), unallocated);
    std::filesystem::rename(dir.Path("allocated"), file);
    // No file named by a blank, no slot beyond the chassis.
    EXPECT_EQ(Run(*v, {"export-tags", file, "--slot", "3"}).exitCode, 2);
    EXPECT_EQ(Run(*v, {"export-tags", file, "--slot", "3", "-o", " "}).exitCode, 2);
    EXPECT_EQ(Run(*v, {"export-tags", file, "--slot", "17", "-o", csv}).exitCode, 2);
    EXPECT_EQ(Run(*v, {"export-tags", file, "-o", csv}).exitCode, 2);
    EXPECT_EQ(dir.Listing(), "heard.bin;w;");

    run = Run(*v, {"export-tags", file, "--slot", "3", "-o", csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const char* expected =
        v->IsMonitor() ? "logix/mixed_rack_monitor.csv" : "logix/mixed_rack_scanner.csv";
    EXPECT_EQ(FileText(csv), test::DataFileText(expected));

    // Input only: a scanner choice; the monitor does not know the option.
    run = Run(*v, {"export-tags", file, "--slot", "3", "-o", csv, "--input-only"});
    if (v->IsMonitor()) {
      EXPECT_EQ(run.exitCode, 2);
    } else {
      ASSERT_EQ(run.exitCode, 0) << run.err;
      // The scanner's input-only export has no O.Data target but still carries its status tags.
      const std::string text = FileText(csv);
      EXPECT_EQ(text.find("O.Data"), std::string::npos);
      EXPECT_NE(text.find("Line4_CLX_ConnStat1"), std::string::npos);
    }
    // Both files are removed so that the next variant's listing check again sees only heard.bin
    // and w.
    std::remove(csv.c_str());
    std::remove(file.c_str());
  }
}

// A name that cannot start a ControlLogix tag name: the question, exit 1
// and no file, unless --yes answers it.
TEST_F(CliLogixTest, ExportTagsRefusesANameRSLogixRefusesUnlessYes) {
  // "Press line" holds a space, so FindTagNameFault yields a fault, and the expected err is the
  // question built from that fault. Without --yes no CSV is made. With --yes the name is used as
  // given, space included.
  const ModuleVariant& v = MonitorVariant();
  const std::string file = Configure(v, ConfigBuilder(v).Rack(test::MixedRack()).Build(), "w");
  ASSERT_EQ(Run(v, {"allocate", file}).exitCode, 0);
  ASSERT_EQ(Run(v, {"set-name", file, "Press line"}).exitCode, 0);
  const std::string csv = dir.Path("tags.csv");
  auto run = Run(v, {"export-tags", file, "--slot", "3", "-o", csv});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, ExportAnywayQuestion("Press line", *FindTagNameFault("Press line")) + "\n");
  EXPECT_FALSE(std::filesystem::exists(csv));
  run = Run(v, {"export-tags", file, "--slot", "3", "-o", csv, "--yes"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(FileText(csv).find("Press line_StatSlvRxGood"), std::string::npos);
}

TEST_F(CliLogixTest, AllocateOverflowWritesNothing) {
  // Three racks of twelve analog outputs: the outputs cannot fit.
  const std::vector<Card> outputs(kSlotsPerRack, test::kAO);
  for (const ModuleVariant* v : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(v->programName);
    const std::string file = Configure(
        *v, ConfigBuilder(*v).Rack(0, outputs).Rack(24, outputs).Rack(48, outputs).Build(), "o");
    const std::string before = FileText(file);
    // Whether written with -o or in place, the overflow must exit 1 with the output space message.
    // The file must stay byte for byte as it was, and no out file may appear.
    auto run = Run(*v, {"allocate", file, "-o", dir.Path("out")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, OutputSpaceMessage(*v) + "\n");
    run = Run(*v, {"allocate", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FileText(file), before);
    EXPECT_EQ(dir.Listing(), "heard.bin;o;");
    // Removing o lets the next variant's Configure build it afresh, keeping the listing to
    // heard.bin and o.
    std::remove(file.c_str());
  }
}

// What the export must hold for an allocated configuration, derived from
// the rack layout and the copy tables: every point, word, channel and status
// word, by name.
std::map<std::string, std::string> ExpectedTags(const ConfigImage& img, const ModuleVariant& v,
                                                unsigned slot) {
  // The map is keyed by alias name, with the target as value. Monitor and scanner differ only for
  // output slots. The monitor gets a _MON_ set aimed at the copy-table array plus a second set
  // aimed at TempKrnOutputArray. The scanner gets a single set aimed at the array.
  std::map<std::string, std::string> tags;
  const std::string local = "local:" + std::to_string(slot) + ":";
  auto array = [&](uint8_t area) {
    return local + (area == kAreaInput ? "I" : area == kAreaStatus ? "S" : "O") + ".Data[";
  };
  for (uint32_t r = 0; r < img.NumRacks; ++r) {
    const RackRecord& rack = img.Racks[r];
    // bit is the rack's first point number, its byte address times eight. It advances by each
    // slot's size even for slots with no table kind, so the names keep the numbering that show
    // prints.
    unsigned bit = rack.ByteAddress * 8u;
    for (int s = 0; s < kSlotsPerRack; ++s) {
      const auto kind = SlotTableKind(rack, s);
      const unsigned first = bit;
      bit += rack.DSlotLen[s] * 8u;
      if (!kind) continue;
      const CopyTableEntry& e = *FindSlotEntry(rack, s);
      const bool input = IsInputKind(*kind);
      std::vector<std::pair<std::string, std::string>> outs;  // name part, array
      if (input) {
        outs.push_back({IsAnalogKind(*kind) ? "_AI_Krn" : "_DI_Krn", array(e.Area)});
      } else if (v.IsMonitor()) {
        outs.push_back({IsAnalogKind(*kind) ? "_MON_AO_Krn" : "_MON_DO_Krn", array(e.Area)});
        outs.push_back({IsAnalogKind(*kind) ? "_AO_Krn" : "_DO_Krn", "TempKrnOutputArray["});
      } else {
        outs.push_back({IsAnalogKind(*kind) ? "_AO_Krn" : "_DO_Krn", array(e.Area)});
      }
      for (const auto& [part, arr] : outs) {
        const std::string prefix = "Line4" + part;
        if (IsAnalogKind(*kind)) {
          // An analog slot gets eight channel tags, one 16-bit word each. ClxOffset is halved to a
          // word index, so a ClxOffset of 10 gives words 5 to 12. The names use the slot's first
          // point plus the channel number.
          for (unsigned ch = 0; ch < 8; ++ch)
            tags[prefix + std::to_string(first + ch)] =
                arr + std::to_string(e.ClxOffset / 2 + ch) + "]";
          continue;
        }
        for (unsigned k = 0; k < rack.DSlotLen[s] * 8u; ++k) {
          // Digital points are packed into 16-bit words: a ClxOffset of 7 puts point 0 at bit 56,
          // which is word 3, bit 8. A _Word alias is added only where a point lands on bit 0 of a
          // word.
          const unsigned dataBit = e.ClxOffset * 8u + k;
          const std::string w = std::to_string(dataBit / 16);
          const std::string name = prefix + std::to_string(first + k);
          tags[name] = arr + w + "]." + std::to_string(dataBit % 16);
          if (dataBit % 16 == 0) tags[name + "_Word"] = arr + w + "]";
        }
      }
    }
  }
  return tags;
}

TEST_F(CliLogixTest, RealSizeExportHasOneLinePerPointWordAndStatusWord) {
  using namespace krn::test;
  // Sixteen card files of three kinds over 225 of the 255 serial bytes; the
  // analog inputs overflow from I into S.
  const std::vector<Card> a = {kDI16, kDI32, kDI8, kDO8, kAI, kDO16, kDI8, kAO};
  const std::vector<Card> b = {kAI,  kDI8, kDI8, kDO32,  kDI16, kEmpty,
                               kDO8, kDI8, kDO8, kEmpty, kDI8};
  const std::vector<Card> c = {kAI, kAI, kAI, kAI, kAI, kAI, kDI8};
  for (const ModuleVariant* v : {&MonitorVariant(), &ScannerVariant()}) {
    SCOPED_TRACE(v->programName);
    ConfigBuilder racks(*v);
    // Each rack starts where the previous rack's cards end, found by adding each card's dslot to
    // the uint8_t address.
    uint8_t address = 0;
    for (int r = 0; r < kMaxRacks; ++r) {
      const auto& cards = r % 3 == 0 ? a : r % 3 == 1 ? b : c;
      racks.Rack(address, cards);
      for (const Card& card : cards) address = static_cast<uint8_t>(address + card.dslot);
    }
    const std::string file = Configure(*v, racks.Build(), "big");
    ASSERT_EQ(Run(*v, {"set-name", file, "Line4"}).exitCode, 0);
    auto run = Run(*v, {"allocate", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ConfigImage img = Load(file, *v);
    ASSERT_EQ(img.NumRacks, 16u);
    // The inputs did overflow into S.
    EXPECT_EQ(img.Racks[15].AnalogInputTable()[0].Area, kAreaStatus);

    const std::string csv = dir.Path("big.csv");
    run = Run(*v, {"export-tags", file, "--slot", "4", "-o", csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = FileText(csv);
    // rfind at position 0 tests that the text begins with the version line and the column header.
    ASSERT_EQ(text.rfind("0.1\r\nTYPE,SCOPE,NAME,DESCRIPTION,DATATYPE,SPECIFIER\r\n", 0), 0u);

    std::map<std::string, std::string> expected = ExpectedTags(img, *v, 4);
    std::map<std::string, std::string> got;
    std::size_t lines = 0, described = 0;
    // Parsing starts after the second newline, past those two header lines.
    std::size_t pos = text.find('\n', text.find('\n') + 1) + 1;
    while (pos < text.size()) {
      const std::size_t end = text.find("\r\n", pos);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(pos, end - pos);
      pos = end + 2;
      ++lines;
      // ALIAS,"","NAME","DESCRIPTION","","TARGET"
      const std::size_t n1 = line.find("\",\"", 10);
      const std::size_t n2 = line.find("\",\"\",\"", n1 + 3);
      ASSERT_EQ(line.rfind("ALIAS,\"\",\"", 0), 0u) << line;
      ASSERT_TRUE(n1 != std::string::npos && n2 != std::string::npos) << line;
      const std::string name = line.substr(10, n1 - 10);
      if (n2 > n1 + 3) ++described;
      // emplace fails on a name already seen, so a duplicate tag fails the test.
      EXPECT_TRUE(got.emplace(name, line.substr(n2 + 6, line.size() - n2 - 7)).second)
          << "twice: " << name;
    }
    // Ten status words (and the scanner's control register) carry a
    // description; every other tag is a point, word or channel.
    const std::size_t fixed = v->IsMonitor() ? 10 : 12;
    EXPECT_EQ(described, fixed);
    // Dropping names without _Krn leaves only the point, word and channel tags that ExpectedTags
    // builds, so the two maps must be equal. The line count must be those tags plus the fixed
    // described ones.
    for (auto it = got.begin(); it != got.end();)
      it = it->first.find("_Krn") == std::string::npos ? got.erase(it) : std::next(it);
    EXPECT_EQ(lines, expected.size() + fixed);
    EXPECT_EQ(got, expected);
    std::remove(file.c_str());
  }
}

}  // namespace
}  // namespace krn
