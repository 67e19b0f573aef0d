// The plant verify's decisions: which verdict each module and slot gets,
// what the summary counts, and that each device's rows come in list order
// whatever order the devices finish in. Never a state that was not seen: a
// failed read, a failed slot probe or a device that did not answer is never
// "same" nor "missing".
#include "plant/plant_verify.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/config_builder.h"
#include "util/format.h"

namespace krn {
namespace {

using V = VerifyVerdict;

// Takes the first parsed device; at(0) throws if the line gave none.
PlantDevice Device(const std::string& line) {
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  EXPECT_TRUE(ParseDeviceList(line, devices, errors)) << line;
  return devices.at(0);
}

// Sets a verdict whatever the status. The cases below show that a Failed or Stopped status
// outweighs it: slot 8 with V::Same comes out Failed. The module's last field starts unset, and
// the probe-failed case sets probeFailed afterwards.
ModuleOutcome Module(const PlantDevice& device, int slot, ModuleStatus status, V verdict,
                     const std::string& text = {}) {
  ModuleOutcome m;
  m.module = {0, slot, PlantModulePath(device, slot), {}, false};
  m.status = status;
  m.verdict = static_cast<int>(verdict);
  m.text = text;
  return m;
}

// A comparable projection of VerifyRow. The defaulted == lets EXPECT_EQ compare whole vectors of
// rows.
struct Row {
  std::string path;
  V verdict;
  std::string text;
  bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const std::vector<VerifyRow>& rows) {
  std::vector<Row> plain;
  for (const VerifyRow& r : rows) plain.push_back({r.path, r.verdict, r.text});
  return plain;
}

// The four counts follow one rule throughout. differ tallies Differs, NoBackup and Missing.
// unreadable tallies read failures. modules counts the device's module outcomes. For example, in
// mixed differ is 3 (slots 3, 4 and 7), unreadable is 3 (slots 6, 8 and 9) and modules is 6.
TEST(PlantVerifyTest, EachDeviceGetsItsRowsAndCounts) {
  const PlantDevice probed = Device("10.1.4.20");
  const PlantDevice named = Device("10.1.4.21:2222 3,5");
  const std::string p = "ENET\\10.1.4.20", n = "ENET\\10.1.4.21:2222";
  struct Case {
    const char* what;
    const PlantDevice& device;
    DeviceOutcome outcome;
    std::set<int> backedUp;
    std::vector<Row> rows;
    VerifyCounts counts;  // same, differ, unreadable, modules
  };
  DeviceOutcome unreachable;
  unreachable.status = DeviceStatus::Unreachable;
  unreachable.error = "No answer from 10.1.4.20 within 1000 ms";
  DeviceOutcome stopped;
  stopped.status = DeviceStatus::Stopped;
  DeviceOutcome empty;
  empty.status = DeviceStatus::Done;
  DeviceOutcome mixed = empty;
  mixed.modules = {Module(probed, 2, ModuleStatus::Done, V::Same, "Cfg Id: 0000abcd"),
                   Module(probed, 3, ModuleStatus::Done, V::Differs, "10.1.4.20-slot3.lkw"),
                   Module(probed, 4, ModuleStatus::Done, V::NoBackup, "10.1.4.20-slot4.lkw"),
                   Module(probed, 6, ModuleStatus::Done, V::BackupUnreadable, "x.lkw:3: cut"),
                   Module(probed, 8, ModuleStatus::Failed, V::Same, "General Status 09"),
                   Module(probed, 9, ModuleStatus::Stopped, V::Same)};
  // A slot whose probe failed may hold the module: it is a failed row, not
  // a missing one, though its backup is there.
  DeviceOutcome probeFailed = empty;
  // Slot 5 has a backup, yet its row is Failed and no Missing row is added for it.
  probeFailed.modules = {
      Module(probed, 5, ModuleStatus::Failed, V::Same, "slot probe: General Status 08")};
  probeFailed.modules[0].module.probeFailed = true;
  DeviceOutcome namedSeen = empty;
  namedSeen.modules = {Module(named, 3, ModuleStatus::Done, V::Same, "Cfg Id: 00000001")};
  // Slot 5 was named and seen empty. With no backup of it, its Missing row has empty text.
  namedSeen.absentSlots = {5};

  // In each case, module rows come in outcome order and Missing rows for backed-up slots without a
  // module follow. A device with neither gets a single NoModule row at the device path.
  const Case cases[] = {
      {"unreachable",
       probed,
       unreachable,
       {3},
       {{p, V::Unreachable, "No answer from 10.1.4.20 within 1000 ms"}},
       {0, 0, 1, 0}},
      {"stopped device", probed, stopped, {3}, {{p, V::Stopped, ""}}, {0, 0, 1, 0}},
      {"no module, no backup", probed, empty, {}, {{p, V::NoModule, ""}}, {0, 0, 0, 0}},
      {"backups whose modules are gone",
       probed,
       empty,
       {3, 16},
       {{p + "\\Backplane\\3", V::Missing, "10.1.4.20-slot3.lkw"},
        {p + "\\Backplane\\16", V::Missing, "10.1.4.20-slot16.lkw"}},
       {0, 2, 0, 0}},
      {"every verdict, then the slot gone",
       probed,
       mixed,
       {2, 3, 6, 7, 8},
       {{p + "\\Backplane\\2", V::Same, "Cfg Id: 0000abcd"},
        {p + "\\Backplane\\3", V::Differs, "10.1.4.20-slot3.lkw"},
        {p + "\\Backplane\\4", V::NoBackup, "10.1.4.20-slot4.lkw"},
        {p + "\\Backplane\\6", V::BackupUnreadable, "x.lkw:3: cut"},
        {p + "\\Backplane\\8", V::Failed, "General Status 09"},
        {p + "\\Backplane\\9", V::Stopped, ""},
        {p + "\\Backplane\\7", V::Missing, "10.1.4.20-slot7.lkw"}},
       {1, 3, 3, 6}},
      {"failed probe is not missing",
       probed,
       probeFailed,
       {5},
       {{p + "\\Backplane\\5", V::Failed, "slot probe: General Status 08"}},
       {0, 0, 1, 1}},
      {"named slot seen empty",
       named,
       namedSeen,
       {},
       {{n + "\\Backplane\\3", V::Same, "Cfg Id: 00000001"},
        {n + "\\Backplane\\5", V::Missing, ""}},
       {1, 1, 0, 1}},
      // A named device is asked only its slots: a backup of another slot is
      // not missing.
      {"named slots only",
       named,
       namedSeen,
       {3, 9},
       {{n + "\\Backplane\\3", V::Same, "Cfg Id: 00000001"},
        {n + "\\Backplane\\5", V::Missing, ""}},
       {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VerifyCounts counts;
    const auto rows = DeviceRows(c.device, c.outcome, c.backedUp, MonitorVariant(), counts);
    EXPECT_EQ(Rows(rows), c.rows);
    EXPECT_EQ(counts.same, c.counts.same);
    EXPECT_EQ(counts.differ, c.counts.differ);
    EXPECT_EQ(counts.unreadable, c.counts.unreadable);
    EXPECT_EQ(counts.modules, c.counts.modules);
  }
}

// These four are exactly the verdicts that DeviceRows tallies as unreadable in the cases above.
TEST(PlantVerifyTest, OnlyWhatCouldNotBeReadIsAReadFailure) {
  for (const V v : {V::BackupUnreadable, V::Failed, V::Stopped, V::Unreachable})
    EXPECT_TRUE(IsReadFailure(v));
  for (const V v : {V::Same, V::Differs, V::NoBackup, V::Missing, V::NoModule})
    EXPECT_FALSE(IsReadFailure(v));
}

// changed differs from the module only in the first rack's byte address. many holds
// kMaxFindingsShown+3 findings, three more than are shown.
TEST(PlantVerifyTest, AModuleIsJudgedOnlyAgainstAWholeBackup) {
  const ModuleVariant& variant = MonitorVariant();
  const ConfigImage module = test::SampleImage(variant);
  ConfigImage changed = module;
  changed.Racks[0].ByteAddress = static_cast<uint8_t>(changed.Racks[0].ByteAddress + 1);
  const std::string name = "10.1.4.20-slot3.lkw", where = "/b/10.1.4.20-slot3.lkw";
  ReadFindings many;
  for (std::size_t line = 1; line <= kMaxFindingsShown + 3; ++line)
    many.push_back({line, FindingKind::HeaderMissing, "cut"});

  struct Case {
    const char* what;
    BackupRead backup;
    V verdict;
    std::string text;
    std::size_t details;
  };
  // Finding texts join where, the finding's line and its words, as in where:1: cut. With no image
  // and no reason, the text says where could not be read.
  const Case cases[] = {
      {"same", {module, {}, {}}, V::Same, Format("Cfg Id: %08x", unsigned{module.CfgId}), 0},
      {"differs", {changed, {}, {}}, V::Differs, name, 0},
      {"unreadable, no reason",
       {std::nullopt, {}, {}},
       V::BackupUnreadable,
       where + " could not be read",
       0},
      {"unreadable, the reader's reason",
       {std::nullopt, "Cannot open: denied", {}},
       V::BackupUnreadable,
       "Cannot open: denied",
       0},
      // Findings make a backup no baseline, even with an image.
      {"findings", {module, {}, {many.front()}}, V::BackupUnreadable, where + ":1: cut", 0},
      {"many findings",
       {std::nullopt, {}, many},
       V::BackupUnreadable,
       where + ":1: cut",
       kMaxFindingsShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleOutcome outcome;
    outcome.status = ModuleStatus::Done;
    JudgeModule(module, c.backup, name, where, variant, outcome);
    EXPECT_EQ(static_cast<V>(outcome.verdict), c.verdict);
    EXPECT_EQ(outcome.text, c.text);
    // The details of Differs depend on the differences found, so they are checked after the loop
    // instead.
    if (c.verdict != V::Differs) {
      EXPECT_EQ(outcome.details.size(), c.details);
    }
  }
  ModuleOutcome differs;
  JudgeModule(module, {changed, {}, {}}, name, where, variant, differs);
  // At least one difference precedes a final line that starts with the Cfg Id.
  ASSERT_GE(differs.details.size(), 2u);
  EXPECT_EQ(differs.details.back().rfind("Cfg Id", 0), 0u) << differs.details.back();

  ModuleOutcome manyFound;
  JudgeModule(module, {std::nullopt, {}, many}, name, where, variant, manyFound);
  // The last detail counts the findings left out: 3 of kMaxFindingsShown+3.
  EXPECT_EQ(manyFound.details.back(), "3 more findings are not shown");
}

// A source of backups known by name only.
class NamedBackups : public BackupSource {
 public:
  explicit NamedBackups(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<std::string> Names() const override { return names_; }
  bool Has(const std::string& name) const override {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }
  BackupRead Read(const std::string&) const override { return {}; }
  std::string Describe(const std::string& name) const override { return name; }

 private:
  std::vector<std::string> names_;
};

TEST(PlantVerifyTest, DevicesAreHandedOnInListOrderAsSoonAsTheOnesBeforeAreDone) {
  std::vector<PlantDevice> devices;
  std::vector<std::string> errors;
  ASSERT_TRUE(ParseDeviceList("10.0.0.1\n10.0.0.2\n10.0.0.3\n10.0.0.4\n", devices, errors));
  // The backups' names say which slots each device had; the manifest, the
  // other program's files and a name with a leading zero are no backups.
  const NamedBackups backups(
      {"10.0.0.2-slot3.lkw", "10.0.0.2-slot03.lkw", "10.0.0.2-slot4.pcw", "manifest.csv"});
  PlantVerify verify(devices, MonitorVariant(), backups);
  std::vector<std::string> handed;
  verify.onRows = [&](const std::vector<VerifyRow>& rows) {
    for (const VerifyRow& r : rows) handed.push_back(r.path);
  };
  const auto finish = [&](std::size_t index) {
    DeviceOutcome d;
    d.index = index;
    d.status = DeviceStatus::Done;
    verify.DeviceDone(d);
  };
  finish(1);
  EXPECT_TRUE(handed.empty());
  finish(0);
  EXPECT_EQ(handed, (std::vector<std::string>{"ENET\\10.0.0.1", "ENET\\10.0.0.2\\Backplane\\3"}));
  finish(3);  // waits for device 2, which a stop never started
  EXPECT_EQ(handed.size(), 2u);
  // FlushRest hands on what was held behind device 2, which never finished. Device 4's row ends
  // the list.
  verify.FlushRest();
  EXPECT_EQ(handed.back(), "ENET\\10.0.0.4");
  EXPECT_EQ(verify.counts().differ, 1u);

  ModuleOutcome noBackup;
  noBackup.module = {0, 3, "ENET\\10.0.0.1\\Backplane\\3", {}, false};
  // With no backup for the module, BeforeRead returns false and fills in NoBackup with the
  // expected file name. With a backup present it returns true.
  EXPECT_FALSE(verify.BeforeRead(noBackup));
  EXPECT_EQ(static_cast<V>(noBackup.verdict), V::NoBackup);
  EXPECT_EQ(noBackup.text, "10.0.0.1-slot3.lkw");
  ModuleOutcome backedUp;
  backedUp.module = {1, 3, "ENET\\10.0.0.2\\Backplane\\3", {}, false};
  EXPECT_TRUE(verify.BeforeRead(backedUp));
}

}  // namespace
}  // namespace krn
