#include "shell/browse/rswho.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "link/enip_dtl.h"
#include "shell/background_thread.h"
#include "shell/settings_store.h"
#include "shell/window_thread_gate.h"

namespace krn {

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kDriverRole = Qt::UserRole + 2;
constexpr int kAddressRole = Qt::UserRole + 3;
constexpr int kBrowsedRole = Qt::UserRole + 4;
constexpr int kSlotRole = Qt::UserRole + 5;
constexpr int kStatusRole = Qt::UserRole + 6;  // what the status line says of a device
constexpr int kStatusErrorRole = Qt::UserRole + 7;

const QString kEnetDriver = QStringLiteral("ENET");
const QString kSimDriver = QStringLiteral("SIM");
// The SIM driver's one device: the chassis built into the program.
const QString kSimAddress = QStringLiteral("local");

constexpr const char* kSettingsSection = "RSWho";
constexpr const char* kDevicesValue = "EnetDevices";
constexpr const char* kLastPathValue = "LastModulePath";

QString DriverDescription(const QString& driver) {
  if (driver == kEnetDriver) return QStringLiteral("EtherNet/IP");
  if (driver == kSimDriver) return QStringLiteral("Simulated chassis (built in)");
  return {};
}

QString Latin(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QTreeWidgetItem* DeviceOf(QTreeWidgetItem* item) {
  while (item && CRSWho::KindOf(item) != CRSWho::ItemKind::Device) item = item->parent();
  return item;
}

}  // namespace

void RememberModulePath(const QString& settingsApplication, const QString& pathText) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(shell::kSettingsRoot),
              settingsApplication);
  s.beginGroup(QLatin1String(kSettingsSection));
  s.setValue(QLatin1String(kLastPathValue), pathText);
}

CRSWho::CRSWho(QString settingsApplication, ChannelFactory channels, QWidget* parent,
               uint32_t timeoutMs)
    : QWidget(parent),
      settingsApplication_(std::move(settingsApplication)),
      channels_(channels),
      timeoutMs_(timeoutMs),
      browser_(std::make_unique<EnipDtl>(channels), channels),
      gate_(shell::WindowThreadGate::Create(this)) {
  setObjectName(QStringLiteral("CRSWho"));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("rswhoTree"));
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setUniformRowHeights(true);

  auto* label = new QLabel(QStringLiteral("Device &address:"), this);
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("rswhoAddress"));
  address_->setPlaceholderText(QStringLiteral("host, host:port or a module's whole path"));
  address_->setToolTip(
      QStringLiteral("An EtherNet/IP device (bridge module) by host name or IP address,\n"
                     "optionally with its TCP port, for example 192.168.1.20 or 10.0.0.5:44818.\n"
                     "Or a module's whole path, for example ENET\\10.0.0.5\\Backplane\\3,\n"
                     "for a module the browser cannot list: OK or Enter opens it as typed."));
  address_->installEventFilter(this);
  label->setBuddy(address_);
  add_ = new QPushButton(QStringLiteral("A&dd Device"), this);
  add_->setAutoDefault(false);
  remove_ = new QPushButton(QStringLiteral("&Remove Device"), this);
  remove_->setAutoDefault(false);
  refresh_ = new QPushButton(QStringLiteral("Re&fresh"), this);
  refresh_->setAutoDefault(false);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("rswhoStatus"));
  status_->setWordWrap(true);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(address_, 1);
  row->addWidget(add_);
  row->addWidget(remove_);
  row->addWidget(refresh_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_, 1);
  layout->addLayout(row);
  layout->addWidget(status_);

  for (const std::string& name : browser_.Drivers()) {
    const QString driver = Latin(name);
    QTreeWidgetItem* item = AddDriver(driver, DriverDescription(driver));
    if (driver == kEnetDriver) {
      for (const QString& device : RememberedDevices()) AddDeviceItem(item, device);
    } else if (driver == kSimDriver) {
      AddDeviceItem(item, kSimAddress);
    }
    item->setExpanded(true);
  }

  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (KindOf(item) == ItemKind::Device && item->data(0, kBrowsedRole).toInt() == 0)
      BrowseDevice(item);
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
    // Any move the program did not make itself is the user's choice; the
    // module chosen last is then no longer selected for them.
    if (selectingForUser_ == 0) {
      userChose_ = true;
      preselect_.clear();
    }
    UpdateButtons();
    ShowStatus();
    emit selectionChanged();
  });
  connect(address_, &QLineEdit::textChanged, this, [this] {
    ShowStatus();
    emit selectionChanged();
  });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (KindOf(item) != ItemKind::Module) return;
    address_->clear();  // the module double-clicked, not a path typed before
    emit moduleActivated();
  });
  connect(add_, &QPushButton::clicked, this, [this] { AddDevice(address_->text()); });
  connect(remove_, &QPushButton::clicked, this, &CRSWho::RemoveSelectedDevice);
  connect(refresh_, &QPushButton::clicked, this,
          [this] { BrowseDevice(DeviceOf(tree_->currentItem())); });

  // The built-in chassis answers at once: show it browsed.
  if (QTreeWidgetItem* sim = FindItem(kSimDriver + QLatin1Char('\\') + kSimAddress))
    sim->setExpanded(true);
  ShowStatus();
  UpdateButtons();
  // The tree has the focus, so Enter accepts the module selected in it; it
  // starts without a current item, so that taking the focus selects nothing
  // on the user's behalf.
  tree_->setCurrentIndex(QModelIndex());
  tree_->setFocus();
}

