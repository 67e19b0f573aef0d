/*
 * Tests ModuleTransactions' upload, download and auto configuration against a FakeDtl that records
 * each request, a RecordingUi that records messages and progress and replays queued answers and
 * paths, and a FakeHost that counts the window-side calls. Each test drives one transaction, then
 * checks three things: the service codes sent in order, the messages and progress steps shown, and
 * the document's image, modified flag and tree. Link and transactions get a sleep callback that
 * only records the asked milliseconds, so polling schedules are checked without waiting. Tests
 * that call OpenLink first see only their own requests; the others also see the link's opening,
 * such as the identity check.
 */
#include "link/transactions.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/image_checksum.h"
#include "config/messages.h"
#include "fake_dtl.h"
#include "link/cipstatus.h"
#include "link/link_texts.h"
#include "support/config_builder.h"
#include "support/recording_ui.h"

namespace krn {
namespace {

using test::FakeDtl;
using test::RecordingUi;

// The path the recording UI hands out when a transaction asks where the module is; the fixture
// queues it once, and tests replace it with std::nullopt to act as a cancelled path dialog.
const std::string kPath = "ENET\\127.0.0.1\\Backplane\\3";

// Stands in for the main window: it counts each callback so tests can tell whether the tree was
// rebuilt, a new file was made or Export Tags was offered.
class FakeHost : public TransactionHost {
 public:
  // Export Tags is offered through the document, as the main window sees it.
  explicit FakeHost(ConfigDocument& document) : document_(document) {
    // Export Tags is counted through the document's own hook, so the count moves only when a
    // transaction enables it on the document.
    document_.enableExportTags = [this] { ++exportEnables; };
  }
  int newFiles = 0, treeRebuilds = 0, exportEnables = 0;
  bool allowNewFile = true;

  // Counts every call, a refused one too, so a test can tell that New File was tried even when it
  // was turned down.
  bool NewFileKeepingLink() override {
    ++newFiles;
    if (!allowNewFile) return false;
    // Acts as a fresh file: the image is cleared for the current variant and marked unchanged, and
    // auto configuration then fills it.
    ClearImage(document_.Image(), document_.Variant());
    document_.SetModified(false);
    return true;
  }
  void RebuildTree() override { ++treeRebuilds; }
  // Lets a test run code at the moment the transaction announces the clearing, for example to read
  // how many requests were sent by then.
  void ModuleClearing() override {
    if (onClearing) onClearing();
  }
  std::function<void()> onClearing;

 private:
  // Held by reference, so the document must outlive the host; the fixture declares the document
  // before the host.
  ConfigDocument& document_;
};

// One rack with a digital input in slot A and an analog output in slot C,
// both with a direction and a ControlLogix address.
ConfigImage CompleteImage(const ModuleVariant& variant) {
  using namespace test;
  // The analog output's entry uses the variant's own output area, so the image counts as complete
  // under both the monitor and the scanner variant.
  return ConfigBuilder(variant)
      .Name("Press line")
      .Rack(10, {kDI8, kEmpty, kAO})
      .Entries(kDigitalInput, {{kAreaInput, 0, 2, 0, 1}})
      .Entries(kAnalogOutput, {{variant.outputArea, 0, 0, 1, 16}})
      .Build();
}

// Status 1 marks the scan as finished and 0 as still running; the polling tests rely on this to
// keep the transaction waiting. Rack 1 starts at byte 16, well past rack 0's data, so the racks
// don't overlap unless a test moves them.
HeardConfig HeardTwoRacks(bool complete) {
  HeardConfig heard{};
  heard.Status = complete ? 1 : 0;
  heard.RackCount = 2;
  heard.Racks[0].ByteAddress = 0;
  heard.Racks[0].DLen = 3;
  heard.Racks[0].SlotCodes = {0x31, 0x00, 0, 0, 0, 0};  // A: 1 byte, B: 2 bytes
  heard.Racks[1].ByteAddress = 16;
  heard.Racks[1].DLen = 2;
  heard.Racks[1].SlotCodes = {0x03, 0, 0, 0, 0, 0};  // A: analog, 2 bytes
  heard.Racks[1].SlotAnalog = {0x01, 0, 0, 0, 0, 0};
  return heard;
}

// The bytes the fake DTL returns for a heard read; the cut-short test truncates them to 26 bytes.
std::vector<uint8_t> HeardBytes(const HeardConfig& heard) {
  std::vector<uint8_t> bytes(kHeardConfigSize);
  EncodeHeardConfig(heard, bytes.data());
  return bytes;
}

class TransactionsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, not this list's order: ui before document, document
  // before host, sleeps before link and transactions, whose lambdas push into it.
  explicit TransactionsTest(const ModuleVariant& v = MonitorVariant())
      : variant(v),
        dtl(v),
        document(v, ui),
        host(document),
        link(dtl, v, ui, [this](int ms) { sleeps.push_back(ms); }),
        transactions(link, document, host, heard, [this](int ms) { sleeps.push_back(ms); }) {
    // One queued path lets the first opening succeed without the user cancelling the path dialog.
    ui.paths.push_back(kPath);
  }

