// What the configuration reader tells about a file it had to guess or cut:
// damaged copies of the sample file, each with the finding it must give and
// the line it must name, and files that must read without any finding.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/configfile.h"
#include "config/line_reader.h"
#include "config/racks.h"
#include "support/config_builder.h"

namespace krn {
namespace {

std::string Sample() {
  std::ifstream in(std::string(KRN_TEST_DATA_DIR) + "/config/sample.lkw", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The sample file cut after its first `lines` lines.
std::string FirstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

ReadResult ReadText(std::string_view text, ConfigImage& image) {
  return ReadConfigFile(text, image, MonitorVariant());
}

struct Expected {
  std::size_t line;
  FindingKind kind;
  std::string_view says;  // a part of the finding's text
};

// Each damage gives exactly its findings, at its lines, and the image keeps
// what the forgiving reader always kept; the chunked reader finds the same.
TEST(ReadFindings, EachDamageIsFoundAtItsLine) {
  const std::string sample = Sample();
  const ConfigImage full = test::SampleImage(MonitorVariant());
  struct Case {
    const char* what;
    std::string text;
    std::vector<Expected> findings;
    std::function<void(const ConfigImage&)> check;
  };
  const Case cases[] = {
      {"a NUL as the first byte: no field of the header is read",
       std::string(1, '\0') + sample,
       {{1, FindingKind::HeaderPartlyMatched, "only up to column 1"}},
       [](const ConfigImage& img) { EXPECT_EQ(img.NumRacks, 0u); }},
      {"a damaged rack count",
       Replace(sample, "Racks: 2", "Racks: two"),
       {{1, FindingKind::HeaderPartlyMatched, "only up to column 18"}},
       [](const ConfigImage& img) { EXPECT_EQ(img.NumRacks, 0u); }},
      {"a header line cut after the name",
       Replace(sample, " Options: 00000000 Cfg Id: 7c389072", ""),
       {{1, FindingKind::HeaderPartlyMatched, "column 32"}},
       [&](const ConfigImage& img) {
         EXPECT_EQ(ImageName(img), "Line_7");
         EXPECT_EQ(img.Racks[1], full.Racks[1]);
       }},
      {"no header at all",
       Replace(sample, "Number of Racks:", "Number of racks:"),
       {{1, FindingKind::HeaderMissing, "nothing was read"}},
       [](const ConfigImage& img) { EXPECT_EQ(img.NumRacks, 0u); }},
      {"a rack count above 16",
       Replace(sample, "Racks: 2", "Racks: 17"),
       {{1, FindingKind::RackCountOutOfRange, "17 is outside 0 to 16"},
        {113, FindingKind::EndedAwaitingMarker, "the file holds 2 of the racks"}},
       [&](const ConfigImage& img) { EXPECT_EQ(img.NumRacks, 2u); }},
      {"a rack count that would wrap around to 2",
       Replace(sample, "Racks: 2", "Racks: 4294967298"),
       {{1, FindingKind::RackCountOutOfRange, "4294967298 is outside"},
        {113, FindingKind::EndedAwaitingMarker, "\"Byte Address:\" line of the next rack"}},
       nullptr},
      {"a name longer than its field",
       Replace(sample, "Name: Line_7", "Name: ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
       {{1, FindingKind::NameCut, "its first 17 are kept"}},
       [](const ConfigImage& img) { EXPECT_EQ(ImageName(img), "ABCDEFGHIJKLMNOPQ"); }},
      {"a slot line that matches in part",
       Replace(sample, "DSlotLen: 1  2  4", "DSlotLen: 1  2  x"),
       {{3, FindingKind::LinePartlyMatched, "2 of its 12 values were read"}},
       [](const ConfigImage& img) { EXPECT_EQ(img.Racks[0].DSlotLen[2], 0); }},
      {"a comment inside a copy table",
       Replace(sample, "Digital Input Copy Table\r\n", "Digital Input Copy Table\r\n# note\r\n"),
       {{7, FindingKind::LinePartlyMatched,
         "entry 0 of the Digital Input Copy Table of the rack at Rack Address: 128"}},
       nullptr},
      {"numbers beyond their fields keep their low-order bits",
       Replace(Replace(sample, "Byte Address: 250", "Byte Address: -1"), "1 2 3 4\r\n",
               "257 70000 -1 65535\r\n"),
       {{8, FindingKind::NumberOutOfRange,
         "in entry 1 of the Digital Input Copy Table of the rack at Rack Address: 128, Area is "
         "257, outside 0 to 255; its low-order bits, 1, are stored"},
        {8, FindingKind::NumberOutOfRange, "ClxOffset is 70000, outside 0 to 65535"},
        {8, FindingKind::NumberOutOfRange, "SerialOffset is -1, outside 0 to 65535"},
        {58, FindingKind::NumberOutOfRange,
         "in the \"Byte Address:\" line, ByteAddress is -1, outside 0 to 255; its low-order "
         "bits, 255, are stored"}},
       [](const ConfigImage& img) {
         EXPECT_EQ(img.Racks[0].DigitalInputTable()[1], (CopyTableEntry{1, 0, 4464, 65535, 65535}));
         EXPECT_EQ(img.Racks[1].ByteAddress, 255);
       }},
      {"a slot length of 256",
       Replace(sample, "IOTypeArray: 0  1  0  255", "IOTypeArray: 0  1  0  256"),
       {{5, FindingKind::NumberOutOfRange,
         "\"IOTypeArray:\" line of the rack at Rack Address: 128, slot D is 256"}},
       [](const ConfigImage& img) { EXPECT_EQ(img.Racks[0].IOTypeArray[3], 0); }},
      {"a file cut while a marker is awaited",
       FirstLines(sample, 60),
       {{60, FindingKind::EndedAwaitingMarker,
         "\"IOTypeArray:\" line of the rack at Rack Address: 2000 was awaited"}},
       [&](const ConfigImage& img) {
         EXPECT_EQ(img.NumRacks, 2u);
         EXPECT_EQ(img.Racks[0], full.Racks[0]);
         // Directions never read are unknown, not Input: the direction
         // check still asks for them.
         EXPECT_EQ(img.Racks[1].DSlotLen, full.Racks[1].DSlotLen);
         for (uint8_t d : img.Racks[1].IOTypeArray) EXPECT_EQ(d, kDirUndefined);
         EXPECT_FALSE(AllDirectionsDefined(img));
       }},
      {"a direction line that breaks off",
       Replace(sample, "IOTypeArray: 0  1  0  255  0", "IOTypeArray: 0  1  x  255  0"),
       {{5, FindingKind::LinePartlyMatched,
         "2 of its 12 values were read, the others are left Undefined (255)"}},
       [&](const ConfigImage& img) {
         EXPECT_EQ(img.Racks[0].IOTypeArray[1], kDirOutput);
         EXPECT_EQ(img.Racks[0].IOTypeArray[2], kDirUndefined);
         EXPECT_EQ(img.Racks[0].IOTypeArray[4], kDirUndefined);
         EXPECT_FALSE(AllDirectionsDefined(img));
       }},
      {"a file cut inside the last copy table",
       FirstLines(sample, 110),
       {{110, FindingKind::EndedInCopyTable, "after 9 of the 12 entries"}},
       [&](const ConfigImage& img) { EXPECT_EQ(img, full); }},
      {"a file cut in the middle of a line",
       sample.substr(0, sample.find("\r\n", sample.find("Byte Address: 250")) - 3),
       {{58, FindingKind::LinePartlyMatched, "2 of its 3 values were read"},
        {58, FindingKind::EndedAwaitingMarker,
         "\"DSlotLen:\" line of the rack at Rack Address: 2000"}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigImage img;
    const ReadResult result = ReadText(c.text, img);
    ASSERT_EQ(result.findings.size(), c.findings.size());
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      EXPECT_EQ(result.findings[i].line, c.findings[i].line) << result.findings[i].text;
      EXPECT_EQ(result.findings[i].kind, c.findings[i].kind) << result.findings[i].text;
      EXPECT_NE(result.findings[i].text.find(c.findings[i].says), std::string::npos)
          << result.findings[i].text;
    }
    if (c.check) c.check(img);
    for (std::size_t chunk : {1u, 5u}) {
      std::istringstream in(c.text);
      StreamLineReader lines(in, chunk);
      ConfigImage chunked;
      EXPECT_EQ(ReadConfigFile(lines, chunked, MonitorVariant()).findings, result.findings);
      EXPECT_EQ(chunked, img);
    }
  }
}

// Line breaks of any common kind, a byte-order mark and hand edits that the
// format allows read exactly as the file written by the program.
TEST(ReadFindings, FilesThatNeedNoGuessReadWithoutFindings) {
  const std::string sample = Sample();
  const std::string lf = ReplaceAll(sample, "\r\n", "\n");
  const std::pair<const char*, std::string> cases[] = {
      {"as written", sample},
      {"LF", lf},
      {"LF CR", ReplaceAll(sample, "\r\n", "\n\r")},
      {"CR LF CR", ReplaceAll(sample, "\r\n", "\r\n\r")},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + sample},
      {"a byte-order mark and LF CR", "\xEF\xBB\xBF" + ReplaceAll(sample, "\r\n", "\n\r")},
      {"comments before the header and the block markers",
       Replace(Replace(lf, "Number of", "# saved by hand\n\nNumber of"), "Byte Address: 250",
               "; second rack\nByte Address: 250")},
      {"blanks and tabs of any width between the values",
       Replace(lf, "DSlotLen: 1  2  4", "DSlotLen:\t1 2\t\t 4")},
  };
  const ConfigImage full = test::SampleImage(MonitorVariant());
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    ConfigImage img;
    const ReadResult result = ReadText(text, img);
    EXPECT_TRUE(result.findings.empty()) << result.findings.front().text;
    EXPECT_EQ(img, full);
  }
  // The new configuration's header alone, with its empty name.
  ConfigImage empty;
  ClearImage(empty, MonitorVariant());
  ConfigImage img;
  EXPECT_TRUE(ReadText(ConfigFileText(empty), img).findings.empty());
}

TEST(ReadFindings, LinesLongerThanTheLimitAreCutAndSaySo) {
  const std::string text =
      Replace(Sample(), "1 2 3 4\r\n", "1 2 3 4" + std::string(LineReader::kMaxLine, ' ') + "\r\n");
  for (std::size_t chunk : {0u, 4096u}) {
    ConfigImage img;
    std::istringstream in(text);
    StreamLineReader chunked(in, chunk);
    TextLineReader whole(text);
    LineReader& lines = chunk == 0 ? static_cast<LineReader&>(whole) : chunked;
    const ReadResult result = ReadConfigFile(lines, img, MonitorVariant());
    ASSERT_EQ(result.findings.size(), 1u) << chunk;
    EXPECT_EQ(result.findings[0].line, 8u);
    EXPECT_EQ(result.findings[0].kind, FindingKind::LineCut);
    EXPECT_NE(result.findings[0].text.find("longer than 1048576 characters"), std::string::npos);
    EXPECT_EQ(img, test::SampleImage(MonitorVariant()));
  }
}

TEST(ReadFindings, FindingLineNamesTheFileAndTheLine) {
  EXPECT_EQ(FindingLine("a.lkw", {12, FindingKind::LineCut, "cut"}), "a.lkw:12: cut");
}

}  // namespace
}  // namespace krn