CRSWho::~CRSWho() {
  // Probes still under way end by themselves; their answers are dropped.
  gate_->Close();
}

CRSWho::ItemKind CRSWho::KindOf(const QTreeWidgetItem* item) {
  return item ? static_cast<ItemKind>(item->data(0, kKindRole).toInt()) : ItemKind::Note;
}

QString CRSWho::PathText() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  return item ? item->data(0, kPathRole).toString() : QString();
}

std::string CRSWho::PathObject() const {
  return PathText().toStdString();
}

bool CRSWho::ModuleSelected() const {
  return KindOf(tree_->currentItem()) == ItemKind::Module;
}

QString CRSWho::TypedModulePath() const {
  const QString text = address_->text().trimmed();
  const auto parts = ParsePathText(text.toStdString());
  DtlTarget target;
  if (!parts || !parts->slot || !browser_.CreateTarget(text.toStdString(), target)) return {};
  return text;
}

QString CRSWho::ChosenPath() const {
  if (const QString typed = TypedModulePath(); !typed.isEmpty()) return typed;
  return ModuleSelected() ? PathText() : QString();
}

QString CRSWho::StatusText() const {
  return status_->text();
}

QTreeWidgetItem* CRSWho::AddDriver(const QString& driver, const QString& description) {
  auto* item = new QTreeWidgetItem(tree_);
  item->setText(0, description.isEmpty() ? driver : driver + QStringLiteral(", ") + description);
  item->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
  item->setData(0, kKindRole, static_cast<int>(ItemKind::Driver));
  item->setData(0, kPathRole, driver);
  item->setData(0, kDriverRole, driver);
  return item;
}

QTreeWidgetItem* CRSWho::AddDeviceItem(QTreeWidgetItem* driver, const QString& address) {
  auto* item = new QTreeWidgetItem(driver);
  const QString name = driver->data(0, kDriverRole).toString();
  item->setText(0, address);
  item->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
  item->setData(0, kKindRole, static_cast<int>(ItemKind::Device));
  item->setData(0, kPathRole, name + QLatin1Char('\\') + address);
  item->setData(0, kDriverRole, name);
  item->setData(0, kAddressRole, address);
  item->setData(0, kBrowsedRole, 0);  // the generation of its last probe
  // Its backplane is probed when it is first opened.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

QTreeWidgetItem* CRSWho::DriverItem(const QString& driver) const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    if (tree_->topLevelItem(i)->data(0, kDriverRole).toString() == driver)
      return tree_->topLevelItem(i);
  return nullptr;
}

QStringList CRSWho::RememberedDevices() const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(shell::kSettingsRoot),
              settingsApplication_);
  s.beginGroup(QLatin1String(kSettingsSection));
  QStringList devices;
  for (const QString& d : s.value(QLatin1String(kDevicesValue)).toStringList())
    if (!d.trimmed().isEmpty() && !devices.contains(d.trimmed(), Qt::CaseInsensitive))
      devices << d.trimmed();
  return devices;
}

QString CRSWho::LastChosenPath() const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(shell::kSettingsRoot),
              settingsApplication_);
  s.beginGroup(QLatin1String(kSettingsSection));
  return s.value(QLatin1String(kLastPathValue)).toString();
}

void CRSWho::Remember(const QStringList& devices) const {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(shell::kSettingsRoot),
              settingsApplication_);
  s.beginGroup(QLatin1String(kSettingsSection));
  s.setValue(QLatin1String(kDevicesValue), devices);
}

