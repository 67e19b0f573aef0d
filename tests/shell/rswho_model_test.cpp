// The path browser's network model against a scripted chassis behind the
// channel factory: a bridge that answers ListIdentity and routes each slot's
// identity request to its backplane. The probes run where the test says, so
// the answers arrive in a known order.
#include "shell/browse/rswho_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "link/enip/cip_message.h"
#include "link/enip/encapsulation.h"
#include "link/enip/identity.h"
#include "link/enip/register_session.h"
#include "link/enip/send_rr_data.h"
#include "link/enip/unconnected_send.h"
#include "stored_settings.h"
#include "support/scripted_device.h"

namespace krn::shell::test {
namespace {

using krn::test::Bytes;
using krn::test::DeviceAction;
using krn::test::ScriptedDevice;
using Kind = RSWhoModel::ItemKind;

// The one device the fixture remembers for browsing; kDevicePath is the path the model gives it
// under the ENET driver.
const QString kDevice = QStringLiteral("10.0.0.7");
const QString kDevicePath = QStringLiteral("ENET\\10.0.0.7");
constexpr uint32_t kTimeoutMs = 200;

// Answers with the request's own encapsulation header and the given payload, so each reply carries
// the request's command and session. Only a RegisterSession reply gets the fixed session handle
// 0x01020304.
Bytes Reply(const Bytes& request, const Bytes& data) {
  enip::EncapHeader h = *enip::DecodeEncapHeader(request);
  if (h.command == enip::kCmdRegisterSession) h.session = 0x01020304;
  return enip::EncodeEncap(h, data);
}

// A chassis: the bridge answers ListIdentity as `bridge` (none: it never
// answers); each slot holds the module named in `modules`, answers nothing
// when listed in `silentSlots`, and is empty otherwise.
struct Chassis {
  // With std::nullopt the bridge never answers ListIdentity, which is the "silent bridge" case.
  std::optional<std::string> bridge = "1756-ENBT/A";
  std::map<int, std::string> modules;
  std::set<int> silentSlots;

  // Dispatches on the encapsulation command. ListIdentity answers as the bridge, RegisterSession
  // opens a session, and SendRRData carries one slot's identity request. Any other command gets an
  // empty action. The action {{}, false, true} is how a silent bridge or slot answers nothing.
  DeviceAction Answer(const Bytes& m) const {
    const Bytes data(m.begin() + enip::kEncapHeaderSize, m.end());
    switch (enip::DecodeEncapHeader(m)->command) {
      case enip::kCmdListIdentity: {
        if (!bridge) return {{}, false, true};
        enip::IdentityInfo id;
        id.productName = *bridge;
        return {{Reply(m, enip::EncodeListIdentityReply(id))}};
      }
      case enip::kCmdRegisterSession: return {{Reply(m, enip::EncodeRegisterSession({}))}};
      case enip::kCmdSendRRData: break;
      default: return {};
    }
    // Unwraps SendRRData, then the message-router request, then the unconnected send. The last hop
    // of the route is the slot number the request is meant for.
    const auto rr = enip::DecodeSendRRData(data);
    const auto mr = enip::DecodeMrRequest(rr->message);
    const auto send = enip::DecodeUnconnectedSend(mr->data);
    const int slot = send->route.back();
    if (silentSlots.count(slot)) return {{}, false, true};
    Bytes reply;
    if (const auto it = modules.find(slot); it != modules.end()) {
      enip::IdentityInfo id;
      id.productName = it->second;
      const Bytes attributes = enip::EncodeIdentityAttributes(id);
      // A listed slot answers GetAttributesAll with status 0 and the module's identity attributes.
      reply = enip::EncodeMrReply(enip::kSvcGetAttributesAll, 0, {}, attributes);
    } else {
      // An unlisted slot gets a routing error with "link not available". With no module listed,
      // this gives the "No module answered" status of the empty-backplane case.
      reply = enip::EncodeRoutingError(0x01, enip::kExtLinkNotAvailable, 0);
    }
    return {{Reply(m, enip::EncodeSendRRData(0, reply))}};
  }
};

class RSWhoModelTest : public ::testing::Test {
 protected:
  // Each test starts from cleared settings plus kDevice, so every new model shows exactly that one
  // ENET device.
  void SetUp() override {
    ClearStoredSettings();
    settings.WriteBrowseDevices({kDevice});
  }