  // Opens the link beforehand, so that a test sees only its own requests.
  void OpenLink() {
    // Any test that opens the link here gets no identity check in its service list, and request
    // counts and forced indexes start at its own first request.
    ASSERT_TRUE(link.EnsureOpen());
    dtl.requests.clear();
    sleeps.clear();
    ui.progress.clear();  // the opening's step
  }
  // Service codes in the order they were sent; these are compared with whole expected sequences
  // below.
  std::vector<uint8_t> Services() const {
    std::vector<uint8_t> s;
    for (const auto& r : dtl.requests) s.push_back(r.service);
    return s;
  }

  const ModuleVariant& variant;
  FakeDtl dtl;
  RecordingUi ui;
  ConfigDocument document;
  FakeHost host;
  // The transactions keep the last heard record here; the auto configuration test checks it equals
  // what the module sent.
  HeardConfig heard{};
  // Filled by both the link and the transactions instead of sleeping.
  std::vector<int> sleeps;
  ModuleLink link;
  ModuleTransactions transactions;
};

// Runs the same transactions with the scanner variant, whose titles name the Pacer and whose polls
// wait 100 ms instead of 300.
class ScannerTransactionsTest : public TransactionsTest {
 protected:
  ScannerTransactionsTest() : TransactionsTest(ScannerVariant()) {}
};

// --- Upload --------------------------------------------------------------

TEST_F(TransactionsTest, UploadReplacesTheDocumentWithTheModulesImage) {
  ConfigImage moduleImage = CompleteImage(variant);
  dtl.moduleImage = EncodeImage(moduleImage);
  // Seals the checksum so the read image is accepted; the failure test below leaves it unsealed
  // and gets the checksum message.
  SealImageChecksum(dtl.moduleImage.data());

  EXPECT_EQ(transactions.UploadConfig(), TransactionOutcome::Done);
  EXPECT_EQ(document.Image(), moduleImage);
  // The uploaded image counts as an unsaved change to the document.
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(host.treeRebuilds, 1);
  EXPECT_EQ(host.exportEnables, 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(TransactionsTest, UploadOfAnIncompleteConfigurationLeavesExportTagsAlone) {
  ConfigImage moduleImage = CompleteImage(variant);
  // One slot without a direction makes the configuration incomplete: the upload still succeeds,
  // but Export Tags isn't offered.
  moduleImage.Racks[0].IOTypeArray[0] = kDirUndefined;
  dtl.moduleImage = EncodeImage(moduleImage);
  SealImageChecksum(dtl.moduleImage.data());
  EXPECT_EQ(transactions.UploadConfig(), TransactionOutcome::Done);
  EXPECT_EQ(host.exportEnables, 0);
}

TEST_F(TransactionsTest, CancelledOpeningLeavesTheDocumentAndItsViewAsTheyWere) {
  // The path dialog is cancelled, so no link opens and nothing is read.
  ui.paths = {std::nullopt};
  document.Image() = CompleteImage(variant);
  const ConfigImage before = document.Image();
  EXPECT_EQ(transactions.UploadConfig(), TransactionOutcome::Cancelled);
  EXPECT_EQ(document.Image(), before);
  EXPECT_FALSE(document.IsModified());
  EXPECT_EQ(host.treeRebuilds, 0);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operation Canceled"});
}

// A failed or cancelled read leaves the document as it was: its image,
// modified state and tree; the report is the module's.
TEST_F(TransactionsTest, FailedOrCancelledUploadReportsAndLeavesTheDocument) {
  struct Case {
    const char* name;
    int cancelAfter;  // progress steps before Cancel, -1 never
    std::string text;
    TransactionOutcome outcome;
  };
  const Case cases[] = {
      {"checksum wrong", -1, "Lookwell Invalid, CheckSum Invalid", TransactionOutcome::Failed},
      {"cancelled at chunk 3", 3, "Operation Canceled", TransactionOutcome::Cancelled},
  };
  OpenLink();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests aren't cleared between cases, so the final count adds the checksum case's 27 chunk
    // reads to the 3 of the case cancelled after chunk 3.
    ui.messages.clear();
    ui.progress.clear();
    ui.cancelProgressAfter = c.cancelAfter;
    // Without a sealed checksum the first case reads all 27 chunks and then fails on the sum; the
    // second is cancelled before reaching that check.
    dtl.moduleImage = EncodeImage(CompleteImage(variant));  // no checksum word
    document.Image() = CompleteImage(variant);
    StoreModuleName(document.Image(), "Mine");
    UpdateCfgId(document.Image());
    document.SetModified(false);
    const ConfigImage before = document.Image();
    EXPECT_EQ(transactions.UploadConfig(), c.outcome);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.text);
    EXPECT_EQ(ui.messages[0].title, "Read Module Configuration");
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
    EXPECT_FALSE(ui.busyDuringMessage);
    EXPECT_EQ(document.Image(), before);
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(host.treeRebuilds, 0);
    EXPECT_EQ(host.exportEnables, 0);
    EXPECT_EQ(ui.busyDepth, 0);
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_TRUE(ui.progress[0].cancellable);
    EXPECT_EQ(ui.progress[0].unit, "chunk");
    EXPECT_EQ(ui.progress[0].total, 27);
  }
  // Cancelled after chunk 3: no chunk after it was asked for.
  EXPECT_EQ(dtl.RequestsOf(0x38).size(), 27u + 3u);
}

// --- Download ------------------------------------------------------------

TEST_F(TransactionsTest, DownloadRefusesIncompleteConfigurationsBeforeOpening) {
  struct Case {
    const char* name;
    std::function<void(ConfigImage&)> change;
    std::string expected;
  };
  // A rack count of zero alone doesn't give the empty message: that case expects the directions
  // message, and when both a direction and an address are missing only the direction is reported.
  const std::vector<Case> cases = {
      {"new configuration", [](ConfigImage& i) { i = ConfigImage{}; },
       std::string(msg::kConfigurationEmpty)},
      {"last rack deleted",
       [](ConfigImage& i) {
         i.NumRacks = 0;
         i.CfgId = 0xFFFFFFFF;
       },
       std::string(msg::kDirectionsMissing)},
      {"direction missing, address too",
       [](ConfigImage& i) {
         i.Racks[0].IOTypeArray[2] = kDirUndefined;
         i.Racks[0].AnalogOutputTable()[0] = {};
       },
       std::string(msg::kDirectionsMissing)},
      {"address missing", [](ConfigImage& i) { i.Racks[0].DigitalInputTable()[0] = {}; },
       msg::AddressesMissing(variant)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    document.Image() = CompleteImage(variant);
    c.change(document.Image());
    EXPECT_EQ(transactions.DownloadConfig(), TransactionOutcome::Refused);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.expected);
    EXPECT_EQ(ui.messages[0].title, "");
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
  }
  // Over all cases no path was asked for and the DTL saw nothing: each refusal comes before the
  // link opens.
  EXPECT_EQ(ui.pathRequests, 0);
  EXPECT_TRUE(dtl.events.empty());
}

TEST_F(TransactionsTest, DownloadAsksFirstAndSendsNothingOnCancel) {
  document.Image() = CompleteImage(variant);
  // Cancelling the clear question ends the download before a path is asked for or a request is
  // sent.
  ui.answers.push_back(MsgResult::Cancel);
  EXPECT_EQ(transactions.DownloadConfig(), TransactionOutcome::Cancelled);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, msg::ClearModuleQuestion(variant));
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Exclamation);
  EXPECT_EQ(ui.pathRequests, 0);
  EXPECT_TRUE(dtl.requests.empty());
}

