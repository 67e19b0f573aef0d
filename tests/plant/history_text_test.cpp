// The texts of a plant history that need no repository: the run's summary
// line, line ends between work tree and repository, the release file, a commit's reason, and the
// names and days the commands take.
#include "plant/history_text.h"

#include <gtest/gtest.h>

#include "config/module_variant.h"
#include "plant/history_log.h"

namespace krn {
namespace {

TEST(HistoryTextTest, TheSummaryLineGivesTheCountsThatAreNotZeroInOrder) {
  struct Case {
    RunCounts counts;
    const char* summary;
  };
  // Each case fills RunCounts in field order. Nonzero counts appear as changed, new, missing,
  // unreachable, failed, then same, and the ninth field never shows in the summary. With no
  // changed, new or missing module, the summary opens with no change and omits same, yet it still
  // lists unreachable and stopped. One device is written in the singular.
  const Case cases[] = {
      {{2, 1, 1, 3, 1, 0, 250, 256, 0},
       "backup: 2 changed, 1 new, 1 missing, 3 unreachable, 1 failed, 250 same (256 devices)"},
      {{0, 0, 0, 3, 0, 0, 253, 256, 0}, "backup: no change, 3 unreachable (256 devices)"},
      {{0, 0, 0, 0, 0, 0, 256, 256, 0}, "backup: no change (256 devices)"},
      {{0, 3, 0, 0, 0, 0, 0, 3, 0}, "backup: 3 new (3 devices)"},
      {{0, 0, 0, 0, 0, 2, 1, 1, 0}, "backup: no change, 2 stopped (1 device)"},
      {{1, 0, 0, 0, 0, 0, 0, 1, 1}, "backup: 1 changed (1 device)"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunSummary(c.counts), c.summary);
}

TEST(HistoryTextTest, LineEndsGoToLfInTheRepositoryAndBackToCrLf) {
  // RepositoryText turns each CR LF into LF, blank lines included, and WorkTreeText gives back
  // exactly the text RepositoryText was given.
  const std::string work = "Number of Racks: 2\r\nByte Address: 016\r\n\r\nlast\r\n";
  EXPECT_EQ(RepositoryText(work), "Number of Racks: 2\nByte Address: 016\n\nlast\n");
  EXPECT_EQ(WorkTreeText(RepositoryText(work)), work);
  // Text git would store as it is stays as it is.
  EXPECT_EQ(WorkTreeText("a\r\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(RepositoryText("a\rb"), "a\rb");
}

TEST(HistoryTextTest, TheReleaseFileKeepsItsRowsWithQuotedReasons) {
  std::map<std::string, ReleaseRow> rows;
  rows["ENET\\10.1.4.20\\Backplane\\3"] = {"ENET\\10.1.4.20\\Backplane\\3", 0x82931b3d, "alice",
                                           "2026-05-01T12:34:56Z", "commissioned, \"line 4\""};
  // Cfg Id is written as lower-case hex without a prefix, and a reason holding a comma or quotes
  // is quoted with its quotes doubled. The header and every row end in CR LF.
  const std::string text = ReleaseFileText(rows);
  EXPECT_EQ(text,
            "path,Cfg Id,who,time,why\r\nENET\\10.1.4.20\\Backplane\\3,82931b3d,alice,"
            "2026-05-01T12:34:56Z,\"commissioned, \"\"line 4\"\"\"\r\n");
  std::map<std::string, ReleaseRow> back;
  std::string error;
  ASSERT_TRUE(ParseReleaseFile(text, back, error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back.begin()->second.cfgId, 0x82931b3du);
  EXPECT_EQ(back.begin()->second.why, "commissioned, \"line 4\"");
  EXPECT_FALSE(ParseReleaseFile("path,Cfg Id,who,time,why\r\nENET\\x,zz,a,b,c\r\n", back, error));
  EXPECT_EQ(error, "line 2 is not path,Cfg Id,who,time,why");
}

TEST(HistoryTextTest, ACommitGivesItsReasonOnlyAsAParagraphOfOneLine) {
  // Only a one-line second paragraph is a reason. The module paragraph with its indented change
  // line is not, and a summary alone has none.
  EXPECT_EQ(CommitWhy("backup: 1 changed (1 device)\n\nnew bridge\n\nENET\\h\\Backplane\\3\n"
                      "    Cfg Id: 1 -> 2\n"),
            "new bridge");
  EXPECT_EQ(
      CommitWhy("backup: 1 changed (1 device)\n\nENET\\h\\Backplane\\3\n    Cfg Id: 1 -> 2\n"), "");
  EXPECT_EQ(CommitWhy("backup: no change (1 device)\n"), "");
  EXPECT_EQ(CommitWhy("forget: ENET\\h\\Backplane\\3\n\ntaken out\n"), "taken out");
  EXPECT_EQ(CommitSummary("release: 2 modules\n\nok\n"), "release: 2 modules");
}

TEST(HistoryTextTest, SitesNamesReasonsAndDaysAreChecked) {
  // Each check returns an empty text when the value passes and a message otherwise. A site name
  // may hold letters, digits, underscore, dot and dash, but it may not be empty, be .git or ..,
  // hold either slash, or hold a blank.
  EXPECT_EQ(SiteNameFault("north_2.a-b"), "");
  for (const char* bad : {"", ".git", "..", "a/b", "a\\b", "a b"})
    EXPECT_NE(SiteNameFault(bad), "") << bad;
  EXPECT_EQ(WhoFault("Ann Example"), "");
  EXPECT_NE(WhoFault("Ann <ann@example>"), "");
  EXPECT_NE(WhyFault("two\nlines"), "");
  EXPECT_NE(WhyFault("  "), "");
  // A day must be written with a zero-padded month and day, be a real calendar day and carry no
  // time.
  EXPECT_EQ(ParseDay("2026-12-12"), 1797033600);
  for (const char* bad : {"2026-2-12", "2026-02-30", "12/12/2026", "2026-12-12T00:00"})
    EXPECT_EQ(ParseDay(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace krn
