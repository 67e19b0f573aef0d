#include "logix/io_report_html.h"

#include "logix/text_buffer.h"

namespace krn {

namespace {

// Printing: A4 with margins, each rack after the first on a new page, table
// headings repeated on every page, no row split across pages, a heading
// kept with the table below it.
constexpr std::string_view kStyle = R"(<style>
@page { size: A4; margin: 14mm 12mm; }
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; font-size: 10pt; color: #000;
  background: #fff; margin: 12pt auto; max-width: 62em; padding: 0 8pt; }
h1 { font-size: 17pt; margin: 0 0 2pt; }
h2 { font-size: 13pt; margin: 0 0 2pt; }
h3 { font-size: 10.5pt; margin: 10pt 0 3pt; }
h1, h2, h3 { page-break-after: avoid; break-after: avoid; }
p { margin: 0 0 6pt; }
table { border-collapse: collapse; width: 100%; margin: 0 0 6pt; }
th, td { border: 1px solid #999; padding: 2pt 5pt; text-align: left; vertical-align: top; }
th { background: #e6e6e6; }
thead { display: table-header-group; }
tr { page-break-inside: avoid; break-inside: avoid; }
td { overflow-wrap: anywhere; }
table.facts th { width: 14em; }
table.slots, table.points { table-layout: fixed; }
table.slots th:nth-child(1) { width: 7%; }
table.slots th:nth-child(2) { width: 20%; }
table.slots th:nth-child(3) { width: 18%; }
table.slots th:nth-child(4) { width: 15%; }
table.points th:nth-child(1) { width: 18%; }
table.points th:nth-child(2) { width: 44%; }
table.slotRows td:first-child, table.points td:first-child { white-space: nowrap; }
table.moduletags { table-layout: fixed; }
table.moduletags th:nth-child(1) { width: 30%; }
table.moduletags th:nth-child(2) { width: 22%; }
table.moduletags td:nth-child(1), table.moduletags td:nth-child(2) {
  font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 9pt; }
table.points td:nth-child(2), table.points td:nth-child(3) {
  font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 9pt; }
td.none, p.none { font-style: italic; }
section.rack + section.rack { page-break-before: always; break-before: page; }
section.module + section.rack { page-break-before: always; break-before: page; }
@media screen { section.rack { border-top: 2px solid #555; margin-top: 18pt; padding-top: 6pt; } }
</style>
)";

// True when `text` has no character HTML gives a meaning to: a table
// look-up per character, far quicker than find_first_of on the many short
// texts of a list.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'&', '<', '>', '"'}) t[c] = true;
  return t;
}();

bool Plain(std::string_view text) {
  bool special = false;
  for (char ch : text) special |= kSpecial[static_cast<unsigned char>(ch)];
  return !special;
}

class HtmlWriter {
 public:
  HtmlWriter(const IoReport& report, TextBuffer& out) : report_(report), out_(out) {
    for (const IoTagNames& names : report_.tagNames) {
      SectionPieces& p = pieces_.emplace_back();
      p.name.Assign("</td><td>" + HtmlEscape(names.namePrefix));
      p.array.Assign("</td><td>" + HtmlEscape(names.arrayPrefix));
      maxRow_ = std::max(maxRow_, p.name.size() + p.array.size() + 96);
    }
  }

  void Document() {
    out_.Append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    Text(report_.title + " - " + report_.subtitle);
    out_.Append("</title>\n");
    out_.Append(kStyle);
    out_.Append("</head>\n<body>\n<header>\n<h1>");
    Text(report_.title);
    out_.Append("</h1>\n<p>");
    Text(report_.subtitle);
    out_.Append("</p>\n<table class=\"facts\"><tbody>\n");
    for (const IoReportFact& f : report_.facts) {
      out_.Append("<tr><th>");
      Text(f.label);
      out_.Append("</th><td>");
      Text(f.value);
      out_.Append("</td></tr>\n");
    }
    out_.Append("</tbody></table>\n</header>\n");
    if (!report_.moduleTags.empty()) ModuleTags();
    if (report_.racks.empty())
      out_.Append("<p class=\"none\">The configuration has no racks.</p>\n");
    for (const IoReportRack& rack : report_.racks) Rack(rack);
    out_.Append("</body>\n</html>\n");
  }

 private:
  void Text(std::string_view text) {
    if (Plain(text))
      out_.Append(text);
    else
      out_.Append(HtmlEscape(text));
  }

  // Writes `text` escaped into a cursor with room for six times its size:
  // the runs between special characters in one move each (addresses such
  // as "I.Data[2].8 -> I.Data[3].7" have one).
  static void Put(TextBuffer::Cursor& c, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char ch = text[i];
      if (!kSpecial[static_cast<unsigned char>(ch)]) continue;
      c.Put(text.substr(run, i - run));
      c.Put(ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : "&quot;");
      run = i + 1;
    }
    c.Put(text.substr(run));
  }

  void Cell(TextBuffer::Cursor& c, std::string_view text, bool none) const {
    c.Put(none ? kNoneCell_ : kCell_);
    Put(c, text);
  }

  template <std::size_t N>
  static std::string Head(const std::array<const char*, N>& columns) {
    std::string head = "<thead><tr>";
    for (const char* c : columns) head += std::string("<th>") + c + "</th>";
    return head + "</tr></thead>\n<tbody>\n";
  }

  // The status words and control register, which belong to no slot.
  void ModuleTags() {
    out_.Append("<section class=\"module\">\n<h2>");
    Text(kModuleTagsHeading);
    out_.Append("</h2>\n<p>");
    Text(report_.moduleTagsNote);
    out_.Append("</p>\n<table class=\"moduletags\">");
    out_.Append(Head(kModuleTagColumns));
    for (const IoModuleTag& t : report_.moduleTags) {
      out_.Append("<tr><td>");
      Text(t.tag);
      out_.Append("</td><td>");
      Text(t.address);
      out_.Append("</td><td>");
      Text(t.description);
      out_.Append("</td></tr>\n");
    }
    out_.Append("</tbody></table>\n</section>\n");
  }

  void Rack(const IoReportRack& rack) {
    out_.Append("<section class=\"rack\">\n<h2>");
    Text(rack.title);
    out_.Append("</h2>\n<p>Serial I/O ");
    Text(rack.range);
    out_.Append("</p>\n<table class=\"slots\">");
    out_.Append(slotHead_);
    for (const IoReportSlot& slot : rack.slotRows) {
      const std::size_t size = slot.letter.size() + slot.card.size() + slot.direction.size() +
                               slot.range.size() + slot.address.size();
      TextBuffer::Cursor c = out_.Reserve(6 * size + 160);
      c.Put(kRowStart_);
      Put(c, slot.letter);
      Cell(c, slot.card, !slot.occupied);
      Cell(c, slot.direction, slot.occupied && !slot.hasDirection);
      Cell(c, slot.range, false);
      Cell(c, slot.address, slot.occupied && !slot.hasAddress);
      c.Put(kRowEnd_);
      out_.Commit(c);
    }
    out_.Append("</tbody></table>\n");
    if (report_.withPoints)
      for (const IoReportSlot& slot : rack.slotRows)
        if (slot.occupied) Points(slot);
    out_.Append("</section>\n");
  }

  // The rows are the bulk of a list with points: each is a few fixed-size
  // moves of pieces made once per section, and numbers.
  void Points(const IoReportSlot& slot) {
    const std::string heading = IoSlotHeading(slot);
    TextBuffer::Cursor h = out_.Reserve(6 * heading.size() + 32 + pointHead_.size());
    h.Put("<h3>");
    Put(h, heading);
    h.Put("</h3>\n");
    if (slot.pointCount != 0) {
      h.Put("<table class=\"points\">");
      h.Put(pointHead_);
    }
    out_.Commit(h);
    if (slot.pointCount == 0) {
      out_.Append("<p class=\"none\">");
      Text(IoSlotWithoutPoints(slot));
      out_.Append("</p>\n");
      return;
    }
    const std::size_t end = slot.firstPoint + slot.pointCount;
    TextBuffer::Cursor c = out_.Reserve(slot.pointCount * maxRow_);
    const SectionPieces* pieces = pieces_.data();
    for (std::size_t i = slot.firstPoint; i < end; ++i) {
      const IoPoint& p = report_.points[i];
      const SectionPieces& s = pieces[p.section];
      c.Put(kRowStart_);
      c.PutNumber(p.cardPoint);
      if (p.kind == IoPoint::Kind::Word) {
        c.Put(kDash_);
        c.PutNumber(p.cardPointLast);
        c.Put(kWordLabel_);
      }
      c.Put(s.name);
      c.PutNumber(p.tagNumber);
      if (p.kind == IoPoint::Kind::Word) c.Put(kWordSuffix_);
      c.Put(s.array);
      c.PutNumber(p.word);
      c.Put(p.kind == IoPoint::Kind::Bit ? kBitTails_[p.bit & 15u] : kWordTail_);
    }
    out_.Commit(c);
    out_.Append("</tbody></table>\n");
  }

  // "</td><td>Line4_DI_Krn" and "</td><td>local:3:I.Data[", escaped once.
  struct SectionPieces {
    TextPiece<128> name;
    TextPiece<128> array;
  };

  const IoReport& report_;
  TextBuffer& out_;
  const std::string slotHead_ = Head(kSlotColumns);
  const std::string pointHead_ = Head(kPointColumns);
  std::vector<SectionPieces> pieces_;
  std::size_t maxRow_ = 0;
  const TextPiece<16> kRowStart_{"<tr><td>"};
  const TextPiece<16> kDash_{"-"};
  const TextPiece<16> kWordLabel_{" (word)"};
  const TextPiece<16> kWordSuffix_{"_Word"};
  const TextPiece<16> kRowEnd_{"</td></tr>\n"};
  const TextPiece<32> kCell_{"</td><td>"};
  const TextPiece<32> kNoneCell_{"</td><td class=\"none\">"};
  const TextPiece<32> kWordTail_{"]</td></tr>\n"};
  // "].<b></td></tr>" for the bits of a word.
  const std::array<TextPiece<32>, 16> kBitTails_ = [] {
    std::array<TextPiece<32>, 16> tails;
    for (unsigned b = 0; b < 16; ++b) tails[b].Assign("]." + std::to_string(b) + "</td></tr>\n");
    return tails;
  }();
};

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string IoReportHtml(const IoReport& report) {
  // Room for the whole page at once: the slot rows and every point row at
  // their longest.
  TextBuffer buffer(16384 + report.racks.size() * kSlotsPerRack * 640 + report.points.size() * 160);
  HtmlWriter(report, buffer).Document();
  return std::string(buffer.Data(), buffer.Size());
}

}  // namespace krn
