// The manifest is opened in a spreadsheet: no cell a device filled may act
// as a formula, and every row stays one line.
#include <gtest/gtest.h>

#include "plant/plant_backup.h"

namespace krn {
namespace {

TEST(ManifestTest, CellsThatASpreadsheetWouldTakeAsFormulasAreNeutralised) {
  const std::pair<std::string, std::string> cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+cmd", "'+cmd"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTAB", "' TAB"},
      {"\rCR", "' CR"},
      {"CLX-KRN735-MON", "CLX-KRN735-MON"},
      {"a=b", "a=b"},
      {"two\r\nlines", "two  lines"},
      {std::string("nul\0and\x1b", 8), "nul and "},
      {"a, b", "\"a, b\""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

TEST(ManifestTest, EveryRowIsOneLine) {
  const std::vector<PlantDevice> devices = {{"10.1.4.20", {"10.1.4.20", 44818}, false, 1}};
  DeviceOutcome outcome;
  outcome.status = DeviceStatus::Done;
  ModuleOutcome module;
  module.module = {0, 3, PlantModulePath(devices[0], 3), {1, 2, "=1+1\nrow\r", 0x735003}};
  module.status = ModuleStatus::Failed;
  module.text = "General Status 09\r\nError";
  outcome.modules.push_back(module);
  // A slot whose probe failed shows no identity.
  module.module = {0, 4, PlantModulePath(devices[0], 4), {}, true};
  module.text = "slot probe: General Status 08";
  outcome.modules.push_back(module);
  const std::string rows = ManifestRows(devices[0], outcome);
  // Each row ends in CR LF, and holds no other line break.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < rows.size();) {
    const std::size_t end = rows.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = rows.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    lines.push_back(line.substr(0, line.rfind(',')));  // without the time
    at = end + 2;
  }
  const std::vector<std::string> expected = {
      "ENET\\10.1.4.20\\Backplane\\3,'=1+1 row ,00735003,,failed: General Status 09  Error",
      "ENET\\10.1.4.20\\Backplane\\4,,,,failed: slot probe: General Status 08"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace krn
