// The offline commands and their gates: the refusal or question each shows
// (by message id and kind), and what each leaves in the document.
#include "logix/offline_commands.h"

#include <gtest/gtest.h>

#include "config/command_gates.h"
#include "config/racks.h"
#include "support/config_builder.h"
#include "support/recording_ui.h"

namespace krn {
namespace {

using test::RecordingUi;

class OfflineCommandsTest : public ::testing::Test {
 protected:
  OfflineCommandsTest() : document(MonitorVariant(), ui) {
    document.Image() = test::SampleImage(MonitorVariant());
    document.enableExportTags = [this] { ++exportOffers; };
  }
  std::vector<MessageId> Ids() const {
    std::vector<MessageId> ids;
    for (const auto& m : ui.messages) ids.push_back(m.id);
    return ids;
  }

  RecordingUi ui;
  ConfigDocument document;
  int exportOffers = 0;
};

TEST_F(OfflineCommandsTest, GatesShowTheFirstFailingNumberedRefusal) {
  struct Case {
    const char* what;
    void (*damage)(ConfigImage&);
    MessageId expected;  // None: the gate lets Download run
  };
  const Case cases[] = {
      {"complete", [](ConfigImage&) {}, MessageId::None},
      {"empty", [](ConfigImage& i) { ClearImage(i, MonitorVariant()); },
       MessageId::ConfigurationEmpty},
      {"a slot without direction", [](ConfigImage& i) { i.Racks[0].IOTypeArray[0] = 0xFF; },
       MessageId::DirectionsMissing},
      {"a slot without address", [](ConfigImage& i) { ClearCopyTables(i); },
       MessageId::AddressesMissing},
  };
  for (const Case& c : cases) {
    ConfigImage image = test::SampleImage(MonitorVariant());
    c.damage(image);
    RecordingUi gateUi;
    const bool runs = DownloadMayRun(image, MonitorVariant(), gateUi);
    EXPECT_EQ(runs, c.expected == MessageId::None) << c.what;
    EXPECT_EQ(runs, ExportTagsMayRun(image) && image.NumRacks != 0) << c.what;
    if (c.expected == MessageId::None) {
      EXPECT_TRUE(gateUi.messages.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(gateUi.messages.size(), 1u) << c.what;
    EXPECT_EQ(gateUi.messages[0].id, c.expected) << c.what;
    EXPECT_EQ(gateUi.messages[0].kind, MessageKind::Refusal) << c.what;
    EXPECT_EQ(gateUi.messages[0].buttons, MsgButtons::OkCancel) << c.what;
    EXPECT_EQ(gateUi.messages[0].icon, MsgIcon::None) << c.what;
  }
}

TEST_F(OfflineCommandsTest, AllocationIsRefusedWithoutDirectionsAndOffersExportAfter) {
  document.Image().Racks[0].IOTypeArray[0] = 0xFF;
  const ConfigImage before = document.Image();
  EXPECT_EQ(OfflineCommands(document).AutoAllocate(), EditOutcome::Refused);
  EXPECT_EQ(Ids(), std::vector<MessageId>{MessageId::DirectionsMissing});
  EXPECT_EQ(document.Image(), before);
  EXPECT_FALSE(document.IsModified());

  document.Image().Racks[0].IOTypeArray[0] = 0;
  ClearCopyTables(document.Image());
  EXPECT_EQ(OfflineCommands(document).AutoAllocate(), EditOutcome::Done);
  EXPECT_TRUE(AllAddressesDefined(document.Image()));
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(exportOffers, 1);
  ConfigImage recomputed = document.Image();
  UpdateCfgId(recomputed);
  EXPECT_EQ(recomputed.CfgId, document.Image().CfgId);
}

TEST_F(OfflineCommandsTest, DeleteRackAsksFirstAndKeepsEverythingWhenCancelled) {
  const ConfigImage before = document.Image();
  ui.answers.push_back(MsgResult::Cancel);
  EXPECT_EQ(OfflineCommands(document).DeleteRack(0), EditOutcome::Cancelled);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].id, MessageId::ClearAddressesQuestion);
  EXPECT_EQ(ui.messages[0].kind, MessageKind::Question);
  EXPECT_EQ(document.Image(), before);
  EXPECT_FALSE(document.IsModified());

  EXPECT_EQ(OfflineCommands(document).DeleteRack(0), EditOutcome::Done);
  EXPECT_EQ(document.Image().NumRacks, 1u);
  EXPECT_EQ(document.Image().Racks[0].ByteAddress, 250);
  EXPECT_NE(document.Image().CfgId, before.CfgId);
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(OfflineCommands(document).DeleteRack(1), EditOutcome::Refused);  // no such rack
}

TEST_F(OfflineCommandsTest, PropertyEditsRecomputeTheSignatureAndMarkModified) {
  const uint32_t before = document.Image().CfgId;
  std::array<DirectionChoice, kSlotsPerRack> choices{};
  choices.fill(DirectionChoice::Output);
  EXPECT_EQ(OfflineCommands(document).SetRackDirections(1, choices), EditOutcome::Done);
  EXPECT_EQ(document.Image().Racks[1].IOTypeArray[0], kDirOutput);
  EXPECT_NE(document.Image().CfgId, before);
  EXPECT_TRUE(document.IsModified());

  const uint32_t afterDirections = document.Image().CfgId;
  EXPECT_EQ(OfflineCommands(document).SetModuleProperties("Press_2", false), EditOutcome::Done);
  EXPECT_EQ(ImageName(document.Image()), "Press_2");
  EXPECT_NE(document.Image().CfgId, afterDirections);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace krn
