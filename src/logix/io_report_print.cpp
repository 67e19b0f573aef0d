#include "logix/io_report_print.h"

namespace krn {

namespace {

PrintBlock Line(PrintBlock::Style style, std::string text, bool newPage = false) {
  PrintBlock b;
  b.style = style;
  b.text = std::move(text);
  b.newPage = newPage;
  return b;
}

template <std::size_t N>
PrintBlock Table(const std::array<const char*, N>& columns, std::vector<int> widths) {
  PrintBlock b;
  b.style = PrintBlock::Style::Table;
  b.table.headings.assign(columns.begin(), columns.end());
  b.table.widths = std::move(widths);
  return b;
}

// "Module name: Line4" and so on, from the header's facts.
std::string FactValue(const IoReport& report, const std::string& label) {
  for (const IoReportFact& f : report.facts)
    if (f.label == label) return f.value;
  return {};
}

}  // namespace

PrintDocument IoReportPrintDocument(const IoReport& report) {
  PrintDocument doc;
  doc.title = report.title;
  doc.subtitle = report.subtitle;
  doc.runningHeader = report.title + " - " + report.subtitle + " - " + FactValue(report, "File") +
                      " - " + FactValue(report, "Date");

  PrintBlock facts;
  facts.style = PrintBlock::Style::Table;
  facts.table.headings = {"", ""};
  facts.table.widths = {1, 3};
  for (const IoReportFact& f : report.facts) {
    facts.table.cells.push_back(f.label);
    facts.table.cells.push_back(f.value);
  }
  doc.blocks.push_back(std::move(facts));
  // The module's own tags on the first page; the racks then start on pages
  // of their own.
  bool first = true;
  if (!report.moduleTags.empty()) {
    doc.blocks.push_back(Line(PrintBlock::Style::Heading, kModuleTagsHeading));
    doc.blocks.push_back(Line(PrintBlock::Style::Text, report.moduleTagsNote));
    PrintBlock tags = Table(kModuleTagColumns, {6, 5, 9});
    tags.table.fixedWidth = {true, true, false};
    for (const IoModuleTag& t : report.moduleTags)
      tags.table.cells.insert(tags.table.cells.end(), {t.tag, t.address, t.description});
    doc.blocks.push_back(std::move(tags));
    first = false;
  }
  if (report.racks.empty())
    doc.blocks.push_back(Line(PrintBlock::Style::Note, "The configuration has no racks."));

  for (const IoReportRack& rack : report.racks) {
    doc.blocks.push_back(Line(PrintBlock::Style::Heading, rack.title, !first));
    first = false;
    doc.blocks.push_back(Line(PrintBlock::Style::Text, "Serial I/O " + rack.range));
    PrintBlock slotTable = Table(kSlotColumns, {2, 5, 5, 4, 9});
    for (const IoReportSlot& s : rack.slotRows)
      slotTable.table.cells.insert(
          slotTable.table.cells.end(),
          {std::string(s.letter), s.card, std::string(s.direction), s.range, s.address});
    doc.blocks.push_back(std::move(slotTable));
    if (!report.withPoints) continue;
    for (const IoReportSlot& s : rack.slotRows) {
      if (!s.occupied) continue;
      doc.blocks.push_back(Line(PrintBlock::Style::Subheading, IoSlotHeading(s)));
      if (s.pointCount == 0) {
        doc.blocks.push_back(Line(PrintBlock::Style::Note, IoSlotWithoutPoints(s)));
        continue;
      }
      PrintBlock points = Table(kPointColumns, {3, 7, 6});
      points.table.fixedWidth = {false, true, true};
      points.table.cells.reserve(s.pointCount * 3u);
      for (uint32_t i = s.firstPoint; i < s.firstPoint + s.pointCount; ++i) {
        const IoPoint& p = report.points[i];
        points.table.cells.push_back(IoPointLabel(p));
        points.table.cells.push_back(IoPointTag(report, p));
        points.table.cells.push_back(IoPointAddress(report, p));
      }
      doc.blocks.push_back(std::move(points));
    }
  }
  return doc;
}

}  // namespace krn
