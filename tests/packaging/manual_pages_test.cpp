// The manual pages and bash completions the build makes for the package, as
// a user meets them: each page rendered by man without a warning, with every
// command of the program; each completion loaded into bash, completing
// command names and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "packaging_paths.h"
#include "support/process_runner.h"

namespace krn {
namespace {

const char* const kPrograms[] = {"lookwell-cli", "pacewell-cli", "krnsim"};

// The names under "Subcommands:" in a program's --help.
std::vector<std::string> Commands(const std::string& program) {
  const std::string help = test::RunProgram(program, {"--help"}).out;
  std::vector<std::string> names;
  const auto start = help.find("Subcommands:\n");
  if (start == std::string::npos) return names;
  std::stringstream lines(help.substr(start));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// The page as man shows it on an 80-column terminal (not justified, so that
// words keep one blank between them); warnings go to err.
test::ProgramRun Render(const std::string& page) {
  return test::RunProgram("sh",
                          {"-c", "MANWIDTH=80 man --warnings --no-justification -l \"$0\"", page});
}

class ManualPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::FindOnPath("man").empty()) GTEST_SKIP() << "man is not installed (Debian man-db)";
  }
};

#ifdef KRN_HAVE_MANPAGES
TEST_F(ManualPages, EachProgramsPageTellsEveryCommand) {
  for (const char* program : kPrograms) {
    const test::ProgramRun run =
        Render(test::SharePath("man/man1/" + std::string(program) + ".1.gz"));
    EXPECT_EQ(run.exitCode, 0) << program << run.err;
    EXPECT_EQ(run.err, "") << program;
    EXPECT_NE(run.out.find("NAME\n       " + std::string(program) + " - "), std::string::npos)
        << program << run.out.substr(0, 400);
    EXPECT_NE(run.out.find("SEE ALSO"), std::string::npos) << program;
    for (const std::string& command : Commands(program)) {
      EXPECT_NE(run.out.find("\n   " + command + "\n"), std::string::npos)
          << program << " " << command;
      EXPECT_NE(run.out.find(std::string(program) + " " + command + " [OPTIONS]"),
                std::string::npos)
          << program << " " << command;
    }
  }
  // A path keeps its backslashes (roff would eat them).
  const test::ProgramRun run = Render(test::SharePath("man/man1/lookwell-cli.1.gz"));
  EXPECT_NE(run.out.find("DRIVER\\ADDRESS\\Backplane\\SLOT"), std::string::npos);
}
#endif

// Every page the package carries, the desktop programs' too, reads without
// a warning from man.
TEST_F(ManualPages, EveryPageRendersCleanly) {
  std::vector<std::string> pages;
  for (const char* section : {"man/man1", "man/man5"}) {
    for (const auto& entry : std::filesystem::directory_iterator(test::SharePath(section)))
      pages.push_back(entry.path().filename().string());
  }
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> expected = {"krn735-plant.conf.5.gz"};
#ifdef KRN_HAVE_MANPAGES
  for (const char* program : kPrograms) expected.push_back(std::string(program) + ".1.gz");
#endif
#ifdef KRN_HAVE_DESKTOP_PAGES
  expected.insert(expected.end(), {"lookwell.1.gz", "pacewell.1.gz"});
#endif
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pages, expected);
  for (const std::string& page : pages) {
    const char* section = page.find(".5.") != std::string::npos ? "man/man5/" : "man/man1/";
    const test::ProgramRun run = Render(test::SharePath(section + page));
    EXPECT_EQ(run.exitCode, 0) << page << run.err;
    EXPECT_EQ(run.err, "") << page;
    EXPECT_NE(run.out.find("NAME\n"), std::string::npos) << page;
  }
}

TEST_F(ManualPages, RunConfigurationPageTellsEveryKey) {
  const test::ProgramRun run = Render(test::SharePath("man/man5/krn735-plant.conf.5.gz"));
  for (const char* key :
       {"kind", "devices", "history", "site", "jobs", "on-change", "on-failure", "on-stale",
        "stale-after", "remind-after", "alert-timeout", "dashboard", "push", "push-key"}) {
    EXPECT_NE(run.out.find("\n       " + std::string(key) + " = "), std::string::npos) << key;
  }
}

// What bash offers for the words typed so far (the last one being completed).
std::string Complete(const std::string& program, const std::string& words) {
  const std::string script =
      "source \"$0\" || exit 9\n"
      "spec=$(complete -p \"$1\") || exit 8\n"
      "function=${spec#*-F }; function=${function%% *}\n"
      "read -r -a COMP_WORDS <<<\"$2\"\n"
      "case $2 in *' ') COMP_WORDS+=(''); esac\n"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "\"$function\" \"$1\"\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const test::ProgramRun run = test::RunProgram(
      "bash", {"--norc", "--noprofile", "-c", script,
               test::SharePath("bash-completion/completions/" + program), program, words});
  EXPECT_EQ(run.exitCode, 0) << words << run.err;
  EXPECT_EQ(run.err, "") << words;
  return run.out;
}

TEST(BashCompletion, CompletesCommandsAndTheirOptions) {
  if (test::FindOnPath("bash").empty()) GTEST_SKIP() << "bash is not installed";
  const struct {
    const char* program;
    const char* words;
    const char* offered;
  } cases[] = {
      {"lookwell-cli", "lookwell-cli ver", "verify\n"},
      {"lookwell-cli", "lookwell-cli -y ba", "backup\n"},
      {"lookwell-cli", "lookwell-cli verify --de", "--devices\n"},
      {"lookwell-cli", "lookwell-cli --ve", "--version\n"},
      {"pacewell-cli", "pacewell-cli export-tags x.pcw --sl", "--slot\n"},
      {"krnsim", "krnsim --la", "--latency\n"},
      {"krnsim", "krnsim --listen 127.0.0.1:0 --cha", "--chassis\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Complete(c.program, c.words), c.offered) << c.words;
  // Every command of the program, offered for an empty word.
  const std::string all = Complete("lookwell-cli", "lookwell-cli ");
  for (const std::string& command : Commands("lookwell-cli"))
    EXPECT_NE(all.find(command + "\n"), std::string::npos) << command;
}

}  // namespace
}  // namespace krn
