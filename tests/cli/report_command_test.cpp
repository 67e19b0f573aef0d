// The report command of lookwell-cli and pacewell-cli, run as real programs
// on real files: the HTML page is the core's page of the file, its points
// are the lines export-tags writes, and the PDF has its pages, headers and
// texts (read back with poppler's pdftotext and pdfinfo).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "config/configfile.h"
#include "logix/io_report.h"
#include "logix/io_report_html.h"
#include "support/environment.h"
#include "support/file_text.h"
#include "support/html_tables.h"
#include "support/io_list_fixture.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

// Each test that loops over this runs once for the monitor and once for the scanner.
const ModuleVariant* const kVariants[] = {&MonitorVariant(), &ScannerVariant()};

// Looks only in /usr/bin, not along PATH.
bool HavePoppler() {
  return std::filesystem::exists("/usr/bin/pdftotext") &&
         std::filesystem::exists("/usr/bin/pdfinfo");
}

// Returns the count after "Pages:", where atoi skips the spaces that follow the 6-character label,
// or -1 when pdfinfo printed no such line.
int PdfPages(const std::string& pdf) {
  const std::string info = test::RunProgram("pdfinfo", {pdf}).out;
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The text of page `page` (from 1).
std::string PdfPageText(const std::string& pdf, int page) {
  // -f and -l both set to the page limit the text to that page. -layout keeps the columns apart,
  // and "-" sends the text to standard output.
  const std::string p = std::to_string(page);
  return test::RunProgram("pdftotext", {"-layout", "-f", p, "-l", p, pdf, "-"}).out;
}

class CliReportTest : public ::testing::Test {
 protected:
  // 1700000000 s after the epoch is 2023-11-14 22:13 UTC, the date every expected report below
  // carries. TearDown removes the variable so later tests do not inherit it.
  void SetUp() override { test::SetEnvironment("SOURCE_DATE_EPOCH", "1700000000"); }
  void TearDown() override { test::UnsetEnvironment("SOURCE_DATE_EPOCH"); }

  // The monitor variant is run through lookwell-cli, every other variant through pacewell-cli.
  test::ProgramRun Run(const ModuleVariant& v, const std::vector<std::string>& args) {
    return test::RunProgram(v.IsMonitor() ? "lookwell-cli" : "pacewell-cli", args);
  }
  // Always writes plant.<extension>, which is why the expected reports are built with that file
  // name.
  std::string Write(const ModuleVariant& v, const ConfigImage& img) {
    const std::string file = dir.Path("plant." + v.fileExtension);
    test::WriteText(file, ConfigFileText(img));
    return file;
  }

  test::TempDir dir;
};

TEST_F(CliReportTest, HtmlIsTheCorePageOfTheFile) {
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    const ConfigImage img = test::IoListFixture(*v);
    const std::string file = Write(*v, img);
    const std::string out = dir.Path("list.html");
    // The expected page below is built with the same options: points, slot 4, this file name and
    // the fixed date.
    auto run = Run(*v, {"report", file, "-o", out, "--points", "--slot", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Success prints nothing.
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(test::FileText(out),
              IoReportHtml(BuildIoReport(img, *v,
                                         {.points = true,
                                          .moduleSlot = 4,
                                          .fileName = "plant." + v->fileExtension,
                                          .date = "2023-11-14 22:13 UTC"})));
    // Without points; .htm and upper case extensions name HTML too.
    run = Run(*v, {"report", file, "-o", dir.Path("list.HTM")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Without --points there are no point tables, and the four slot tables remain.
    EXPECT_EQ(test::HtmlTables(test::FileText(dir.Path("list.HTM")), "points").size(), 0u);
    EXPECT_EQ(test::HtmlTables(test::FileText(dir.Path("list.HTM")), "slots").size(), 4u);
  }
}

TEST_F(CliReportTest, DashWritesTheHtmlToStandardOutput) {
  const ModuleVariant& v = MonitorVariant();
  const ConfigImage img = test::IoListFixture(v);
  const std::string file = Write(v, img);
  // Taken before the run. Comparing after it shows that "-o -" wrote no file.
  const std::string listing = dir.Listing();
  const auto run = Run(v, {"report", file, "-o", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // With no --slot the report is built with slot 0.
  EXPECT_EQ(run.out, IoReportHtml(BuildIoReport(img, v,
                                                {.points = false,
                                                 .moduleSlot = 0,
                                                 .fileName = "plant." + v.fileExtension,
                                                 .date = "2023-11-14 22:13 UTC"})));
  EXPECT_EQ(dir.Listing(), listing);
  EXPECT_NE(Run(v, {"report", "--help"}).out.find("- writes the HTML to standard output"),
            std::string::npos);
}

TEST_F(CliReportTest, PointsAreWhatExportTagsWrites) {
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    // The fixture is built with true here, unlike the other tests, and this file must give over
    // 300 compared pairs.
    const std::string file = Write(*v, test::IoListFixture(*v, true));
    const std::string csv = dir.Path("tags.csv"), html = dir.Path("list.html");
    ASSERT_EQ(Run(*v, {"export-tags", file, "--slot", "9", "-o", csv}).exitCode, 0);
    ASSERT_EQ(Run(*v, {"report", file, "--points", "--slot", "9", "-o", html}).exitCode, 0);
    std::multiset<std::string> exported, listed;
    const std::string text = test::FileText(csv);
    // Starts at the line after the header line containing SPECIFIER and steps through CRLF-ended
    // lines. A last line without a trailing CRLF is not read.
    for (std::size_t p = text.find("\r\n", text.find("SPECIFIER")) + 2, end;
         (end = text.find("\r\n", p)) != std::string::npos; p = end + 2) {
      const std::string line = text.substr(p, end - p);
      // ALIAS,"","<name>","<description>","","<target>"
      const std::size_t n0 = 10, n1 = line.find('"', n0);
      const std::string name = line.substr(n0, n1 - n0);
      // The target lies between the last ," and the closing quote. The length subtracts those 2
      // characters and the final quote, 3 in all.
      const std::string target =
          line.substr(line.rfind(",\"") + 2, line.size() - line.rfind(",\"") - 3);
      if (line.find("\",\"\",\"\",\"") == std::string::npos) continue;  // has a description
      exported.insert(name + " " + target);
    }
    for (const auto& t : test::HtmlTables(test::FileText(html), "points"))
      for (const auto& row : t.rows) listed.insert(row[1] + " " + row[2]);
    EXPECT_GT(exported.size(), 300u);
    EXPECT_EQ(listed, exported);
  }
}

TEST_F(CliReportTest, PdfHasItsPagesHeadersAndTexts) {
#ifndef KRN_HAVE_PDF_RENDERER
  GTEST_SKIP() << "built without the desktop programs, so without the PDF renderer";
#endif
  // With the renderer built in, missing poppler fails the test instead of skipping it.
  ASSERT_TRUE(HavePoppler()) << "pdftotext and pdfinfo come with poppler-utils "
                                "(scripts/install-deps.sh installs it)";
  for (const ModuleVariant* v : kVariants) {
    SCOPED_TRACE(v->programName);
    const ConfigImage img = test::IoListFixture(*v);
    const std::string file = Write(*v, img);
    const std::string pdf = dir.Path("list.pdf");
    // Without points each rack fits on its page, the first below the header.
    auto run = Run(*v, {"report", file, "-o", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // Checks the PDF signature before any page is read.
    EXPECT_EQ(test::FileText(pdf).substr(0, 5), "%PDF-");
#ifdef _WIN32
    // poppler is this machine's program and reads no Windows path: the
    // pages are read in the Linux build, the same renderer's.
    continue;
#endif
    // One page per rack, each with the module name, the date, "Page n of 4", its rack address and
    // the column heading.
    ASSERT_EQ(PdfPages(pdf), 4);
    const char* racks[] = {"Rack Address: 0", "Rack Address: 240", "Rack Address: 360",
                           "Rack Address: 480"};
    for (int page = 1; page <= 4; ++page) {
      SCOPED_TRACE(page);
      const std::string text = PdfPageText(pdf, page);
      EXPECT_NE(text.find("I/O List - " + std::string(v->IsMonitor() ? "KRN735-Monitor(Line4)"
                                                                     : "KRN735-Scanner(Line4)")),
                std::string::npos);
      EXPECT_NE(text.find("2023-11-14 22:13 UTC"), std::string::npos);
      EXPECT_NE(text.find("Page " + std::to_string(page) + " of 4"), std::string::npos);
      EXPECT_NE(text.find(racks[page - 1]), std::string::npos);
      EXPECT_NE(text.find("ControlLogix address"), std::string::npos) << text;
    }
    EXPECT_NE(PdfPageText(pdf, 1).find("Configuration Signature"), std::string::npos);
    EXPECT_NE(PdfPageText(pdf, 1).find("No direction set"), std::string::npos);
    EXPECT_NE(PdfPageText(pdf, 4).find("No address allocated"), std::string::npos);

    // With points: every tag and address of the list is in the text, and
    // the pages that go on with a slot's table repeat its column headings.
    run = Run(*v, {"report", file, "-o", pdf, "--points", "--slot", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const int pages = PdfPages(pdf);
    EXPECT_GT(pages, 8);
    std::string all;
    for (int page = 1; page <= pages; ++page) {
      const std::string text = PdfPageText(pdf, page);
      EXPECT_NE(text.find("Page " + std::to_string(page) + " of " + std::to_string(pages)),
                std::string::npos);
      if (page > 1 && text.find("(continued)") != std::string::npos) {
        EXPECT_NE(text.find("Point"), std::string::npos) << "page " << page;
      }
      all += text;
    }
    // The empty file name and date do not affect the tags and addresses looked up.
    const IoReport report =
        BuildIoReport(img, *v, {.points = true, .moduleSlot = 2, .fileName = "", .date = ""});
    std::size_t missing = 0;
    for (const IoPoint& p : report.points)
      missing += all.find(IoPointTag(report, p) + " ") == std::string::npos ||
                 all.find(IoPointAddress(report, p)) == std::string::npos;
    EXPECT_EQ(missing, 0u);
  }
}

TEST_F(CliReportTest, RefusesWhatItCannotWrite) {
  const ModuleVariant& v = MonitorVariant();
  const std::string file = Write(v, test::IoListFixture(v));
  const std::string listing = dir.Listing();
  // A folder that does not exist, a folder in place of a file.
  for (const std::string& out : {dir.Path("missing/list.html"), dir.Path("missing/list.pdf")}) {
    auto run = Run(v, {"report", file, "-o", out});
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
  }
  std::filesystem::create_directory(dir.Path("taken.html"));
  auto run = Run(v, {"report", file, "-o", dir.Path("taken.html")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("taken.html"), std::string::npos) << run.err;
  // Removed so that the final listing comparison covers only what the runs wrote.
  std::filesystem::remove(dir.Path("taken.html"));
  // A configuration that cannot be read.
  test::WriteText(dir.Path("bad.lkw"), "not a configuration\n");
  EXPECT_EQ(Run(v, {"report", dir.Path("bad.lkw"), "-o", dir.Path("l.html")}).exitCode, 1);
  std::remove(dir.Path("bad.lkw").c_str());
  // Usage: the format follows the extension; points name the chassis slot.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", file, "-o", dir.Path("list.txt")},
        {"report", file, "-o", dir.Path("list")},
        {"report", file},
        {"report", file, "-o", dir.Path("l.html"), "--points"},
        {"report", file, "-o", dir.Path("l.html"), "--slot", "3"},
        {"report", file, "-o", dir.Path("l.html"), "--points", "--slot", "17"}}) {
    run = Run(v, args);
    EXPECT_EQ(run.exitCode, 2) << args.back() << "\n" << run.err;
  }
  EXPECT_NE(Run(v, {"report", file, "-o", dir.Path("list.txt")}).err.find(".html, .htm or .pdf"),
            std::string::npos);
  // No refused run left any output file, not even l.html.
  EXPECT_EQ(dir.Listing(), listing) << "nothing written, nothing left behind";
}

TEST_F(CliReportTest, PdfWithoutItsRendererSaysWhatToDo) {
  // A copy of the program in a folder without the renderer beside it.
  const ModuleVariant& v = ScannerVariant();
  const std::string file = Write(v, test::IoListFixture(v));
  // Path of the built program; only its file name is kept for the copy.
  const std::string built = test::ProgramPath("pacewell-cli");  // pacewell-cli.exe on Windows
  const std::string alone =
      dir.Path("alone/bin/" + std::filesystem::path(built).filename().string());
  std::filesystem::create_directories(dir.Path("alone/bin"));
  // The copy sits alone in alone/bin, so whatever is installed beside the built program is out of
  // its reach.
  std::filesystem::copy_file(built, alone);
  const std::string out = dir.Path("list.pdf");
  const test::ProgramRun run = test::RunProgram(alone, {"report", file, "-o", out});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("the PDF renderer could not be loaded: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Write the I/O list as .html instead."), std::string::npos) << run.err;
  // A failed PDF leaves no partial file behind.
  EXPECT_FALSE(std::filesystem::exists(out));
  // HTML needs no renderer.
  EXPECT_EQ(test::RunProgram(alone, {"report", file, "-o", dir.Path("list.html")}).exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("list.html")));
}

}  // namespace
}  // namespace krn
