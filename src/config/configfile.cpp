#include "config/configfile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <istream>
#include <ostream>

#include "config/line_pattern.h"

namespace krn {

namespace {

constexpr std::string_view kHeaderMarker = "Number of Racks:";
constexpr std::string_view kByteAddressMarker = "Byte Address:";
constexpr std::string_view kDSlotLenMarker = "DSlotLen:";
constexpr std::string_view kASlotLenMarker = "ASlotLen:";
constexpr std::string_view kIOTypeMarker = "IOTypeArray:";
constexpr std::string_view kTableMarkers[kCopyTableCount] = {
    "Digital Input Copy Table", "Analog Input Copy Table", "Digital Output Copy Table",
    "Analog Output Copy Table"};

constexpr std::string_view kHeadPattern = "Number of Racks: %d Name:";
constexpr std::string_view kTailPattern = " Options: %08x Cfg Id: %08x";
constexpr std::string_view kNameEnd = " Options: ";
constexpr std::string_view kRackPattern = "Byte Address: %03d DLen: %d ALen: %d";
constexpr std::string_view kDSlotLenPattern =
    "DSlotLen: %d  %d  %d  %d  %d  %d  %d  %d  %d  %d  %d  %d";
constexpr std::string_view kASlotLenPattern =
    "ASlotLen: %d  %d  %d  %d  %d  %d  %d  %d  %d  %d  %d  %d";
constexpr std::string_view kIOTypePattern =
    "IOTypeArray: %d  %d  %d  %d  %d  %d  %d  %d  %d  %d  %d  %d";
constexpr std::string_view kEntryPattern = "%d %d %d %d";
constexpr std::string_view kEol = "\r\n";

// ---- writing ----

// Writes into a buffer sized for the longest possible text; no bounds checks
// per character are needed.
class TextWriter {
 public:
  explicit TextWriter(char* out) : p_(out) {}
  char* End() const { return p_; }

  void Text(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void Char(char c) { *p_++ = c; }
  void Unsigned(uint32_t v) { p_ = std::to_chars(p_, p_ + 10, v).ptr; }
  void Signed(int32_t v) { p_ = std::to_chars(p_, p_ + 11, v).ptr; }
  void ThreeDigits(uint8_t v) {
    *p_++ = static_cast<char>('0' + v / 100);
    *p_++ = static_cast<char>('0' + v / 10 % 10);
    *p_++ = static_cast<char>('0' + v % 10);
  }
  void Hex8(uint32_t v) {
    for (int shift = 28; shift >= 0; shift -= 4) *p_++ = "0123456789abcdef"[(v >> shift) & 0xF];
  }

 private:
  char* p_;
};

// Longest texts: a header with a 17-character name, and a rack block whose
// every number has its most digits.
constexpr std::size_t kMaxHeaderLength = 120;
constexpr std::size_t kMaxRackLength = 40 + 3 * (15 + 12 * 5) + 4 * 28 + 48 * 26;

void WriteSlotLine(TextWriter& w, std::string_view key,
                   const std::array<uint8_t, kSlotsPerRack>& values) {
  w.Text(key);
  for (int s = 0; s < kSlotsPerRack; ++s) {
    w.Text(s == 0 ? std::string_view(" ") : std::string_view("  "));
    w.Unsigned(values[s]);
  }
  w.Text(kEol);
}

void WriteRack(TextWriter& w, const RackRecord& rack) {
  w.Text("Byte Address: ");
  w.ThreeDigits(rack.ByteAddress);
  w.Text(" DLen: ");
  w.Unsigned(rack.DLen);
  w.Text(" ALen: ");
  w.Unsigned(rack.ALen);
  w.Text(kEol);
  WriteSlotLine(w, kDSlotLenMarker, rack.DSlotLen);
  WriteSlotLine(w, kASlotLenMarker, rack.ASlotLen);
  WriteSlotLine(w, kIOTypeMarker, rack.IOTypeArray);
  for (int t = 0; t < kCopyTableCount; ++t) {
    w.Text(kTableMarkers[t]);
    w.Text(kEol);
    for (const CopyTableEntry& e : rack.Tables[t]) {
      w.Unsigned(e.Area);
      w.Char(' ');
      w.Unsigned(e.ClxOffset);
      w.Char(' ');
      w.Unsigned(e.SerialOffset);
      w.Char(' ');
      w.Unsigned(e.Length);
      w.Text(kEol);
    }
  }
}

// ---- reading ----

constexpr std::string_view kSlotNames[kSlotsPerRack] = {"slot A", "slot B", "slot C", "slot D",
                                                        "slot E", "slot F", "slot G", "slot H",
                                                        "slot I", "slot J", "slot K", "slot L"};
constexpr std::string_view kRackFieldNames[3] = {"ByteAddress", "DLen", "ALen"};
constexpr std::string_view kEntryFieldNames[4] = {"Area", "ClxOffset", "SerialOffset", "Length"};
constexpr uint32_t kByteMax = 0xFF;
constexpr uint32_t kWordMax = 0xFFFF;
constexpr uint32_t kEntryFieldMax[4] = {kByteMax, kWordMax, kWordMax, kWordMax};

// A piece of a line for a finding's text: at most 40 characters, control
// characters shown as \xNN.
std::string Shown(std::string_view text) {
  constexpr std::size_t kMaxShown = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kMaxShown) out += "...";
  return out;
}

// A rack as the tree names it, by its bit address: "the rack at Rack
// Address: 128". Only racks whose "Byte Address:" line was read are named.
std::string RackText(const RackRecord& rack) {
  return "the rack at Rack Address: " + std::to_string(rack.ByteAddress * 8u);
}

// One read of a configuration file: the image it fills and the findings it
// notes, each with the number of the line it concerns.
class FileReader {
 public:
  FileReader(LineReader& lines, ConfigImage& image, const ModuleVariant& variant,
             ReadResult& result)
      : lines_(lines), image_(image), variant_(variant), result_(result) {}

