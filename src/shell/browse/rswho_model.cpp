#include "shell/browse/rswho_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPalette>
#include <QStyle>
#include <QThread>
#include <vector>

#include "link/enip_dtl.h"
#include "link/module_path.h"
#include "shell/background_thread.h"
#include "shell/window_thread_gate.h"

namespace krn {

namespace {

const QString kEnetDriver = QString::fromLatin1(ModulePath::kEnetDriver);
const QString kSimDriver = QString::fromLatin1(ModulePath::kSimDriver);
// The SIM driver's one device: the chassis built into the program.
const QString kSimAddress = QStringLiteral("local");
constexpr int kSlotCount = kBrowseLastSlot + 1;

QString DriverDescription(const QString& driver) {
  if (driver == kEnetDriver) return QStringLiteral("EtherNet/IP");
  if (driver == kSimDriver) return QStringLiteral("Simulated chassis (built in)");
  return {};
}

QString Latin(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

struct RSWhoModel::Node {
  ItemKind kind = ItemKind::Note;
  QString text;
  QString path;
  QString driver;
  QString address;
  int slot = -1;
  int browsed = 0;  // a device: the generation of its last browse, 0 before the first
  QString status;   // a device: what the status line says of it
  bool hasStatus = false;
  bool statusError = false;
  bool dimmed = false;  // a note shown in the disabled text colour
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;

  int Row() const {
    if (!parent) return 0;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
      if (parent->children[i].get() == this) return static_cast<int>(i);
    return 0;
  }
};

RSWhoModel::RSWhoModel(shell::SettingsStore settings, ChannelFactory channels, uint32_t timeoutMs,
                       QObject* parent, Runner runner)
    : QAbstractItemModel(parent),
      settings_(std::move(settings)),
      channels_(channels),
      timeoutMs_(timeoutMs),
      runner_(runner ? std::move(runner) : Runner(shell::StartBackgroundThread)),
      browser_(std::make_unique<EnipDtl>(channels), channels),
      gate_(shell::WindowThreadGate::Create(this)),
      root_(std::make_unique<Node>()) {
  for (const std::string& name : browser_.Drivers()) {
    const QString driver = Latin(name);
    Node* item = AddDriver(driver);
    if (driver == kEnetDriver) {
      for (const QString& device : RememberedDevices()) AddDevice(item, device);
    } else if (driver == kSimDriver) {
      AddDevice(item, kSimAddress);
    }
  }
}

RSWhoModel::~RSWhoModel() {
  // Probes still under way end by themselves; their answers are dropped.
  gate_->Close();
}

RSWhoModel::Node* RSWhoModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex RSWhoModel::IndexOf(const Node* node) const {
  if (!node || node == root_.get()) return {};
  return createIndex(node->Row(), 0, const_cast<Node*>(node));
}

QModelIndex RSWhoModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex RSWhoModel::parent(const QModelIndex& child) const {
  return child.isValid() ? IndexOf(NodeOf(child)->parent) : QModelIndex();
}

int RSWhoModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int RSWhoModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool RSWhoModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  // A device shows that it can be opened: its backplane is probed then.
  return node->kind == ItemKind::Device || !node->children.empty();
}

QVariant RSWhoModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node& node = *NodeOf(index);
  switch (role) {
    case Qt::DisplayRole: return node.text;
    case Qt::DecorationRole: {
      QStyle* style = QApplication::style();
      switch (node.kind) {
        case ItemKind::Driver: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case ItemKind::Device: return style->standardIcon(QStyle::SP_ComputerIcon);
        case ItemKind::Backplane: return style->standardIcon(QStyle::SP_DirIcon);
        case ItemKind::Module: return style->standardIcon(QStyle::SP_DriveHDIcon);
        case ItemKind::Note: return {};
      }
      return {};
    }
    case Qt::ForegroundRole:
      if (node.dimmed) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    case KindRole: return static_cast<int>(node.kind);
    case PathRole: return node.kind == ItemKind::Note ? QVariant() : QVariant(node.path);
    case DriverRole: return node.driver;
    case AddressRole: return node.address;
    case StatusRole: return node.hasStatus ? QVariant(node.status) : QVariant();
    case StatusErrorRole: return node.statusError;
    default: return {};
  }
}

Qt::ItemFlags RSWhoModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // A note is never selected, so removing it moves no selection.
  if (NodeOf(index)->kind == ItemKind::Note) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

RSWhoModel::ItemKind RSWhoModel::KindOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<ItemKind>(index.data(KindRole).toInt()) : ItemKind::Note;
}