bool CRSWho::AddDevice(const QString& text) {
  const QString address = text.trimmed();
  QTreeWidgetItem* enet = DriverItem(kEnetDriver);
  if (!enet || !browser_.IsDeviceAddress(kEnetDriver.toStdString(), address.toStdString())) {
    if (!TypedModulePath().isEmpty()) {
      SetStatus(QStringLiteral("%1 is a module's path, not a device: OK opens it as typed.")
                    .arg(address));
      return false;
    }
    SetStatus(QStringLiteral("\"%1\" is not a device address. Type a host name or an IP address, "
                             "optionally with its port, for example 192.168.1.20 or "
                             "192.168.1.20:44818.")
                  .arg(address),
              true);
    return false;
  }
  QTreeWidgetItem* device = nullptr;
  for (int i = 0; i < enet->childCount(); ++i)
    if (enet->child(i)->data(0, kAddressRole).toString().compare(address, Qt::CaseInsensitive) == 0)
      device = enet->child(i);
  if (!device) {
    device = AddDeviceItem(enet, address);
    QStringList devices = RememberedDevices();
    devices << address;
    Remember(devices);
  }
  address_->clear();
  enet->setExpanded(true);
  tree_->setCurrentItem(device);
  device->setExpanded(true);  // browses it the first time
  return true;
}

void CRSWho::RemoveSelectedDevice() {
  QTreeWidgetItem* device = DeviceOf(tree_->currentItem());
  if (!device || device->data(0, kDriverRole).toString() != kEnetDriver) return;
  const QString address = device->data(0, kAddressRole).toString();
  QStringList devices = RememberedDevices();
  devices.removeIf([&](const QString& d) { return d.compare(address, Qt::CaseInsensitive) == 0; });
  Remember(devices);
  delete device;
  SetStatus(QStringLiteral("%1 removed from the list.").arg(address));
  UpdateButtons();
  emit selectionChanged();
}

QTreeWidgetItem* CRSWho::AddNote(QTreeWidgetItem* parent, const QString& text) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, text);
  item->setData(0, kKindRole, static_cast<int>(ItemKind::Note));
  // Not selectable, and never current: removing it moves no selection.
  item->setFlags(Qt::NoItemFlags);
  return item;
}

void CRSWho::BrowseDevice(QTreeWidgetItem* device) {
  if (KindOf(device) != ItemKind::Device) return;
  const QString driver = device->data(0, kDriverRole).toString();
  const QString address = device->data(0, kAddressRole).toString();
  const QString devicePath = device->data(0, kPathRole).toString();
  // Only the answers of the latest browse of a device fill it.
  const int generation = ++generation_;
  device->setData(0, kBrowsedRole, generation);
  if (DeviceOf(tree_->currentItem()) == device && tree_->currentItem() != device)
    tree_->setCurrentItem(device);  // its modules go; the user asked for it
  qDeleteAll(device->takeChildren());
  device->setText(0, address);
  AddNote(device, QStringLiteral("Asking %1 ...").arg(address));
  device->setExpanded(true);
  SetDeviceStatus(device, QStringLiteral("Browsing %1 ...").arg(devicePath));
  ++browsing_;
  pending_[generation] = Pending{};

  shell::StartBackgroundThread([channels = channels_, gate = gate_, devicePath, generation,
                                driver = driver.toStdString(), address = address.toStdString(),
                                timeoutMs = timeoutMs_, this] {
    // A browser of its own: devices are asked in parallel.
    ChassisBrowser browser(std::make_unique<EnipDtl>(channels), channels);
    const DeviceAnswer who = browser.Identify(driver, address, timeoutMs);
    // Dropped when the browser has gone meanwhile.
    gate->Post([this, devicePath, generation, who] { ShowIdentity(devicePath, generation, who); });
  });
}