TEST_F(TransactionsTest, DownloadSendsEditsClearImageAndEndIntoTheModule) {
  document.Image() = CompleteImage(variant);
  const ConfigImage before = document.Image();
  OpenLink();
  std::size_t clearingAt = 0;
  host.onClearing = [&] { clearingAt = dtl.requests.size(); };
  EXPECT_EQ(transactions.DownloadConfig(), TransactionOutcome::Done);
  EXPECT_EQ(clearingAt, 1u);  // the host hears of the clearing before it is sent
  // StartEdits (0x32), Clear (0x35), 27 chunk writes (0x37) and End (0x36), matching the
  // failing-request indexes used below; clearingAt 1 puts the host's notice after StartEdits and
  // before Clear.
  std::vector<uint8_t> expected = {0x32, 0x35};
  expected.insert(expected.end(), 27, 0x37);
  expected.push_back(0x36);
  EXPECT_EQ(Services(), expected);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{msg::ClearModuleQuestion(variant)});
  ConfigImage stored = DecodeImage(dtl.moduleImage.data());
  // A word sum of zero shows the download sealed a checksum; zeroing the stored Checksum field
  // lets the rest compare with the document's unsealed image.
  EXPECT_EQ(ImageWordSum(dtl.moduleImage.data()), 0u);
  stored.Checksum = 0;
  EXPECT_EQ(stored, before);
  // A completed download leaves the document marked unchanged.
  EXPECT_FALSE(document.IsModified());
  EXPECT_EQ(ui.busyDepth, 0);
  // The start of the edit, which can be cancelled; then the clearing, the
  // chunks and the FLASH wait, none of them cancellable and each saying so.
  ASSERT_EQ(ui.progress.size(), 31u);
  EXPECT_EQ(ui.progress[0].text, kStartingEdits);
  EXPECT_TRUE(ui.progress[0].cancellable);
  EXPECT_EQ(ui.progress[1].text, kClearingModule);
  EXPECT_EQ(ui.progress[29].done, 27);
  EXPECT_EQ(ui.progress[30].text, kWritingFlash);
  EXPECT_TRUE(ui.progress[30].countsSeconds);
  for (std::size_t i = 1; i < ui.progress.size(); ++i) {
    EXPECT_FALSE(ui.progress[i].cancellable);
    EXPECT_EQ(ui.progress[i].note, kDownloadCannotBeCancelled);
  }
}

