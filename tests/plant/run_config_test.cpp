// The run configuration: every key with its default, the comment rule, and
// each fault refused with the file's name and line; the alert command's
// argument list; the JSON strings the alert commands are given.
#include "plant/run_config.h"

#include <gtest/gtest.h>

#include "plant/alert_summary.h"
#include "support/temp_dir.h"

namespace krn {
namespace {

// SetUp writes a device list and a key into the temp dir, so the checks that devices and push-key
// name files find them. Parse passes the name line4.conf and the temp dir as the base for relative
// paths. It flattens the findings into their texts.
class RunConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devices = dir.Write("devices.txt", "10.1.4.20\n");
    key = dir.Write("id_ed25519", "key\n");
  }
  RunConfig Parse(const std::string& text, std::vector<std::string>& texts) {
    std::vector<RunConfigFinding> findings;
    RunConfig config = ParseRunConfig(text, "line4.conf", dir.Path(), findings);
    for (const RunConfigFinding& f : findings) texts.push_back(f.Text());
    return config;
  }
  test::TempDir dir;
  std::string devices, key;
};

TEST_F(RunConfigTest, EveryKeyIsReadAndTheRestHaveTheirDefaults) {
  std::vector<std::string> findings;
  const RunConfig full = Parse(
      "# line 4 monitors\n"
      "kind = monitor\r\n"
      "  devices=devices.txt\n"
      "history = /var/lib/krn735/line4\n"
      "site = line4\n"
      "jobs = 32\n"
      "   # a comment after blanks\n"
      "on-change = /usr/local/bin/notify change #4\n"
      "on-failure = \"/opt/My Tools/notify\" failure \"\" x\"y z\"\n"
      "on-stale = notify\tstale\n"
      "stale-after = 1.5\n"
      "remind-after = 12\n"
      "alert-timeout = 5\n"
      "dashboard = www/line4\n"
      "push = ssh://backup@central/plant.git\n"
      "push-key = id_ed25519\n",
      findings);
  // findings.front() is only evaluated when the expectation fails, that is, when there are
  // findings.
  EXPECT_TRUE(findings.empty()) << findings.front();
  EXPECT_EQ(full.kind, "monitor");
  EXPECT_EQ(full.kindLine, 2);
  EXPECT_EQ(full.devices, devices);
  EXPECT_EQ(full.history, "/var/lib/krn735/line4");
  EXPECT_EQ(full.site, "line4");
  EXPECT_EQ(full.jobs, 32);
  // A '#' inside a value is part of it; quotes group, and only quotes.
  EXPECT_EQ(full.onChange, (std::vector<std::string>{"/usr/local/bin/notify", "change", "#4"}));
  EXPECT_EQ(full.onFailure,
            (std::vector<std::string>{"/opt/My Tools/notify", "failure", "", "xy z"}));
  EXPECT_EQ(full.onStale, (std::vector<std::string>{"notify", "stale"}));
  EXPECT_EQ(full.staleAfterHours, 1.5);
  EXPECT_EQ(full.remindAfterHours, 12);
  EXPECT_EQ(full.alertTimeoutSeconds, 5);
  // Relative paths such as dashboard are joined to the config's folder; an absolute history is
  // kept as given.
  EXPECT_EQ(full.dashboard, dir.Path("www/line4"));
  EXPECT_EQ(full.push, "ssh://backup@central/plant.git");
  EXPECT_EQ(full.pushKey, key);

  findings.clear();
  // This is the least accepted file: devices as an absolute path, history relative. Defaults are
  // jobs 16, stale-after 24, remind-after 0 and alert-timeout 30.
  const RunConfig least =
      Parse("kind = scanner\ndevices = " + devices + "\nhistory = h\n", findings);
  EXPECT_TRUE(findings.empty()) << findings.front();
  EXPECT_EQ(least.history, dir.Path("h"));
  EXPECT_EQ(least.site, "");
  EXPECT_EQ(least.jobs, 16);
  EXPECT_TRUE(least.onChange.empty() && least.onFailure.empty() && least.onStale.empty());
  EXPECT_EQ(least.staleAfterHours, 24);
  EXPECT_EQ(least.remindAfterHours, 0);
  EXPECT_EQ(least.alertTimeoutSeconds, 30);
  EXPECT_EQ(least.dashboard, "");
  EXPECT_EQ(least.push, "");
}