void CRSWho::ShowIdentity(const QString& devicePath, int generation, const DeviceAnswer& who) {
  QTreeWidgetItem* device = FindItem(devicePath);
  if (!device || device->data(0, kBrowsedRole).toInt() != generation) {
    EndBrowse(generation);
    return;
  }
  const QString address = device->data(0, kAddressRole).toString();
  qDeleteAll(device->takeChildren());
  if (!who.answered) {
    device->setText(0, address + QStringLiteral(" (not answering)"));
    AddNote(device, Latin(who.error));
    device->setExpanded(true);
    SetDeviceStatus(device, Latin(who.error), true);
    EndBrowse(generation);
    return;
  }
  device->setText(0, address + QStringLiteral(", ") + Latin(who.identity.productName));
  auto* bus = new QTreeWidgetItem(device);
  bus->setText(0, QStringLiteral("Backplane"));
  bus->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  bus->setData(0, kKindRole, static_cast<int>(ItemKind::Backplane));
  bus->setData(0, kPathRole, devicePath + QStringLiteral("\\Backplane"));
  const int slotCount = kBrowseLastSlot + 1;
  AddNote(bus, QStringLiteral("Asking slots 0 to %1 ...").arg(kBrowseLastSlot));
  device->setExpanded(true);
  bus->setExpanded(true);
  SetDeviceStatus(device, QStringLiteral("Asking the slots of %1 ...").arg(devicePath));
  pending_[generation].slotsLeft = slotCount;

  // Every slot at once, each on a connection of its own: a slow device
  // costs about one answer's time, a silent one about one time-out.
  const std::string driver = device->data(0, kDriverRole).toString().toStdString();
  for (int slot = 0; slot < slotCount; ++slot) {
    shell::StartBackgroundThread([channels = channels_, gate = gate_, devicePath, generation,
                                  driver, address = address.toStdString(), slot,
                                  timeoutMs = timeoutMs_, this] {
      ChassisBrowser browser(std::make_unique<EnipDtl>(channels), channels);
      const SlotAnswer answer = browser.ProbeSlot(driver, address, slot, timeoutMs);
      gate->Post(
          [this, devicePath, generation, answer] { ShowSlot(devicePath, generation, answer); });
    });
  }
}

void CRSWho::ShowSlot(const QString& devicePath, int generation, const SlotAnswer& answer) {
  const auto it = pending_.find(generation);
  if (it == pending_.end()) return;
  Pending& pending = it->second;
  --pending.slotsLeft;
  if (answer.kind == SlotAnswer::Kind::NoAnswer) {
    ++pending.silent;
    if (pending.firstError.empty()) pending.firstError = answer.error;
  }
  QTreeWidgetItem* device = FindItem(devicePath);
  QTreeWidgetItem* bus = device ? device->child(0) : nullptr;
  if (device && device->data(0, kBrowsedRole).toInt() == generation &&
      KindOf(bus) == ItemKind::Backplane) {
    if (answer.kind == SlotAnswer::Kind::Module) {
      const BrowsedModule& m = answer.module;
      // In slot order, before the notes.
      int at = 0;
      while (at < bus->childCount() && KindOf(bus->child(at)) == ItemKind::Module &&
             bus->child(at)->data(0, kSlotRole).toInt() < m.slot)
        ++at;
      auto* item = new QTreeWidgetItem;
      item->setText(0, QStringLiteral("%1, %2")
                           .arg(m.slot, 2, 10, QLatin1Char('0'))
                           .arg(Latin(m.identity.productName)));
      item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
      item->setData(0, kKindRole, static_cast<int>(ItemKind::Module));
      item->setData(0, kSlotRole, m.slot);
      item->setData(0, kPathRole, devicePath + QStringLiteral("\\Backplane\\%1").arg(m.slot));
      bus->insertChild(at, item);
      ApplyPreselection();
    }
    if (pending.slotsLeft > 0) {
      const int slotCount = kBrowseLastSlot + 1;
      SetDeviceStatus(device, QStringLiteral("Asking the slots of %1: %2 of %3 answered ...")
                                  .arg(devicePath)
                                  .arg(slotCount - pending.slotsLeft)
                                  .arg(slotCount));
    } else {
      FinishBackplane(device, pending);
    }
  }
  if (pending.slotsLeft == 0) EndBrowse(generation);
}

void CRSWho::FinishBackplane(QTreeWidgetItem* device, const Pending& pending) {
  const QString devicePath = device->data(0, kPathRole).toString();
  QTreeWidgetItem* bus = device->child(0);
  int modules = 0;
  for (int i = bus->childCount() - 1; i >= 0; --i) {
    if (KindOf(bus->child(i)) == ItemKind::Module)
      ++modules;
    else
      delete bus->takeChild(i);
  }
  if (pending.silent > 0) {
    const QString text = pending.silent == kBrowseLastSlot + 1
                             ? Latin(pending.firstError)
                             : QStringLiteral("%1 slot(s) did not answer: %2")
                                   .arg(pending.silent)
                                   .arg(Latin(pending.firstError));
    AddNote(bus, text)->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    SetDeviceStatus(device, text, true);
  } else if (modules == 0) {
    AddNote(bus, QStringLiteral("No module answered in slots 0 to %1").arg(kBrowseLastSlot));
    SetDeviceStatus(device,
                    QStringLiteral("No module answered in the backplane of %1.").arg(devicePath));
  } else {
    SetDeviceStatus(device, QStringLiteral("%1: %2 module(s) in the backplane. Choose the "
                                           "KRN-735 module.")
                                .arg(devicePath)
                                .arg(modules));
  }
}