  void Read() {
    std::string_view line;
    if (!AwaitMarker(kHeaderMarker, line)) {
      result_.formatError = true;
      result_.findings.push_back(
          {1, FindingKind::HeaderMissing,
           "no line holds the header \"" + std::string(kHeaderMarker) + "\"; nothing was read"});
      return;
    }
    result_.headerFound = true;
    ParseHeader(line);
    image_.CheckPattern = variant_.checkPattern;
    image_.Checksum = 0;

    for (uint32_t r = 0; r < image_.NumRacks; ++r) {
      if (!AwaitMarker(kByteAddressMarker, line)) {
        Note(FindingKind::EndedAwaitingMarker,
             "the file ends where the \"" + std::string(kByteAddressMarker) +
                 "\" line of the next rack was awaited: the file holds " + std::to_string(r) +
                 " of the racks the header announces");
        image_.NumRacks = r;  // only the racks whose block was found
        result_.formatError = true;
        break;
      }
      RackRecord& rack = image_.Racks[r];
      uint32_t v[3];
      const int stored = Parse(
          line, kRackPattern, v, 3, [&](int i) { return std::pair(kRackFieldNames[i], kByteMax); },
          [&] { return "the \"" + std::string(kByteAddressMarker) + "\" line"; });
      if (stored >= 1) rack.ByteAddress = static_cast<uint8_t>(v[0]);
      if (stored >= 2) rack.DLen = static_cast<uint8_t>(v[1]);
      if (stored >= 3) rack.ALen = static_cast<uint8_t>(v[2]);
      if (!ReadRackBody(rack)) {
        image_.NumRacks = r + 1;  // the rack read in part is kept
        result_.formatError = true;
        break;
      }
    }
  }

 private:
  void Note(FindingKind kind, std::string text) {
    result_.findings.push_back(
        {std::max<std::size_t>(lines_.LineNumber(), 1), kind, std::move(text)});
  }

  bool NextLine(std::string_view& line) {
    if (!lines_.Next(line)) return false;
    if (lines_.LineCut())
      Note(FindingKind::LineCut, "the line is longer than " + std::to_string(LineReader::kMaxLine) +
                                     " characters; the rest of it is not read");
    return true;
  }

  // Reads lines until one contains `marker`; false when the input ends first.
  bool AwaitMarker(std::string_view marker, std::string_view& line) {
    while (NextLine(line))
      if (line.find(marker) != std::string_view::npos) return true;
    return false;
  }

  // Matches `line` against `pattern` into `values` and notes a partial match
  // and every number outside its field's range. `field(i)` gives the name and
  // the largest value of field i, `what()` names the line. Returns how many
  // values were read.
  template <typename Field, typename What>
  int Parse(std::string_view line, std::string_view pattern, uint32_t* values, int count,
            Field field, What what, std::string_view unreadLeft = "0") {
    NumberToken tokens[kSlotsPerRack];
    const PatternMatch m = MatchPattern(line, pattern, values, count, tokens);
    for (int i = 0; i < m.stored; ++i) {
      const auto [name, max] = field(i);
      if (!tokens[i].wrapped && values[i] <= max) continue;
      const uint32_t kept = values[i] & max;
      Note(FindingKind::NumberOutOfRange,
           "in " + what() + ", " + std::string(name) + " is " +
               Shown(line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin)) +
               ", outside 0 to " + std::to_string(max) + "; its low-order bits, " +
               std::to_string(kept) + ", are stored");
    }
    if (!m.complete)
      Note(FindingKind::LinePartlyMatched,
           what() + " matches its pattern only up to column " + std::to_string(m.end + 1) + ": " +
               std::to_string(m.stored) + " of its " + std::to_string(count) +
               " values were read, the others are left " + std::string(unreadLeft));
    return m.stored;
  }

