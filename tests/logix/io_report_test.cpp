// The I/O list against the texts it promises to repeat: the tree's labels
// for the slot tables, the tag export file for the points.
#include "logix/io_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "logix/io_report_html.h"
#include "logix/io_report_print.h"
#include "logix/tag_export.h"
#include "logix/tree_labels.h"
#include "support/html_tables.h"
#include "support/io_list_fixture.h"

namespace krn {
namespace {

using test::HtmlRow;

const ModuleVariant* const kVariants[] = {&MonitorVariant(), &ScannerVariant()};

// The tree's label of a slot, put together from the cells of its row.
std::string LabelFromRow(const HtmlRow& row) {
  const std::string name = "Slot " + row[0];
  const std::string& card = row[1];
  if (card == "Empty Slot") return name + " - Empty Slot";
  const bool analog = card == "8 channel Analog";
  if (row[2] == kNoDirection) {
    EXPECT_EQ(row[4], kNoAddress);
    const std::string bits = card.substr(0, card.find(' '));
    return analog ? name + ", Analog (unknown direction), 8 channel - Clx Addr: Undefined"
                  : name + ", Digital (unknown direction), " + bits + " bit - Clx Addr: Undefined";
  }
  const std::string address = row[4] == kNoAddress ? "Undefined" : row[4];
  return name + (analog ? ", " : ",  ") + card + " " + row[2] + "(" + row[3] +
         ") - Clx Addr: " + address;
}

struct Tag {
  std::string name, target;
  bool operator<(const Tag& o) const { return std::tie(name, target) < std::tie(o.name, o.target); }
  bool operator==(const Tag&) const = default;
};

// The columns of every line after the header, with the quotes of the
// columns taken off and doubled quotes made single.
std::vector<std::vector<std::string>> CsvLines(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  std::size_t pos = csv.find("SPECIFIER\r\n") + 11;
  for (std::size_t end; (end = csv.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    std::vector<std::string> cols(1);
    bool quoted = false;
    for (std::size_t i = pos; i < end; ++i) {
      const char c = csv[i];
      if (quoted && c == '"' && csv[i + 1] == '"') {
        cols.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        cols.emplace_back();
      } else {
        cols.back() += c;
      }
    }
    EXPECT_EQ(cols.size(), 6u) << csv.substr(pos, end - pos);
    if (cols.size() == 6) lines.push_back(std::move(cols));
  }
  return lines;
}

// The name and target of every tag.
std::vector<Tag> CsvTags(const std::string& csv) {
  std::vector<Tag> tags;
  for (const auto& cols : CsvLines(csv)) tags.push_back({cols[2], cols[5]});
  return tags;
}

// The status words and the control register have no slot.
bool SlotTag(const Tag& t) {
  return t.name.find("_Stat") == std::string::npos && t.name.find("_CLX_") == std::string::npos &&
         t.name.find("_KRNScanControl") == std::string::npos;
}

std::string Html(const ConfigImage& img, const ModuleVariant& v, bool points, unsigned slot = 5) {
  return IoReportHtml(BuildIoReport(
      img, v, {.points = points, .moduleSlot = slot, .fileName = "plant.cfg", .date = "today"}));
}

TEST(IoReport, SlotTablesRepeatTheTreeLabels) {
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    const ConfigImage img = test::IoListFixture(*v);
    ASSERT_EQ(img.NumRacks, 4u);
    const std::string html = Html(img, *v, true);
    const auto sections = test::HtmlRackSections(html);
    ASSERT_EQ(sections.size(), 5u);
    for (int r = 0; r < 4; ++r) {
      SCOPED_TRACE(r);
      const auto tables = test::HtmlTables(html, "slots", sections[r], sections[r + 1]);
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].head, HtmlRow(kSlotColumns.begin(), kSlotColumns.end()));
      EXPECT_EQ(tables[0].before.find("Serial I/O "), 0u);
      const std::size_t h2 = html.find("<h2>", sections[r]) + 4;
      EXPECT_EQ(html.substr(h2, html.find("</h2>", h2) - h2), RackLabel(img.Racks[r]));
      const auto labels = SlotLabels(img.Racks[r]);
      ASSERT_EQ(tables[0].rows.size(), labels.size());
      for (int s = 0; s < kSlotsPerRack; ++s) EXPECT_EQ(LabelFromRow(tables[0].rows[s]), labels[s]);
    }
    // The cases the fixture is made of, said plainly.
    const auto rack0 = test::HtmlTables(html, "slots", sections[0], sections[1])[0].rows;
    EXPECT_EQ(rack0[11], HtmlRow({"L", "16 bit Digital", kNoDirection, "184 - 199", kNoAddress}));
    EXPECT_EQ(rack0[10], HtmlRow({"K", "Empty Slot", "", "", ""}));
    const auto rack3 = test::HtmlTables(html, "slots", sections[3], sections[4])[0].rows;
    EXPECT_EQ(rack3[0][4].substr(0, 7), "S.Data[") << "the inputs that no longer fit in I";
    EXPECT_EQ(rack3[5][4].substr(0, 7), "I.Data[");
    EXPECT_EQ(rack3[8], HtmlRow({"I", "16 bit Digital", "Output", "552 - 567", kNoAddress}));
    EXPECT_NE(html.find("Rack Address: 480</h2>\n<p>Serial I/O 480 - 567</p>"), std::string::npos);
  }
}