TEST_F(ScannerTransactionsTest, DownloadReportsTheFailingStepUnderItsTitle) {
  struct Case {
    std::size_t failingRequest;  // 0 StartEdits, 1 Clear, 2.. chunks, 29 End
    std::string title;
    MsgIcon icon;
  };
  const Case cases[] = {
      {0, "Start Edits", MsgIcon::Stop},
      {1, "Clear Pacer Configuration", MsgIcon::None},
      {2, "Write Pacer Configuration", MsgIcon::Stop},
      {9, "Write Pacer Configuration", MsgIcon::Stop},
      {28, "Write Pacer Configuration", MsgIcon::Stop},
      {29, "End Pacer Configuration", MsgIcon::Stop},
  };
  document.Image() = CompleteImage(variant);
  OpenLink();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingRequest);
    dtl.requests.clear();
    dtl.forced.clear();
    ui.messages.clear();
    // Only the request at this index gets the error reply, so each case fails at exactly one step.
    dtl.forced[c.failingRequest] = DtlReply{0x40F, 0, 0};
    EXPECT_EQ(transactions.DownloadConfig(), TransactionOutcome::Failed);
    EXPECT_EQ(dtl.requests.size(), c.failingRequest + 1);  // nothing after the failure
    // The first message is the clear question, the second the failure report.
    ASSERT_EQ(ui.messages.size(), 2u);
    // Once the module was cleared, the report says so and what restores it.
    const std::string note = c.failingRequest >= 2 ? "\n\n" + std::string(kModuleLeftEmpty) : "";
    EXPECT_EQ(ui.messages[1].text, CipStatusText(0x0F, 0) + note);
    EXPECT_EQ(ui.messages[1].title, c.title);
    EXPECT_EQ(ui.messages[1].buttons, MsgButtons::Ok);
    EXPECT_EQ(ui.messages[1].icon, c.icon);
    EXPECT_FALSE(ui.busyDuringMessage);
    EXPECT_EQ(ui.busyDepth, 0);
  }
  EXPECT_TRUE(link.isOpen());  // the link stays open after a failed command
}

// --- Auto configuration --------------------------------------------------