  void NoteHeaderPartial(std::size_t column) {
    Note(FindingKind::HeaderPartlyMatched,
         "the header line matches its pattern only up to column " + std::to_string(column + 1) +
             "; the fields from there on are not read");
  }

  void StoreName(std::string_view name) {
    // The field keeps 17 characters and its NUL; nothing after a NUL counts.
    constexpr auto kKept = static_cast<std::size_t>(kNameSize - 1);
    const std::size_t nul = name.find('\0');
    if (nul != std::string_view::npos) {
      Note(FindingKind::NameCut, "the name \"" + Shown(name) +
                                     "\" holds a NUL character; only what stands before it is "
                                     "kept");
    } else if (name.size() > kKept) {
      Note(FindingKind::NameCut, "the name \"" + Shown(name) + "\" is longer than " +
                                     std::to_string(kKept) + " characters; its first " +
                                     std::to_string(kKept) + " are kept");
    }
    name = name.substr(0, std::min(nul, kKept));
    std::copy(name.begin(), name.end(), image_.Name.begin());
  }

  void ParseHeader(std::string_view line) {
    uint32_t v[2];
    NumberToken token[2];
    const PatternMatch head = MatchPattern(line, kHeadPattern, v, 1, token);
    if (head.stored == 1) {
      image_.NumRacks = v[0];
      // Never more records than the image holds; a larger (or negative)
      // count is a format error, and the racks that are there are read.
      if (token[0].wrapped || v[0] > static_cast<uint32_t>(kMaxRacks)) {
        result_.formatError = true;
        image_.NumRacks = kMaxRacks;
        Note(FindingKind::RackCountOutOfRange,
             "the rack count " + Shown(line.substr(token[0].begin, token[0].end - token[0].begin)) +
                 " is outside 0 to " + std::to_string(kMaxRacks) + "; at most " +
                 std::to_string(kMaxRacks) + " racks are read");
      }
    }
    if (!head.complete) return NoteHeaderPartial(head.end);

    // The writer puts one blank, the name, then " Options: ". Taking what
    // stands between them gives back empty names and names with blanks whole.
    const std::string_view rest = line.substr(head.end);
    std::string_view name;
    std::size_t tail = 0;
    const auto nameEnd = rest.rfind(kNameEnd);
    if (!rest.empty() && rest.front() == ' ' && nameEnd != std::string_view::npos && nameEnd >= 1) {
      name = rest.substr(1, nameEnd - 1);
      tail = nameEnd;
    } else {
      // Otherwise the name is the next word of the line.
      std::size_t i = 0;
      while (i < rest.size() && IsFileSpace(rest[i])) ++i;
      std::size_t j = i;
      while (j < rest.size() && !IsFileSpace(rest[j])) ++j;
      if (j == i) return NoteHeaderPartial(head.end + i);
      name = rest.substr(i, j - i);
      tail = j;
    }
    StoreName(name);

    const PatternMatch m = MatchPattern(rest.substr(tail), kTailPattern, v, 2);
    if (m.stored >= 1) image_.Options = v[0];
    if (m.stored >= 2) image_.CfgId = v[1];
    if (!m.complete) NoteHeaderPartial(head.end + tail + m.end);
  }

  void ParseSlotLine(std::string_view line, std::string_view marker, std::string_view pattern,
                     const RackRecord& rack, std::array<uint8_t, kSlotsPerRack>& values,
                     std::string_view unreadLeft = "0") {
    uint32_t v[kSlotsPerRack];
    const int stored = Parse(
        line, pattern, v, kSlotsPerRack, [](int i) { return std::pair(kSlotNames[i], kByteMax); },
        [&] { return "the \"" + std::string(marker) + "\" line of " + RackText(rack); },
        unreadLeft);
    for (int s = 0; s < stored; ++s) values[s] = static_cast<uint8_t>(v[s]);
  }