  // The model with its probes queued here instead of on threads.
  std::unique_ptr<RSWhoModel> Make() {
    // The last argument takes each probe job. Queuing it in `jobs` instead of running it lets the
    // test choose when the answers arrive.
    return std::make_unique<RSWhoModel>(
        settings, device.Channels(), kTimeoutMs, nullptr,
        [this](std::function<void()> job) { jobs.push_back(std::move(job)); });
  }
  // Runs the queued jobs first in, first out. Any job that a running job queues also runs before
  // this returns, because the loop goes until the queue is empty.
  void RunProbes() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
  // Display texts of the direct children of `parent`, in row order. With an invalid index this
  // gives the top-level drivers.
  static QStringList Texts(const RSWhoModel& model, const QModelIndex& parent) {
    QStringList texts;
    for (int r = 0; r < model.rowCount(parent); ++r)
      texts << model.index(r, 0, parent).data().toString();
    return texts;
  }

  SettingsStore settings{QStringLiteral("Lookwell")};
  Chassis chassis;
  // The lambda reads `chassis` each time a message comes in, so a test may replace the chassis
  // before it runs the probes.
  ScriptedDevice device{[this](const Bytes& m, int) { return chassis.Answer(m); }};
  std::deque<std::function<void()>> jobs;
};

TEST_F(RSWhoModelTest, ShowsTheDriversAndTheRememberedDevicesUnasked) {
  const auto model = Make();
  EXPECT_EQ(Texts(*model, {}), (QStringList{QStringLiteral("ENET, EtherNet/IP"),
                                            QStringLiteral("SIM, Simulated chassis (built in)")}));
  const QModelIndex enet = model->Driver(QStringLiteral("ENET"));
  EXPECT_EQ(Texts(*model, enet), QStringList{kDevice});
  const QModelIndex dev = model->Find(kDevicePath);
  EXPECT_EQ(RSWhoModel::KindOf(dev), Kind::Device);
  // It can be opened, and is asked only then.
  EXPECT_TRUE(model->hasChildren(dev));
  // The device can be expanded but holds no rows until it is browsed. Nothing is sent before that.
  EXPECT_EQ(model->rowCount(dev), 0);
  EXPECT_FALSE(model->Browsed(dev));
  EXPECT_TRUE(device.received().empty());
  EXPECT_EQ(model->Find(QStringLiteral("SIM\\local")).parent(),
            model->Driver(QStringLiteral("SIM")));
}

TEST_F(RSWhoModelTest, ABrowseListsTheModulesInSlotOrderWithTheirPaths) {
  // Slot 0 holds the bridge itself; together with slot 3 this makes the two modules counted by
  // moduleAdded and named in the status.
  chassis.modules = {{3, "KRN-735 Monitor"}, {0, "1756-ENBT/A"}};
  const auto model = Make();
  QSignalSpy finished(model.get(), &RSWhoModel::browseFinished);
  QSignalSpy added(model.get(), &RSWhoModel::moduleAdded);
  const QModelIndex dev = model->Find(kDevicePath);
  model->BrowseDevice(dev);
  EXPECT_TRUE(model->Browsing());
  // Until the queued probes run, the device holds one unselectable note.
  EXPECT_EQ(Texts(*model, dev), QStringList{QStringLiteral("Asking 10.0.0.7 ...")});
  // A note is never selected.
  EXPECT_EQ(model->flags(model->index(0, 0, dev)), Qt::NoItemFlags);
  RunProbes();

  EXPECT_FALSE(model->Browsing());
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(added.count(), 2);
  // The ListIdentity answer appends the bridge's product name to the device text.
  EXPECT_EQ(dev.data().toString(), QStringLiteral("10.0.0.7, 1756-ENBT/A"));
  const QModelIndex bus = model->index(0, 0, dev);
  EXPECT_EQ(RSWhoModel::KindOf(bus), Kind::Backplane);
  EXPECT_EQ(Texts(*model, bus), (QStringList{QStringLiteral("00, 1756-ENBT/A"),
                                             QStringLiteral("03, KRN-735 Monitor")}));
  const QModelIndex module = model->Find(kDevicePath + QStringLiteral("\\Backplane\\3"));
  EXPECT_EQ(module, model->index(1, 0, bus));
  EXPECT_EQ(RSWhoModel::KindOf(module), Kind::Module);
  EXPECT_EQ(RSWhoModel::DeviceOf(module), dev);
  EXPECT_EQ(dev.data(RSWhoModel::StatusRole).toString(),
            QStringLiteral("ENET\\10.0.0.7: 2 module(s) in the backplane. Choose the KRN-735 "
                           "module."));
  EXPECT_FALSE(dev.data(RSWhoModel::StatusErrorRole).toBool());
}

// What the tree says when the device or some of its slots do not answer, or
// the backplane holds nothing: never an empty backplane for a silent one.
TEST_F(RSWhoModelTest, SaysWhatDidNotAnswer) {
  // `statusStart` is a prefix the device status must begin with. `error` is the expected
  // StatusErrorRole value.
  struct Case {
    const char* what;
    Chassis chassis;
    const char* deviceText;
    const char* statusStart;
    bool error;
  };
  const Case cases[] = {
      {"silent bridge", {std::nullopt, {}, {}}, "10.0.0.7 (not answering)", "", true},
      {"silent slot",
       {"1756-ENBT/A", {{3, "KRN-735 Monitor"}}, {7}},
       "10.0.0.7, 1756-ENBT/A",
       "1 slot(s) did not answer: ",
       true},
      {"empty backplane",
       {"1756-ENBT/A", {}, {}},
       "10.0.0.7, 1756-ENBT/A",
       "No module answered in the backplane of ENET\\10.0.0.7.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The chassis is replaced before Make, and each case gets its own model.
    chassis = c.chassis;
    const auto model = Make();
    const QModelIndex dev = model->Find(kDevicePath);
    model->BrowseDevice(dev);
    RunProbes();
    EXPECT_FALSE(model->Browsing());
    EXPECT_EQ(dev.data().toString(), QLatin1String(c.deviceText));
    const QString status = dev.data(RSWhoModel::StatusRole).toString();
    EXPECT_TRUE(status.startsWith(QLatin1String(c.statusStart))) << status.toStdString();
    EXPECT_FALSE(status.isEmpty());
    EXPECT_EQ(dev.data(RSWhoModel::StatusErrorRole).toBool(), c.error);
    // The last note under the device or its backplane says the same.
    QModelIndex last = model->index(model->rowCount(dev) - 1, 0, dev);
    if (RSWhoModel::KindOf(last) == Kind::Backplane)
      last = model->index(model->rowCount(last) - 1, 0, last);
    EXPECT_EQ(RSWhoModel::KindOf(last), Kind::Note);
    // Only an error status is checked to end with the note's text.
    if (c.error) {
      EXPECT_TRUE(status.endsWith(last.data().toString()));
    }
  }
}

// A device browsed again before its first answer came is filled once, by
// the answers of the latest browse.
TEST_F(RSWhoModelTest, OnlyTheLatestBrowseFillsADevice) {
  chassis.modules = {{3, "KRN-735 Monitor"}};
  const auto model = Make();
  const QModelIndex dev = model->Find(kDevicePath);
  // Two browses queue two sets of probes before either runs. The device must still end up with a
  // single backplane, filled by the second browse.
  model->BrowseDevice(dev);
  model->BrowseDevice(dev);
  RunProbes();
  EXPECT_FALSE(model->Browsing());
  ASSERT_EQ(model->rowCount(dev), 1);
  EXPECT_EQ(Texts(*model, model->index(0, 0, dev)),
            QStringList{QStringLiteral("03, KRN-735 Monitor")});
}

TEST_F(RSWhoModelTest, DevicesAddedAndRemovedAreRememberedThroughTheSettings) {
  const auto model = Make();
  // Adding an address already in the tree returns its existing index. With false as the second
  // argument, a new device is shown but not written to the settings.
  const QModelIndex again = model->AddEnetDevice(QStringLiteral("10.0.0.7"), true);
  EXPECT_EQ(again, model->Find(kDevicePath));
  const QModelIndex shown = model->AddEnetDevice(QStringLiteral("10.0.0.9"), false);
  EXPECT_TRUE(shown.isValid());
  EXPECT_EQ(settings.ReadBrowseDevices(), QStringList{kDevice});
  // A host name with a port is stored in the settings as typed, after the devices already there.
  model->AddEnetDevice(QStringLiteral("plc-2:44818"), true);
  EXPECT_EQ(settings.ReadBrowseDevices(), (QStringList{kDevice, QStringLiteral("plc-2:44818")}));

  // Removing a device takes it out of both the tree and the stored list.
  model->RemoveEnetDevice(model->Find(kDevicePath));
  EXPECT_FALSE(model->Find(kDevicePath).isValid());
  EXPECT_EQ(settings.ReadBrowseDevices(), QStringList{QStringLiteral("plc-2:44818")});
  // A new model reads the remembered devices back from the same settings store.
  EXPECT_EQ(Make()->RememberedDevices(), QStringList{QStringLiteral("plc-2:44818")});
}

}  // namespace
}  // namespace krn::shell::test