QString RSWhoModel::PathOf(const QModelIndex& index) {
  return index.data(PathRole).toString();
}

QModelIndex RSWhoModel::DeviceOf(QModelIndex index) {
  while (index.isValid() && KindOf(index) != ItemKind::Device) index = index.parent();
  return index;
}

RSWhoModel::Node* RSWhoModel::FindNode(const QString& pathText) const {
  if (pathText.isEmpty()) return nullptr;
  std::vector<Node*> open{root_.get()};
  while (!open.empty()) {
    Node* node = open.back();
    open.pop_back();
    if (node != root_.get() && node->kind != ItemKind::Note && node->path == pathText) return node;
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      open.push_back(it->get());
  }
  return nullptr;
}

QModelIndex RSWhoModel::Find(const QString& pathText) const {
  return IndexOf(FindNode(pathText));
}

QModelIndex RSWhoModel::Driver(const QString& driver) const {
  for (const auto& node : root_->children)
    if (node->driver == driver) return IndexOf(node.get());
  return {};
}

QModelIndex RSWhoModel::DeviceOfPath(const QString& pathText) const {
  const QStringList parts = pathText.split(QLatin1Char('\\'));
  if (parts.size() < 2) return {};
  return Find(parts[0] + QLatin1Char('\\') + parts[1]);
}

RSWhoModel::Node* RSWhoModel::Insert(Node* parent, int row, std::unique_ptr<Node> node) {
  node->parent = parent;
  Node* added = node.get();
  beginInsertRows(IndexOf(parent), row, row);
  parent->children.insert(parent->children.begin() + row, std::move(node));
  endInsertRows();
  return added;
}

RSWhoModel::Node* RSWhoModel::AddDriver(const QString& driver) {
  auto node = std::make_unique<Node>();
  node->kind = ItemKind::Driver;
  const QString description = DriverDescription(driver);
  node->text = description.isEmpty() ? driver : driver + QStringLiteral(", ") + description;
  node->path = driver;
  node->driver = driver;
  return Insert(root_.get(), static_cast<int>(root_->children.size()), std::move(node));
}

RSWhoModel::Node* RSWhoModel::AddDevice(Node* driver, const QString& address) {
  auto node = std::make_unique<Node>();
  node->kind = ItemKind::Device;
  node->text = address;
  node->path = driver->driver + QLatin1Char('\\') + address;
  node->driver = driver->driver;
  node->address = address;
  return Insert(driver, static_cast<int>(driver->children.size()), std::move(node));
}

RSWhoModel::Node* RSWhoModel::AddNote(Node* parent, const QString& text, bool dimmed) {
  auto node = std::make_unique<Node>();
  node->kind = ItemKind::Note;
  node->text = text;
  node->dimmed = dimmed;
  return Insert(parent, static_cast<int>(parent->children.size()), std::move(node));
}

void RSWhoModel::RemoveChild(Node* parent, int row) {
  beginRemoveRows(IndexOf(parent), row, row);
  parent->children.erase(parent->children.begin() + row);
  endRemoveRows();
}

void RSWhoModel::RemoveChildren(Node* parent) {
  if (parent->children.empty()) return;
  beginRemoveRows(IndexOf(parent), 0, static_cast<int>(parent->children.size()) - 1);
  parent->children.clear();
  endRemoveRows();
}