  // Reads the rest of a rack's block after its "Byte Address:" line; false
  // when the input ended while a marker was awaited.
  bool ReadRackBody(RackRecord& rack) {
    // A direction the file does not give is not known: such a slot is
    // Undefined, never Input (0), so that the direction check still asks
    // for it.
    rack.IOTypeArray.fill(kDirUndefined);
    bool directionsRead = false;
    std::string_view line;
    const auto awaited = [&](std::string_view marker) {
      if (AwaitMarker(marker, line)) return true;
      Note(FindingKind::EndedAwaitingMarker,
           "the file ends where the \"" + std::string(marker) + "\" line of " + RackText(rack) +
               " was awaited; the rack is kept as far as it was read" +
               (directionsRead ? "" : ", its slots without a direction (Undefined)"));
      return false;
    };
    if (!awaited(kDSlotLenMarker)) return false;
    ParseSlotLine(line, kDSlotLenMarker, kDSlotLenPattern, rack, rack.DSlotLen);
    if (!awaited(kASlotLenMarker)) return false;
    ParseSlotLine(line, kASlotLenMarker, kASlotLenPattern, rack, rack.ASlotLen);
    if (!awaited(kIOTypeMarker)) return false;
    ParseSlotLine(line, kIOTypeMarker, kIOTypePattern, rack, rack.IOTypeArray, "Undefined (255)");
    directionsRead = true;
    for (int t = 0; t < kCopyTableCount; ++t) {
      if (!awaited(kTableMarkers[t])) return false;
      // The next 12 lines are the entries, whatever they hold; lines missing
      // at the end of the input leave their entries zero.
      int k = 0;
      for (CopyTableEntry& e : rack.Tables[t]) {
        if (!NextLine(line)) {
          Note(FindingKind::EndedInCopyTable, "the file ends after " + std::to_string(k) +
                                                  " of the 12 entries of the " +
                                                  std::string(kTableMarkers[t]) + " of " +
                                                  RackText(rack) + "; the others are left 0");
          break;
        }
        uint32_t v[4];
        const int stored = Parse(
            line, kEntryPattern, v, 4,
            [](int i) { return std::pair(kEntryFieldNames[i], kEntryFieldMax[i]); },
            [&] {
              return "entry " + std::to_string(k) + " of the " + std::string(kTableMarkers[t]) +
                     " of " + RackText(rack);
            });
        if (stored >= 1) e.Area = static_cast<uint8_t>(v[0]);
        if (stored >= 2) e.ClxOffset = static_cast<uint16_t>(v[1]);
        if (stored >= 3) e.SerialOffset = static_cast<uint16_t>(v[2]);
        if (stored >= 4) e.Length = static_cast<uint16_t>(v[3]);
        ++k;
      }
    }
    return true;
  }

  LineReader& lines_;
  ConfigImage& image_;
  const ModuleVariant& variant_;
  ReadResult& result_;
};

}  // namespace

void WriteConfigFile(const ConfigImage& image, std::string& out) {
  const auto racks = static_cast<uint32_t>(RacksInUse(image));
  out.resize(kMaxHeaderLength + racks * kMaxRackLength);
  TextWriter w(out.data());
  w.Text("Number of Racks: ");
  w.Signed(static_cast<int32_t>(image.NumRacks));
  w.Text(" Name: ");
  const char* name = image.Name.data();
  w.Text(std::string_view(name, std::find(name, name + kNameSize - 1, '\0') - name));
  w.Text(" Options: ");
  w.Hex8(image.Options);
  w.Text(" Cfg Id: ");
  w.Hex8(image.CfgId);
  w.Text(kEol);
  for (uint32_t r = 0; r < racks; ++r) WriteRack(w, image.Racks[r]);
  out.resize(static_cast<std::size_t>(w.End() - out.data()));
}

std::string ConfigFileText(const ConfigImage& image) {
  std::string text;
  WriteConfigFile(image, text);
  return text;
}

void WriteConfigFile(const ConfigImage& image, std::ostream& out) {
  const std::string text = ConfigFileText(image);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

ReadResult ReadConfigFile(LineReader& lines, ConfigImage& image, const ModuleVariant& variant) {
  ClearImage(image, variant);
  ReadResult result;
  FileReader(lines, image, variant, result).Read();
  // The signature always describes what the image now holds; an image with
  // no header read stays the empty configuration.
  if (result.headerFound) UpdateCfgId(image);
  return result;
}

ReadResult ReadConfigFile(std::string_view text, ConfigImage& image, const ModuleVariant& variant) {
  TextLineReader lines(text);
  return ReadConfigFile(lines, image, variant);
}

ReadResult ReadConfigFile(std::istream& in, ConfigImage& image, const ModuleVariant& variant) {
  StreamLineReader lines(in);
  return ReadConfigFile(lines, image, variant);
}

}  // namespace krn