TEST_F(TransactionsTest, AutoConfigurationBuildsTheHeardRacks) {
  dtl.heard = HeardBytes(HeardTwoRacks(true));
  document.Image() = CompleteImage(variant);
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Done);
  EXPECT_EQ(host.newFiles, 1);
  // Without OpenLink beforehand the identity check (0x01) appears, then Clear (0x35), the scan
  // start (0x34) and one heard read (0x0E).
  EXPECT_EQ(Services(), (std::vector<uint8_t>{0x01, 0x35, 0x34, 0x0E}));
  // One 200 ms wait comes before the first read; a finished scan there needs no poll wait.
  EXPECT_EQ(sleeps, std::vector<int>{200});  // complete at the first read: no poll wait
  const ConfigImage& image = document.Image();
  EXPECT_EQ(image.NumRacks, 2u);
  EXPECT_EQ(ImageName(image), "Auto_Scan");
  EXPECT_EQ(image.Racks[0].DSlotLen[1], 2);
  EXPECT_EQ(image.Racks[1].ASlotLen[0], 16);
  EXPECT_EQ(image.Racks[1].ByteAddress, 16);
  EXPECT_EQ(heard, HeardTwoRacks(true));
  EXPECT_EQ(host.treeRebuilds, 1);
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(ui.busyDepth, 0);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{msg::ClearModuleQuestion(variant)});
}

TEST_F(TransactionsTest, AutoConfigurationPollsUntilTheScanCompletes) {
  OpenLink();
  int reads = 0;
  // Only heard reads are answered with a record, which stays unfinished until the fourth read;
  // every other service gets a default reply.
  dtl.override = [&](const test::SentRequest& r, uint8_t* reply, std::size_t cap) {
    if (r.service != 0x0E) return DtlReply{};
    const auto bytes = HeardBytes(HeardTwoRacks(++reads == 4));
    std::copy_n(bytes.begin(), cap, reply);
    return DtlReply{0, 0, cap};
  };
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Done);
  EXPECT_EQ(reads, 4);
  // The first read follows the 200 ms wait, and each unfinished read is followed by a 300 ms wait:
  // 4 reads give 200, 300, 300, 300.
  EXPECT_EQ(sleeps, (std::vector<int>{200, 300, 300, 300}));
  // The clearing and the start of the scan, then the polls, which can be
  // cancelled.
  ASSERT_EQ(ui.progress.size(), 4u);
  EXPECT_EQ(ui.progress[0].text, kStartingAutoScan);
  EXPECT_FALSE(ui.progress[0].cancellable);
  EXPECT_TRUE(ui.progress[1].cancellable);
  // The first poll step shows 60 s left.
  EXPECT_EQ(ui.progress[1].text, "Waiting for the Sentry's auto-scan, 60 s left");
  EXPECT_EQ(document.Image().NumRacks, 2u);
}

TEST_F(ScannerTransactionsTest, ScanThatNeverCompletesTimesOutAfterTwoHundredReads) {
  dtl.heard = HeardBytes(HeardTwoRacks(false));
  OpenLink();
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Failed);
  EXPECT_EQ(dtl.RequestsOf(0x0E).size(), 200u);
  std::vector<int> expected = {200};
  expected.insert(expected.end(), 200, 100);
  // Scanner polls wait 100 ms; each of the 200 unfinished reads is followed by a wait, so 201
  // waits are recorded before the time-out is reported.
  EXPECT_EQ(sleeps, expected);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text,
            "Timeout Waiting for Auto-Scan\n\n" + std::string(kModuleLeftEmpty));
  EXPECT_EQ(ui.messages[1].title, "KRN Master AutoScan");
  EXPECT_EQ(ui.messages[1].icon, MsgIcon::Stop);
  EXPECT_FALSE(ui.busyDuringMessage);
  // Nothing was built: the new file stays empty and the tree isn't rebuilt.
  EXPECT_EQ(document.Image().NumRacks, 0u);
  EXPECT_EQ(host.treeRebuilds, 0);
}