TEST(IoReport, PointsAreTheTagExportLinesOfEachSlot) {
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    const ConfigImage img = test::IoListFixture(*v);
    std::vector<Tag> csv = CsvTags(TagExportText(img, *v, {.moduleSlot = 5}));
    std::erase_if(csv, [](const Tag& t) { return !SlotTag(t); });
    std::map<Tag, std::size_t> csvLine;
    for (std::size_t i = 0; i < csv.size(); ++i) csvLine[csv[i]] = i;
    ASSERT_EQ(csvLine.size(), csv.size()) << "a tag written twice";

    const std::string html = Html(img, *v, true);
    std::vector<Tag> listed;
    for (const auto& table : test::HtmlTables(html, "points")) {
      SCOPED_TRACE(table.before);
      EXPECT_EQ(table.head, HtmlRow(kPointColumns.begin(), kPointColumns.end()));
      // Within a slot in the file's order: the export's sections follow
      // each other, the lines of one card stay in line.
      std::size_t previous = 0;
      for (const HtmlRow& row : table.rows) {
        ASSERT_EQ(row.size(), 3u);
        const Tag tag{row[1], row[2]};
        ASSERT_TRUE(csvLine.count(tag)) << tag.name << " " << tag.target;
        EXPECT_GE(csvLine[tag], previous);
        previous = csvLine[tag];
        listed.push_back(tag);
      }
    }
    std::sort(listed.begin(), listed.end());
    std::sort(csv.begin(), csv.end());
    EXPECT_EQ(listed, csv);

    // A 16-bit input at an odd byte: bits 8-15 of one word, then the word
    // line of the next, named after the point at its bit 0.
    const auto tables = test::HtmlTables(html, "points");
    const auto b = std::find_if(tables.begin(), tables.end(), [](const test::HtmlTable& t) {
      return t.before == "Slot B: 16 bit Digital Input";
    });
    ASSERT_NE(b, tables.end());
    ASSERT_EQ(b->rows.size(), 17u);
    EXPECT_EQ(b->rows[0], HtmlRow({"0", "Line4_DI_Krn8", "local:5:I.Data[2].8"}));
    EXPECT_EQ(b->rows[8], HtmlRow({"8-15 (word)", "Line4_DI_Krn16_Word", "local:5:I.Data[3]"}));
    EXPECT_EQ(b->rows[16], HtmlRow({"15", "Line4_DI_Krn23", "local:5:I.Data[3].7"}));
  }
}

