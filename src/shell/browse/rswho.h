// CRSWho: the network browser of the path dialog. A tree of the drivers
// (ENET for EtherNet/IP devices, SIM for the built-in simulated chassis),
// under ENET the devices the user added by address (remembered in the
// settings), under a device its backplane and the modules that answer in
// its slots, each with its product name. A double-click on a module is the
// browser's accepting event. Devices are asked on threads of their own, in
// parallel, with the module link's request time-out; a device's slots are
// asked concurrently and each shows as it answers, so the dialog keeps
// painting and answering while a device is slow or off. A browse that
// finishes never moves the selection: only the module chosen last is
// selected once, when its device answers, if the user has chosen nothing
// yet. A module the browser cannot list can be typed as a whole path in the
// address field. The status line speaks of the selected device.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "link/chassis_browse.h"

namespace krn::shell {
class WindowThreadGate;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace krn {

// Remembers the module path of the last successful opening in the settings
// of `settingsApplication`; the path dialog selects it the next time.
void RememberModulePath(const QString& settingsApplication, const QString& pathText);

class CRSWho : public QWidget {
  Q_OBJECT

 public:
  enum class ItemKind { Driver, Device, Backplane, Module, Note };

  // `settingsApplication` is the program whose settings remember the ENET
  // devices ("Lookwell" or "Pacewell"); `channels` carry the browse
  // requests, each of which waits `timeoutMs` for its answer.
  CRSWho(QString settingsApplication, ChannelFactory channels, QWidget* parent = nullptr,
         uint32_t timeoutMs = kBrowseTimeoutMs);
  ~CRSWho() override;

  // The current selection as a path text ("ENET\192.168.1.20\Backplane\3");
  // empty when nothing is selected.
  QString PathText() const;
  // The current selection's path object: what the Dtl makes a target of.
  std::string PathObject() const;
  bool ModuleSelected() const;
  // A module's whole path typed in the address field
  // ("ENET\10.0.0.5\Backplane\3"); empty when the field holds none.
  QString TypedModulePath() const;
  // What the dialog accepts: the typed module path, else the selected
  // module's path; empty when neither.
  QString ChosenPath() const;
  // For the window's thread: driver names and targets, never the network.
  ChassisBrowser& Browser() { return browser_; }

  // Adds a device under ENET, remembers it, selects it and browses it.
  // False (and a note below the tree) when the text names no device.
  bool AddDevice(const QString& address);
  // Forgets the selected ENET device.
  void RemoveSelectedDevice();
  // Asks the device who it is and probes its backplane again; the answers
  // fill the tree as they come (browseFinished at the end).
  void BrowseDevice(QTreeWidgetItem* device);
  bool Browsing() const { return browsing_ > 0; }
  // Lets the window's events run until no device is being asked any more.
  void WaitForBrowsing();
  // The item of a path text, or null.
  QTreeWidgetItem* FindItem(const QString& pathText) const;
  // Selects the item of a path text (browsing its device first when the
  // path names a module, and waiting for its answer); false when it is not
  // in the tree.
  bool SelectPath(const QString& pathText);
  // Selects the item of a path text as soon as its device has answered,
  // unless the user has chosen an item meanwhile.
  void PreselectPath(const QString& pathText);
  // True once the user has moved the selection.
  bool UserChose() const { return userChose_; }

  QStringList RememberedDevices() const;
  // The module path of the last successful opening (RememberModulePath).
  QString LastChosenPath() const;
  static ItemKind KindOf(const QTreeWidgetItem* item);

  QTreeWidget* Tree() const { return tree_; }
  QLineEdit* AddressEdit() const { return address_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QPushButton* RefreshButton() const { return refresh_; }
  QString StatusText() const;

 signals:
  void selectionChanged();
  // A module was double-clicked.
  void moduleActivated();
  // A device's browse has ended: all its answers are in the tree.
  void browseFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* AddDriver(const QString& driver, const QString& description);
  QTreeWidgetItem* AddDeviceItem(QTreeWidgetItem* driver, const QString& address);
  QTreeWidgetItem* DriverItem(const QString& driver) const;
  void Remember(const QStringList& devices) const;
  void UpdateButtons();
  void SetStatus(const QString& text, bool error = false);

  // One browse of a device under way (by generation).
  struct Pending {
    int slotsLeft = 0;
    int silent = 0;  // slots without an answer
    std::string firstError;
  };
  void ShowIdentity(const QString& devicePath, int generation, const DeviceAnswer& who);
  void ShowSlot(const QString& devicePath, int generation, const SlotAnswer& answer);
  void FinishBackplane(QTreeWidgetItem* device, const Pending& pending);
  void EndBrowse(int generation);
  QTreeWidgetItem* AddNote(QTreeWidgetItem* parent, const QString& text);
  void SetDeviceStatus(QTreeWidgetItem* device, const QString& text, bool error = false);
  // The status line for the typed path or the selected device.
  void ShowStatus();
  // Selects `item` on the program's own account (not a choice of the user).
  void SelectForUser(QTreeWidgetItem* item);
  void ApplyPreselection();

  QString settingsApplication_;
  ChannelFactory channels_;
  uint32_t timeoutMs_;
  mutable ChassisBrowser browser_;  // driver names and targets: no network
  std::shared_ptr<shell::WindowThreadGate> gate_;
  int browsing_ = 0;
  int generation_ = 0;
  std::map<int, Pending> pending_;
  QString preselect_;
  bool userChose_ = false;
  int selectingForUser_ = 0;
  QTreeWidget* tree_;
  QLineEdit* address_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* refresh_;
  QLabel* status_;
};

}  // namespace krn
