// CRSWho: the network browser of the path dialog, a view of the network
// model (RSWhoModel: drivers, devices, backplanes, modules) with the
// device address field, its buttons and a status line. A device is browsed
// when it is first opened; a double-click on a module is the browser's
// accepting event. The dialog keeps painting and answering while a device
// is slow or off. A browse that finishes never moves the selection: only
// the module chosen last is selected once, when its device answers, if the
// user has chosen nothing yet. A module the browser cannot list can be
// typed as a whole path in the address field. The status line speaks of
// the selected device.
#pragma once

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "link/chassis_browse.h"
#include "shell/browse/rswho_model.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace krn {

class CRSWho : public QWidget {
  Q_OBJECT

 public:
  using ItemKind = RSWhoModel::ItemKind;

  // `settingsApplication` is the program whose settings remember the ENET
  // devices ("Lookwell" or "Pacewell"); `channels` carry the browse
  // requests, each of which waits `timeoutMs` for its answer.
  CRSWho(QString settingsApplication, ChannelFactory channels, QWidget* parent = nullptr,
         uint32_t timeoutMs = kBrowseTimeoutMs);
  ~CRSWho() override;

  // The current selection as a path text ("ENET\192.168.1.20\Backplane\3");
  // empty when nothing is selected.
  QString PathText() const;
  bool ModuleSelected() const;
  // A module's whole path typed in the address field
  // ("ENET\10.0.0.5\Backplane\3"); empty when the field holds none.
  QString TypedModulePath() const;
  // What the dialog accepts: the typed module path, else the selected
  // module's path; empty when neither.
  QString ChosenPath() const;

  // Adds a device under ENET, remembers it, selects it and browses it.
  // False (and a note below the tree) when the text names no device.
  bool AddDevice(const QString& address);
  // Forgets the selected ENET device.
  void RemoveSelectedDevice();
  // Asks the device who it is and probes its backplane again; the answers
  // fill the tree as they come (browseFinished at the end).
  void BrowseDevice(const QModelIndex& device);
  bool Browsing() const { return model_->Browsing(); }
  // Lets the window's events run until no device is being asked any more.
  void WaitForBrowsing() { model_->WaitForBrowsing(); }
  // The item of a path text, or invalid.
  QModelIndex FindItem(const QString& pathText) const { return model_->Find(pathText); }
  // Selects the item of a path text (browsing its device first when the
  // path names a module, and waiting for its answer); false when it is not
  // in the tree.
  bool SelectPath(const QString& pathText);
  // Selects the item of a path text as soon as its device has answered,
  // unless the user has chosen an item meanwhile.
  void PreselectPath(const QString& pathText);
  // True once the user has moved the selection.
  bool UserChose() const { return userChose_; }

  QStringList RememberedDevices() const { return model_->RememberedDevices(); }
  // The module path of the last successful opening.
  QString LastChosenPath() const;

  RSWhoModel* Model() const { return model_; }
  QTreeView* Tree() const { return tree_; }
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
  QModelIndex Current() const;
  // Browses a device the first time it is opened.
  void BrowseIfNew(const QModelIndex& device);
  void UpdateButtons();
  void SetStatus(const QString& text, bool error = false);
  // The status line for the typed path or the selected device.
  void ShowStatus();
  // Selects `index` on the program's own account (not a choice of the user).
  void SelectForUser(const QModelIndex& index);
  void ApplyPreselection();

  shell::SettingsStore settings_;
  RSWhoModel* model_;
  QString preselect_;
  bool userChose_ = false;
  int selectingForUser_ = 0;
  QTreeView* tree_;
  QLineEdit* address_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* refresh_;
  QLabel* status_;
};

}  // namespace krn