// The module's own tags (status words, the scanner's control register) are
// listed under their own heading, as the tag file names, addresses and
// describes them, in its order; the scanner's whatever "Input Only" leaves
// out of a file.
TEST(IoReport, ModuleTagsAreThoseOfTheTagFile) {
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    const ConfigImage img = test::IoListFixture(*v);
    std::vector<HtmlRow> fromCsv;
    for (const auto& cols : CsvLines(TagExportText(img, *v, {.moduleSlot = 5})))
      if (!SlotTag({cols[2], cols[5]})) fromCsv.push_back({cols[2], cols[5], cols[3]});
    ASSERT_EQ(fromCsv.size(), v->IsScanner() ? 12u : 10u);

    const std::string html = Html(img, *v, true);
    const auto tables = test::HtmlTables(html, "moduletags");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].head, HtmlRow(kModuleTagColumns.begin(), kModuleTagColumns.end()));
    EXPECT_EQ(tables[0].rows, fromCsv);
    EXPECT_NE(html.find("<h2>Module tags</h2>"), std::string::npos);
    // Before the first rack, which starts a printed page of its own.
    EXPECT_LT(html.find("<table class=\"moduletags\">"), test::HtmlRackSections(html)[0]);
    EXPECT_NE(html.find("section.module + section.rack"), std::string::npos);
    const HtmlRow first = v->IsScanner() ? HtmlRow{"Line4_KRNScanControl", "local:5:O.Data[0]",
                                                   "KRN-735 Scanner Control Register"}
                                         : HtmlRow{"Line4_StatMasRxGood", "local:5:S.Data[0]",
                                                   "Number of good packets sent on SLM TX channel"};
    EXPECT_EQ(tables[0].rows[0], first);
    // Without points there are none.
    EXPECT_TRUE(test::HtmlTables(Html(img, *v, false), "moduletags").empty());
  }
}

TEST(IoReport, SlotsWithoutPointsSaySo) {
  const ConfigImage img = test::IoListFixture(MonitorVariant());
  const std::string html = Html(img, MonitorVariant(), true);
  EXPECT_NE(html.find("<h3>Slot L: 16 bit Digital</h3>\n<p class=\"none\">No points: the slot "
                      "has no direction.</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<h3>Slot I: 16 bit Digital Output</h3>\n<p class=\"none\">No points: the "
                      "slot has no ControlLogix address.</p>"),
            std::string::npos);
  // The monitor lists what it hears of an output and its output array alias.
  const auto tables = test::HtmlTables(html, "points");
  const auto d = std::find_if(tables.begin(), tables.end(), [](const test::HtmlTable& t) {
    return t.before == "Slot D: 8 bit Digital Output";
  });
  ASSERT_NE(d, tables.end());
  ASSERT_EQ(d->rows.size(), 18u);
  EXPECT_EQ(d->rows[0][1].substr(0, 15), "Line4_MON_DO_Kr");
  EXPECT_EQ(d->rows[9][2].substr(0, 19), "TempKrnOutputArray[");
  // Without points there are no point tables and no module slot.
  const std::string plain = Html(img, MonitorVariant(), false);
  EXPECT_TRUE(test::HtmlTables(plain, "points").empty());
  EXPECT_EQ(plain.find("<h3>"), std::string::npos);
  EXPECT_EQ(plain.find("Module slot"), std::string::npos);
}

TEST(IoReport, HeaderNamesModuleConfigurationFileAndDate) {
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    ConfigImage img = test::IoListFixture(*v);
    img.Options = 1;
    UpdateCfgId(img);
    const IoReport report = BuildIoReport(
        img, *v, {.points = true, .moduleSlot = 7, .fileName = "plant.cfg", .date = "today"});
    EXPECT_EQ(report.subtitle, ModuleLabel(img, *v));
    std::map<std::string, std::string> facts;
    for (const auto& f : report.facts) facts[f.label] = f.value;
    char id[16];
    std::snprintf(id, sizeof id, "%08x", unsigned{img.CfgId});
    EXPECT_EQ(facts["Program"], v->programName + " " + v->fileVersion);
    EXPECT_EQ(facts["Module name"], "Line4");
    EXPECT_EQ(facts["Configuration Signature"], id);
    EXPECT_EQ(facts["File"], "plant.cfg");
    // A configuration changed since it was read says so beside the name.
    IoReportOptions changed{.fileName = "plant.cfg", .date = "today", .unsavedChanges = true};
    std::string fileFact;
    for (const auto& f : BuildIoReport(img, *v, changed).facts)
      if (f.label == "File") fileFact = f.value;
    EXPECT_EQ(fileFact, "plant.cfg (unsaved changes)");
    EXPECT_EQ(facts["Date"], "today");
    EXPECT_EQ(facts["Module slot"].substr(0, 2), "7 ");
    EXPECT_EQ(facts["Racks"], "4");
    EXPECT_EQ(facts["Status"].substr(0, 11), "Incomplete:");
    EXPECT_EQ(facts.count("Runtime option"), v->IsScanner() ? 1u : 0u);
    if (v->IsScanner()) {
      EXPECT_EQ(facts["Runtime option"], "One P-P per scan");
    }
    // The header table of the page carries the same lines.
    const auto table = test::HtmlTables(IoReportHtml(report), "facts");
    ASSERT_EQ(table.size(), 1u);
    ASSERT_EQ(table[0].rows.size(), report.facts.size());
    for (std::size_t i = 0; i < report.facts.size(); ++i)
      EXPECT_EQ(table[0].rows[i], HtmlRow({report.facts[i].label, report.facts[i].value}));
  }
}

