// The network the path dialog browses, as an item model over the core's
// ChassisBrowser: the drivers (ENET for EtherNet/IP devices, SIM for the
// built-in simulated chassis), under ENET the devices the user added by
// address (remembered in the settings), under a device its backplane and
// the modules that answer in its slots, each with its product name, and
// notes that say what is being asked or why nothing is there.
//
// Devices are asked on threads of their own, in parallel, each request
// waiting the given time-out; a device's slots are asked concurrently and
// each module shows as it answers. Only the answers of a device's latest
// browse fill it. The model knows nothing of a selection: the view around
// it (CRSWho) chooses.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "link/chassis_browse.h"
#include "shell/settings_store.h"

namespace krn::shell {
class WindowThreadGate;
}

namespace krn {

class RSWhoModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum class ItemKind { Driver, Device, Backplane, Module, Note };
  enum Role : int {
    KindRole = Qt::UserRole,  // an ItemKind
    PathRole,                 // "ENET\192.168.1.20\Backplane\3"
    DriverRole,               // a driver's or device's driver name
    AddressRole,              // a device's address
    StatusRole,               // what the status line says of a device (invalid: nothing yet)
    StatusErrorRole,          // whether that is a failure
  };
  // Runs one request away from the window's thread (tests run it in place).
  using Runner = std::function<void(std::function<void()>)>;

  RSWhoModel(shell::SettingsStore settings, ChannelFactory channels, uint32_t timeoutMs,
             QObject* parent = nullptr, Runner runner = {});
  ~RSWhoModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  static ItemKind KindOf(const QModelIndex& index);
  static QString PathOf(const QModelIndex& index);
  // The device an item belongs to (itself for a device), else invalid.
  static QModelIndex DeviceOf(QModelIndex index);
  // The item of a path text, or invalid.
  QModelIndex Find(const QString& pathText) const;
  QModelIndex Driver(const QString& driver) const;
  // The device a path text names ("ENET\host" of "ENET\host\Backplane\3").
  QModelIndex DeviceOfPath(const QString& pathText) const;

  // The ENET device at `address` (the one listed, matched without regard to
  // case, else a new one); `remember` keeps a new one in the settings.
  QModelIndex AddEnetDevice(const QString& address, bool remember);
  // Forgets an ENET device: out of the tree and the settings.
  void RemoveEnetDevice(const QModelIndex& device);
  QStringList RememberedDevices() const;

  // Asks the device who it is and probes its backplane again; the answers
  // fill the tree as they come (browseFinished at the end).
  void BrowseDevice(const QModelIndex& device);
  // Whether a device was ever asked.
  bool Browsed(const QModelIndex& device) const;
  bool Browsing() const { return browsing_ > 0; }
  // Lets the window's events run until no device is being asked any more.
  void WaitForBrowsing();

  // For the window's thread: driver names and targets, never the network.
  ChassisBrowser& Browser() const { return browser_; }

 signals:
  // The view should show the item's children.
  void expandRequested(const QModelIndex& index);
  // What the status line says of this device changed.
  void deviceStatusChanged(const QModelIndex& device);
  // A module answered and joined the tree.
  void moduleAdded(const QModelIndex& module);
  // A device's browse has ended: all its answers are in the tree.
  void browseFinished();

 private:
  struct Node;
  // One browse of a device under way (by generation).
  struct Pending {
    int slotsLeft = 0;
    int silent = 0;  // slots without an answer
    std::string firstError;
  };

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node* node) const;
  Node* FindNode(const QString& pathText) const;
  Node* Insert(Node* parent, int row, std::unique_ptr<Node> node);
  Node* AddDriver(const QString& driver);
  Node* AddDevice(Node* driver, const QString& address);
  Node* AddNote(Node* parent, const QString& text, bool dimmed = false);
  void RemoveChild(Node* parent, int row);
  void RemoveChildren(Node* parent);
  void SetText(Node* node, const QString& text);
  void SetDeviceStatus(Node* device, const QString& text, bool error = false);
  // Runs `ask` with a browser of its own away from the window's thread and
  // hands its answer to `show` on it (dropped once the model has gone).
  template <typename Ask, typename Show>
  void Probe(Ask ask, Show show);

  void ShowIdentity(const QString& devicePath, int generation, const DeviceAnswer& who);
  void ShowSlot(const QString& devicePath, int generation, const SlotAnswer& answer);
  void FinishBackplane(Node* device, const Pending& pending);
  void EndBrowse(int generation);

  shell::SettingsStore settings_;
  ChannelFactory channels_;
  uint32_t timeoutMs_;
  Runner runner_;
  mutable ChassisBrowser browser_;  // driver names and targets: no network
  std::shared_ptr<shell::WindowThreadGate> gate_;
  std::unique_ptr<Node> root_;
  int browsing_ = 0;
  int generation_ = 0;
  std::map<int, Pending> pending_;
};

}  // namespace krn