TEST_F(RunConfigTest, AFaultIsRefusedWithTheFileAndLine) {
  const std::string head = "kind = monitor\ndevices = devices.txt\nhistory = h\n";
  struct Case {
    std::string text;
    std::string finding;
  };
  const Case cases[] = {
      {head + "colour = red\n", "line4.conf:4: unknown key \"colour\""},
      {head + "kind = scanner\n", "line4.conf:4: kind is given twice (line 1)"},
      {head + "just words\n", "line4.conf:4: \"just words\" is no setting (key = value)"},
      {head + "site =\n", "line4.conf:4: site has no value"},
      {"kind = both\ndevices = devices.txt\nhistory = h\n",
       "line4.conf:1: kind is monitor or scanner, not \"both\""},
      {head + "jobs = 0\n",
       "line4.conf:4: jobs takes a number of devices at once from 1 to 1024, not \"0\""},
      {head + "jobs = 16x\n",
       "line4.conf:4: jobs takes a number of devices at once from 1 to 1024, not \"16x\""},
      {head + "stale-after = -1\n",
       "line4.conf:4: stale-after takes a number of hours from 0 to 8760, not \"-1\""},
      {head + "remind-after = 1e3\n",
       "line4.conf:4: remind-after takes a number of hours from 0 to 8760, not \"1e3\""},
      {head + "alert-timeout = 30s\n",
       "line4.conf:4: alert-timeout takes a number of seconds from 0 to 86400, not \"30s\""},
      {head + "on-change = \"/usr/bin/notify change\n",
       "line4.conf:4: on-change the command has a double quote that is not closed"},
      {head + "on-stale = \"\" stale\n", "line4.conf:4: on-stale the command names no program"},
      {head + "site = ../other\n", ""},  // the site rule's own words, checked below
      {head + "push = https://central/plant.git\n",
       "line4.conf:4: push \"https://central/plant.git\" is neither a folder, file:// nor an ssh "
       "remote (ssh://user@host/path/plant.git)"},
      {head + "push-key = id_ed25519\n",
       "line4.conf:4: push-key is for an ssh remote, and push names none"},
      {head + "push = backup@central:plant.git\npush-key = nokey\n",
       "line4.conf:5: push-key: the key " + dir.Path("nokey") + " is not a file"},
      {"kind = monitor\ndevices = nothing.txt\nhistory = h\n",
       "line4.conf:2: devices: the device list " + dir.Path("nothing.txt") + " is not a file"},
      {"# only a comment\nkind = monitor\n",
       "line4.conf: devices is missing (kind, devices and history are required)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> findings;
    Parse(c.text, findings);
    ASSERT_FALSE(findings.empty()) << c.text;
    // For the site case only the prefix is checked.
    if (c.finding.empty()) {
      EXPECT_EQ(findings.front().rfind("line4.conf:4: site ", 0), 0u) << findings.front();
      continue;
    }
    EXPECT_EQ(findings.front(), c.finding) << c.text;
  }
  // Every fault is told, not only the first.
  std::vector<std::string> findings;
  // The bad kind, the unknown key and the two absent required keys make four findings.
  Parse("kind = x\ncolour = red\n", findings);
  EXPECT_EQ(findings.size(), 4u);
}

TEST_F(RunConfigTest, AFileThatCannotBeReadIsAFinding) {
  std::vector<RunConfigFinding> findings;
  // A missing file gives exactly one finding, led by its path and "cannot be read".
  ReadRunConfig(dir.Path("missing.conf"), findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings.front().Text().rfind(dir.Path("missing.conf") + ": cannot be read", 0), 0u)
      << findings.front().Text();
}

TEST(AlertSummaryTest, StringsAreEscapedForJson) {
  EXPECT_EQ(JsonString("ENET\\10.1.4.20\\Backplane\\3"), "\"ENET\\\\10.1.4.20\\\\Backplane\\\\3\"");
  EXPECT_EQ(JsonString("name: \"A\" -> \"B\""), "\"name: \\\"A\\\" -> \\\"B\\\"\"");
  EXPECT_EQ(JsonString(std::string("a\nb\tc\x01\x7f", 7)), "\"a\\nb\\tc\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("Gr\xC3\xBC\xC3\x9F"), "\"Gr\xC3\xBC\xC3\x9F\"");
  // Bytes that are no UTF-8 (a Latin-1 name, an overlong form) are replaced.
  EXPECT_EQ(JsonString("Gr\xFC\xDF"), "\"Gr\\ufffd\\ufffd\"");
  // The overlong form C0 AF yields one replacement per byte, two in all.
  EXPECT_EQ(JsonString("\xC0\xAF"), "\"\\ufffd\\ufffd\"");
}

}  // namespace
}  // namespace krn
