#include "logix/tag_export.h"

#include <algorithm>

#include "config/slot_kinds.h"
#include "logix/tag_walk.h"
#include "logix/text_buffer.h"

namespace krn {

namespace {

// A column's text inside its double quotes: a quote is doubled.
std::string QuoteContent(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '"') s += '"';
    s += c;
  }
  return s;
}

// Builds the lines into one buffer. The constant parts of a section's lines
// are put together once; a line is then a few fixed-size moves and numbers.
// Which cards a section writes and how their lines are numbered follows the
// tag walk, which the I/O list shares.
class TagLines {
 public:
  TagLines(const ConfigImage& image, const ModuleVariant& variant, const TagExportOptions& options,
           TextBuffer& out)
      : slots_(image),
        out_(out),
        name_(QuoteContent(ImageName(image))),
        slot_(options.moduleSlot),
        variant_(variant) {}

  void Header() { out_.Append("0.1\r\nTYPE,SCOPE,NAME,DESCRIPTION,DATATYPE,SPECIFIER\r\n"); }

  void Section(const TagSection& s) {
    if (s.type != TagSection::Type::Points) return ModuleTagLines(s.type);
    if (IsAnalogKind(s.kind)) return Analog(s);
    return Digital(s);
  }

 private:
  // Word lines "<name><part><n>_Word" -> "<array><w>]" and point lines
  // "<name><part><n>" -> "<array><w>].<b>".
  void Digital(const TagSection& s) {
    const TextPiece<64> head("ALIAS,\"\",\"" + name_ + s.namePart);
    const std::string midPrefix = "\",\"\",\"\",\"" + TagArrayPrefix(s.arrayLetter, slot_);
    TextPiece<64> midW;  // `","","","<array><w>` for the word at hand
    const std::size_t lineMax = head.size() + midPrefix.size() + 48;
    ForEachTagCard(slots_, s, [&](const TagCard& card) {
      TextBuffer::Cursor c = out_.Reserve((card.count + card.count / 16 + 1) * lineMax);
      unsigned wordAtHand = card.word;
      midW.AssignWithNumber(midPrefix, wordAtHand);
      ForEachDigitalTag(
          card,
          [&](unsigned n, unsigned w) {
            // A word line starts every word after the card's first.
            if (w != wordAtHand) midW.ReplaceNumber(midPrefix, wordAtHand = w);
            c.Put(head);
            c.PutNumber(n);
            c.Put(kWordSuffix_);
            c.Put(midW);
            c.Put(kWordTail_);
          },
          [&](unsigned n, unsigned, unsigned b) {
            c.Put(head);
            c.PutNumber(n);
            c.Put(midW);
            c.Put(kBitTails_[b]);
          });
      out_.Commit(c);
    });
  }

  // One line per channel "<name><part><n>" -> "<array><w>]".
  void Analog(const TagSection& s) {
    const TextPiece<64> head("ALIAS,\"\",\"" + name_ + s.namePart);
    const TextPiece<64> mid("\",\"\",\"\",\"" + TagArrayPrefix(s.arrayLetter, slot_));
    const std::size_t lineMax = head.size() + mid.size() + 32;
    ForEachTagCard(slots_, s, [&](const TagCard& card) {
      TextBuffer::Cursor c = out_.Reserve(card.count * lineMax);
      ForEachAnalogTag(card, [&](unsigned n, unsigned w) {
        c.Put(head);
        c.PutNumber(n);
        c.Put(mid);
        c.PutNumber(w);
        c.Put(kWordTail_);
      });
      out_.Commit(c);
    });
  }

  void Line(std::string_view namePart, std::string_view description, std::string_view target) {
    TextBuffer::Cursor c =
        out_.Reserve(name_.size() + namePart.size() + description.size() + target.size() + 32);
    c.Put("ALIAS,\"\",\"");
    c.Put(name_);
    c.Put(namePart);
    c.Put("\",\"");
    c.Put(description);
    c.Put("\",\"\",\"");
    c.Put(target);
    c.Put("\"\r\n");
    out_.Commit(c);
  }

  // The status words and the control register, which belong to no slot.
  void ModuleTagLines(TagSection::Type type) {
    for (const ModuleTag& tag : ModuleTags(variant_, type))
      Line(tag.namePart, tag.description, ModuleTagTarget(tag, slot_));
  }

  TagSlotTable slots_;
  TextBuffer& out_;
  std::string name_;
  unsigned slot_;
  const ModuleVariant& variant_;
  const TextPiece<16> kWordSuffix_{"_Word"};
  const TextPiece<16> kWordTail_{"]\"\r\n"};
  const TextPiece<16> kBitTails_[16] = {
      TextPiece<16>("].0\"\r\n"),  TextPiece<16>("].1\"\r\n"),  TextPiece<16>("].2\"\r\n"),
      TextPiece<16>("].3\"\r\n"),  TextPiece<16>("].4\"\r\n"),  TextPiece<16>("].5\"\r\n"),
      TextPiece<16>("].6\"\r\n"),  TextPiece<16>("].7\"\r\n"),  TextPiece<16>("].8\"\r\n"),
      TextPiece<16>("].9\"\r\n"),  TextPiece<16>("].10\"\r\n"), TextPiece<16>("].11\"\r\n"),
      TextPiece<16>("].12\"\r\n"), TextPiece<16>("].13\"\r\n"), TextPiece<16>("].14\"\r\n"),
      TextPiece<16>("].15\"\r\n")};
};

// Room for the whole file, so that the buffer is made once: the lines of
// every card twice (the monitor writes its outputs twice) plus the fixed
// lines, each at its longest.
std::size_t EstimatedSize(const ConfigImage& image, std::size_t nameSize) {
  std::size_t lines = 16;
  for (int r = 0; r < TagRackCount(image); ++r)
    for (int slot = 0; slot < kSlotsPerRack; ++slot) lines += image.Racks[r].DSlotLen[slot] * 9u;
  return 2 * lines * (2 * nameSize + 96) + 4096;
}

void BuildTagExport(const ConfigImage& image, const ModuleVariant& variant,
                    const TagExportOptions& options, TextBuffer& out) {
  TagLines t(image, variant, options, out);
  t.Header();
  for (const TagSection& section : TagSections(variant, options)) t.Section(section);
}

}  // namespace

void AppendTagExport(const ConfigImage& image, const ModuleVariant& variant,
                     const TagExportOptions& options, std::string& out) {
  TextBuffer buffer(EstimatedSize(image, ImageName(image).size()));
  BuildTagExport(image, variant, options, buffer);
  out.append(buffer.Data(), buffer.Size());
}

std::string TagExportText(const ConfigImage& image, const ModuleVariant& variant,
                          const TagExportOptions& options) {
  std::string out;
  AppendTagExport(image, variant, options, out);
  return out;
}

bool WriteTagExport(const ConfigImage& image, const ModuleVariant& variant, std::FILE* file,
                    const TagExportOptions& options) {
  TextBuffer buffer(EstimatedSize(image, ImageName(image).size()));
  BuildTagExport(image, variant, options, buffer);
  return std::fwrite(buffer.Data(), 1, buffer.Size(), file) == buffer.Size() &&
         std::fflush(file) == 0;
}

}  // namespace krn