void CRSWho::EndBrowse(int generation) {
  pending_.erase(generation);
  --browsing_;
  emit browseFinished();
}

void CRSWho::SetDeviceStatus(QTreeWidgetItem* device, const QString& text, bool error) {
  device->setData(0, kStatusRole, text);
  device->setData(0, kStatusErrorRole, error);
  if (DeviceOf(tree_->currentItem()) == device) ShowStatus();
}

void CRSWho::ShowStatus() {
  if (const QString typed = TypedModulePath(); !typed.isEmpty()) {
    SetStatus(QStringLiteral("OK opens %1 as typed.").arg(typed));
    return;
  }
  if (const QTreeWidgetItem* device = DeviceOf(tree_->currentItem());
      device && device->data(0, kStatusRole).isValid()) {
    SetStatus(device->data(0, kStatusRole).toString(), device->data(0, kStatusErrorRole).toBool());
    return;
  }
  SetStatus(
      QStringLiteral("Choose the KRN-735 module. Add an EtherNet/IP device by its address "
                     "to browse its backplane, or type a module's whole path."));
}

void CRSWho::SelectForUser(QTreeWidgetItem* item) {
  ++selectingForUser_;
  tree_->setCurrentItem(item);
  --selectingForUser_;
  tree_->scrollToItem(item);
}

void CRSWho::WaitForBrowsing() {
  while (browsing_ > 0) {
    // The answers are handed over as events to this browser; they are
    // delivered here by name, because a caller that is itself inside the
    // delivery of an event may not see them otherwise.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (browsing_ == 0) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

void CRSWho::PreselectPath(const QString& pathText) {
  if (userChose_) return;
  preselect_ = pathText;
  const QStringList parts = pathText.split(QLatin1Char('\\'));
  if (parts.size() >= 2) {
    const QString device = parts[0] + QLatin1Char('\\') + parts[1];
    QTreeWidgetItem* item = FindItem(device);
    // A module path typed whole names a device the list may not hold: it is
    // shown for the module chosen last, without joining the list.
    if (QTreeWidgetItem* enet = DriverItem(kEnetDriver);
        !item && enet && parts[0] == kEnetDriver &&
        browser_.IsDeviceAddress(kEnetDriver.toStdString(), parts[1].toStdString()))
      item = AddDeviceItem(enet, parts[1]);
    if (item && item->data(0, kBrowsedRole).toInt() == 0) BrowseDevice(item);
  }
  ApplyPreselection();
}

void CRSWho::ApplyPreselection() {
  if (preselect_.isEmpty()) return;
  QTreeWidgetItem* item = FindItem(preselect_);
  if (!item) return;
  // Once, and never over the user's own choice (which clears preselect_).
  preselect_.clear();
  SelectForUser(item);
}

QTreeWidgetItem* CRSWho::FindItem(const QString& pathText) const {
  if (pathText.isEmpty()) return nullptr;
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, kPathRole).toString() == pathText) return *it;
  return nullptr;
}

bool CRSWho::SelectPath(const QString& pathText) {
  const QStringList parts = pathText.split(QLatin1Char('\\'));
  if (parts.size() >= 2) {
    const QString device = parts[0] + QLatin1Char('\\') + parts[1];
    if (QTreeWidgetItem* item = FindItem(device); item && item->data(0, kBrowsedRole).toInt() == 0)
      BrowseDevice(item);
  }
  WaitForBrowsing();
  QTreeWidgetItem* item = FindItem(pathText);
  if (!item) return false;
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
  return true;
}

void CRSWho::UpdateButtons() {
  QTreeWidgetItem* device = DeviceOf(tree_->currentItem());
  remove_->setEnabled(device && device->data(0, kDriverRole).toString() == kEnetDriver);
  refresh_->setEnabled(device != nullptr);
}

void CRSWho::SetStatus(const QString& text, bool error) {
  status_->setText(text);
  QPalette p = palette();
  if (error) p.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
  status_->setPalette(p);
}

bool CRSWho::eventFilter(QObject* watched, QEvent* event) {
  // Return in the address field adds the device typed there instead of
  // accepting the dialog around the browser; with nothing typed it accepts.
  if (watched == address_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !address_->text().trimmed().isEmpty()) {
      // A module's whole path opens as typed.
      if (!TypedModulePath().isEmpty())
        emit moduleActivated();
      else
        AddDevice(address_->text());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace krn