TEST_F(TransactionsTest, CancelledWaitStopsPolling) {
  dtl.heard = HeardBytes(HeardTwoRacks(false));
  // By the time the cancel lands, six heard reads have been made; the report adds the empty-module
  // note because the module was already cleared.
  ui.cancelProgressAfter = 6;  // the start of the scan and five polls
  OpenLink();
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Cancelled);
  EXPECT_EQ(dtl.RequestsOf(0x0E).size(), 6u);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "Operation Canceled\n\n" + std::string(kModuleLeftEmpty));
  EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(TransactionsTest, AutoConfigurationReportsTheFailingStep) {
  struct Case {
    // With the link already open there is no identity check, so index 0 is Clear.
    std::size_t failingRequest;  // 0 Clear, 1 StartAutoScan, 2 first heard read
    std::string title;
    MsgIcon icon;
  };
  const Case cases[] = {
      {0, "Clear Sentry Configuration", MsgIcon::None},
      {1, "Sentry Auto-Scan network", MsgIcon::None},
      {2, "Read Heard Sentry Configuration", MsgIcon::Stop},
  };
  OpenLink();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingRequest);
    dtl.requests.clear();
    dtl.forced.clear();
    ui.messages.clear();
    dtl.forced[c.failingRequest] = DtlReply{0x410, 0, 0};
    EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Failed);
    EXPECT_EQ(dtl.requests.size(), c.failingRequest + 1);
    ASSERT_EQ(ui.messages.size(), 2u);
    // The report is the status text alone, with no empty-module note, for each of the three steps.
    EXPECT_EQ(ui.messages[1].text, CipStatusText(0x10, 0));
    EXPECT_EQ(ui.messages[1].title, c.title);
    EXPECT_EQ(ui.messages[1].icon, c.icon);
    EXPECT_FALSE(ui.busyDuringMessage);
  }
}

// A heard record cut after 26 bytes once turned the second rack's analog
// card into a digital one and the auto configuration succeeded.
TEST_F(TransactionsTest, HeardRecordCutShortFailsTheAutoConfiguration) {
  // A record shorter than the full size must fail the configuration and build no racks.
  const std::vector<uint8_t> whole = HeardBytes(HeardTwoRacks(true));
  dtl.heard.assign(whole.begin(), whole.begin() + 26);
  OpenLink();
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Failed);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[1].text.find("the module's heard record is incomplete"), std::string::npos)
      << ui.messages[1].text;
  EXPECT_EQ(ui.messages[1].title, "Read Heard Sentry Configuration");
  EXPECT_EQ(ui.messages[1].icon, MsgIcon::Stop);
  EXPECT_EQ(document.Image().NumRacks, 0u);
  EXPECT_EQ(host.treeRebuilds, 0);
}

TEST_F(TransactionsTest, CancelledQuestionPathOrNewFileLeaveTheDocumentUntouched) {
  document.Image() = CompleteImage(variant);
  document.SetModified();
  const ConfigImage before = document.Image();
  // The first attempt is cancelled at the question, before any path is asked for.
  ui.answers.push_back(MsgResult::Cancel);
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Cancelled);
  EXPECT_EQ(ui.pathRequests, 0);

  // The link opens before New File: a cancelled path dialog changes nothing.
  ui.paths = {std::nullopt};
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Cancelled);
  EXPECT_EQ(ui.pathRequests, 1);
  EXPECT_EQ(host.newFiles, 0);

  ui.paths = {kPath};
  // The third attempt opens the link, but New File is refused; FakeHost returns before clearing,
  // so the image and modified flag stay as they were.
  host.allowNewFile = false;
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Cancelled);
  EXPECT_EQ(host.newFiles, 1);
  EXPECT_EQ(document.Image(), before);
  EXPECT_TRUE(document.IsModified());
  // Requests accumulate over all three attempts: only the third opened the link, and it sent the
  // identity check and nothing else.
  EXPECT_EQ(Services(), std::vector<uint8_t>{0x01});  // the identity check, nothing else
}

TEST_F(TransactionsTest, HeardRecordWithOverlapLeavesTheNewEmptyConfiguration) {
  HeardConfig overlapping = HeardTwoRacks(true);
  // Rack 1 now starts at byte 2, inside rack 0's three bytes, so the racks overlap.
  overlapping.Racks[1].ByteAddress = 2;
  dtl.heard = HeardBytes(overlapping);
  OpenLink();
  // The outcome is Done even though no racks are built: the new empty file stays, marked modified,
  // the tree isn't rebuilt, and the overlap is reported after the clear question.
  EXPECT_EQ(transactions.StartAutoConfiguration(), TransactionOutcome::Done);
  EXPECT_EQ(document.Image().NumRacks, 0u);
  EXPECT_EQ(host.treeRebuilds, 0);
  EXPECT_TRUE(document.IsModified());
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, msg::CardFileOverlaps(16));
  EXPECT_FALSE(ui.busyDuringMessage);
}

}  // namespace
}  // namespace krn