void RSWhoModel::SetText(Node* node, const QString& text) {
  if (node->text == text) return;
  node->text = text;
  const QModelIndex at = IndexOf(node);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

void RSWhoModel::SetDeviceStatus(Node* device, const QString& text, bool error) {
  device->status = text;
  device->hasStatus = true;
  device->statusError = error;
  const QModelIndex at = IndexOf(device);
  emit dataChanged(at, at, {StatusRole, StatusErrorRole});
  emit deviceStatusChanged(at);
}

QStringList RSWhoModel::RememberedDevices() const {
  QStringList devices;
  for (const QString& d : settings_.ReadBrowseDevices())
    if (!d.trimmed().isEmpty() && !devices.contains(d.trimmed(), Qt::CaseInsensitive))
      devices << d.trimmed();
  return devices;
}

QModelIndex RSWhoModel::AddEnetDevice(const QString& address, bool remember) {
  Node* enet = NodeOf(Driver(kEnetDriver));
  if (enet == root_.get()) return {};
  for (const auto& device : enet->children)
    if (device->address.compare(address, Qt::CaseInsensitive) == 0) return IndexOf(device.get());
  Node* device = AddDevice(enet, address);
  if (remember) {
    QStringList devices = RememberedDevices();
    devices << address;
    settings_.WriteBrowseDevices(devices);
  }
  return IndexOf(device);
}

void RSWhoModel::RemoveEnetDevice(const QModelIndex& index) {
  Node* device = NodeOf(index);
  if (!index.isValid() || device->kind != ItemKind::Device || device->driver != kEnetDriver) return;
  const QString address = device->address;
  QStringList devices = RememberedDevices();
  devices.removeIf([&](const QString& d) { return d.compare(address, Qt::CaseInsensitive) == 0; });
  settings_.WriteBrowseDevices(devices);
  RemoveChild(device->parent, device->Row());
}

bool RSWhoModel::Browsed(const QModelIndex& device) const {
  return device.isValid() && NodeOf(device)->browsed != 0;
}

template <typename Ask, typename Show>
void RSWhoModel::Probe(Ask ask, Show show) {
  runner_([channels = channels_, gate = gate_, ask = std::move(ask), show = std::move(show)] {
    // A browser of its own: devices and slots are asked in parallel.
    ChassisBrowser browser(std::make_unique<EnipDtl>(channels), channels);
    auto answer = ask(browser);
    gate->Post([show, answer = std::move(answer)] { show(answer); });
  });
}

void RSWhoModel::BrowseDevice(const QModelIndex& index) {
  Node* device = NodeOf(index);
  if (!index.isValid() || device->kind != ItemKind::Device) return;
  const QString devicePath = device->path;
  // Only the answers of the latest browse of a device fill it.
  const int generation = ++generation_;
  device->browsed = generation;
  RemoveChildren(device);
  SetText(device, device->address);
  AddNote(device, QStringLiteral("Asking %1 ...").arg(device->address));
  emit expandRequested(index);
  SetDeviceStatus(device, QStringLiteral("Browsing %1 ...").arg(devicePath));
  ++browsing_;
  pending_[generation] = Pending{};

  Probe([driver = device->driver.toStdString(), address = device->address.toStdString(),
         timeoutMs = timeoutMs_](
            ChassisBrowser& browser) { return browser.Identify(driver, address, timeoutMs); },
        [this, devicePath, generation](const DeviceAnswer& who) {
          ShowIdentity(devicePath, generation, who);
        });
}

void RSWhoModel::ShowIdentity(const QString& devicePath, int generation, const DeviceAnswer& who) {
  Node* device = FindNode(devicePath);
  if (!device || device->browsed != generation) {
    EndBrowse(generation);
    return;
  }
  RemoveChildren(device);
  if (!who.answered) {
    SetText(device, device->address + QStringLiteral(" (not answering)"));
    AddNote(device, Latin(who.error));
    emit expandRequested(IndexOf(device));
    SetDeviceStatus(device, Latin(who.error), true);
    EndBrowse(generation);
    return;
  }
  SetText(device, device->address + QStringLiteral(", ") + Latin(who.identity.productName));
  auto bus = std::make_unique<Node>();
  bus->kind = ItemKind::Backplane;
  bus->text = QStringLiteral("Backplane");
  bus->path = devicePath + QStringLiteral("\\Backplane");
  Node* backplane = Insert(device, 0, std::move(bus));
  AddNote(backplane, QStringLiteral("Asking slots 0 to %1 ...").arg(kBrowseLastSlot));
  emit expandRequested(IndexOf(device));
  emit expandRequested(IndexOf(backplane));
  SetDeviceStatus(device, QStringLiteral("Asking the slots of %1 ...").arg(devicePath));
  pending_[generation].slotsLeft = kSlotCount;

  // Every slot at once, each on a connection of its own: a slow device
  // costs about one answer's time, a silent one about one time-out.
  const std::string driver = device->driver.toStdString();
  const std::string address = device->address.toStdString();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Probe(
        [driver, address, slot, timeoutMs = timeoutMs_](ChassisBrowser& browser) {
          return browser.ProbeSlot(driver, address, slot, timeoutMs);
        },
        [this, devicePath, generation](const SlotAnswer& answer) {
          ShowSlot(devicePath, generation, answer);
        });
  }
}