TEST(IoReport, PageIsSelfContainedAndPrintsRackByRack) {
  ConfigImage img = test::IoListFixture(ScannerVariant());
  StoreModuleName(img, "L<4>&\"x\"");
  const std::string html = Html(img, ScannerVariant(), true);
  for (const char* outside : {"<link", "<script", "src=", "href=", "@import", "url("})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  EXPECT_NE(html.find("section.rack + section.rack { page-break-before: always;"),
            std::string::npos);
  EXPECT_NE(html.find("thead { display: table-header-group; }"), std::string::npos);
  // Every table of slots or points has its headings in a thead.
  std::size_t tables = 0, heads = 0;
  for (std::size_t p = 0; (p = html.find("<table class=\"", p)) != std::string::npos; ++p)
    tables += html.compare(p, 20, "<table class=\"facts\"") != 0;
  for (std::size_t p = 0; (p = html.find("<thead>", p)) != std::string::npos; ++p) ++heads;
  EXPECT_EQ(heads, tables);
  // The odd module name is shown as typed, never as markup.
  EXPECT_EQ(html.find("L<4>"), std::string::npos);
  const auto points = test::HtmlTables(html, "points");
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points[0].rows[0][1].substr(0, 16), "L<4>&\"x\"_DI_Krn0");
  EXPECT_NE(html.find("<title>I/O List - KRN735-Scanner(L&lt;4&gt;&amp;&quot;x&quot;)"),
            std::string::npos);
}

TEST(IoReport, PrintDocumentHoldsTheSameTables) {
  const ConfigImage img = test::IoListFixture(MonitorVariant());
  const IoReport report = BuildIoReport(
      img, MonitorVariant(), {.points = true, .moduleSlot = 5, .fileName = "f", .date = "d"});
  const std::string html = IoReportHtml(report);
  const PrintDocument doc = IoReportPrintDocument(report);
  EXPECT_EQ(doc.title, "I/O List");
  EXPECT_EQ(doc.subtitle, ModuleLabel(img, MonitorVariant()));
  std::vector<HtmlRow> printed, shown;
  int headings = 0;
  for (const PrintBlock& b : doc.blocks) {
    if (b.style == PrintBlock::Style::Heading) {
      EXPECT_EQ(b.newPage, headings++ > 0) << "a new page for every rack";
    }
    if (b.style != PrintBlock::Style::Table || b.table.headings[0].empty()) continue;
    for (std::size_t r = 0; r < b.table.Rows(); ++r)
      printed.emplace_back(b.table.cells.begin() + static_cast<long>(r * b.table.Columns()),
                           b.table.cells.begin() + static_cast<long>((r + 1) * b.table.Columns()));
  }
  EXPECT_EQ(headings, 5) << "the module tags, then the four racks";
  for (const char* cls : {"moduletags", "slots", "points"})
    for (const auto& t : test::HtmlTables(html, cls))
      shown.insert(shown.end(), t.rows.begin(), t.rows.end());
  // Same rows; the HTML puts a rack's slot table before its points, as
  // does the print document, so the order is the same too.
  std::vector<HtmlRow> shownInOrder = test::HtmlTables(html, "moduletags")[0].rows;
  const auto sections = test::HtmlRackSections(html);
  for (std::size_t r = 0; r + 1 < sections.size(); ++r)
    for (const char* cls : {"slots", "points"})
      for (const auto& t : test::HtmlTables(html, cls, sections[r], sections[r + 1]))
        shownInOrder.insert(shownInOrder.end(), t.rows.begin(), t.rows.end());
  EXPECT_EQ(printed, shownInOrder);
  EXPECT_EQ(printed.size(), shown.size());
}

TEST(IoReport, EmptyConfigurationStillMakesAPage) {
  ConfigImage img;
  ClearImage(img, MonitorVariant());
  UpdateCfgId(img);
  const std::string html = Html(img, MonitorVariant(), true);
  EXPECT_NE(html.find("The configuration has no racks."), std::string::npos);
  EXPECT_NE(html.find("Empty: the configuration has no racks."), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

}  // namespace
}  // namespace krn