void RSWhoModel::ShowSlot(const QString& devicePath, int generation, const SlotAnswer& answer) {
  const auto it = pending_.find(generation);
  if (it == pending_.end()) return;
  Pending& pending = it->second;
  --pending.slotsLeft;
  if (answer.kind == SlotAnswer::Kind::NoAnswer) {
    ++pending.silent;
    if (pending.firstError.empty()) pending.firstError = answer.error;
  }
  Node* device = FindNode(devicePath);
  Node* bus = device && !device->children.empty() ? device->children[0].get() : nullptr;
  if (device && device->browsed == generation && bus && bus->kind == ItemKind::Backplane) {
    if (answer.kind == SlotAnswer::Kind::Module) {
      const BrowsedModule& m = answer.module;
      // In slot order, before the notes.
      int at = 0;
      while (at < static_cast<int>(bus->children.size()) &&
             bus->children[static_cast<std::size_t>(at)]->kind == ItemKind::Module &&
             bus->children[static_cast<std::size_t>(at)]->slot < m.slot)
        ++at;
      auto module = std::make_unique<Node>();
      module->kind = ItemKind::Module;
      module->text = QStringLiteral("%1, %2")
                         .arg(m.slot, 2, 10, QLatin1Char('0'))
                         .arg(Latin(m.identity.productName));
      module->slot = m.slot;
      module->path = devicePath + QStringLiteral("\\Backplane\\%1").arg(m.slot);
      emit moduleAdded(IndexOf(Insert(bus, at, std::move(module))));
    }
    if (pending.slotsLeft > 0) {
      SetDeviceStatus(device, QStringLiteral("Asking the slots of %1: %2 of %3 answered ...")
                                  .arg(devicePath)
                                  .arg(kSlotCount - pending.slotsLeft)
                                  .arg(kSlotCount));
    } else {
      FinishBackplane(device, pending);
    }
  }
  if (pending.slotsLeft == 0) EndBrowse(generation);
}

void RSWhoModel::FinishBackplane(Node* device, const Pending& pending) {
  const QString devicePath = device->path;
  Node* bus = device->children[0].get();
  int modules = 0;
  for (int i = static_cast<int>(bus->children.size()) - 1; i >= 0; --i) {
    if (bus->children[static_cast<std::size_t>(i)]->kind == ItemKind::Module)
      ++modules;
    else
      RemoveChild(bus, i);
  }
  if (pending.silent > 0) {
    const QString text = pending.silent == kSlotCount
                             ? Latin(pending.firstError)
                             : QStringLiteral("%1 slot(s) did not answer: %2")
                                   .arg(pending.silent)
                                   .arg(Latin(pending.firstError));
    AddNote(bus, text, true);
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

void RSWhoModel::EndBrowse(int generation) {
  pending_.erase(generation);
  --browsing_;
  emit browseFinished();
}

void RSWhoModel::WaitForBrowsing() {
  while (browsing_ > 0) {
    // The answers are handed over as events to this model; they are
    // delivered here by name, because a caller that is itself inside the
    // delivery of an event may not see them otherwise.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (browsing_ == 0) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

}  // namespace krn
