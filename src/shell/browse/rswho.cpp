#include "shell/browse/rswho.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "link/module_path.h"

namespace krn {

namespace {

const QString kEnetDriver = QString::fromLatin1(ModulePath::kEnetDriver);
const QString kSimDevice = QString::fromStdString(
    ModulePath::Device(ModulePath::kSimDriver, ModulePath::kSimAddress).Text());

}  // namespace

CRSWho::CRSWho(QString settingsApplication, ChannelFactory channels, QWidget* parent,
               uint32_t timeoutMs)
    : QWidget(parent), settings_(std::move(settingsApplication)) {
  setObjectName(QStringLiteral("CRSWho"));
  // The view goes before its model: nothing it says on the way out reaches
  // a model that is gone.
  tree_ = new QTreeView(this);
  model_ = new RSWhoModel(settings_, channels, timeoutMs, this);
  tree_->setObjectName(QStringLiteral("rswhoTree"));
  tree_->setHeaderHidden(true);
  tree_->setUniformRowHeights(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setModel(model_);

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

  // The drivers open at once; a device is browsed when it is first opened.
  for (int r = 0; r < model_->rowCount(); ++r) tree_->expand(model_->index(r, 0));
  connect(tree_, &QTreeView::expanded, this, &CRSWho::BrowseIfNew);
  connect(model_, &RSWhoModel::expandRequested, tree_, &QTreeView::expand);
  connect(model_, &RSWhoModel::moduleAdded, this, &CRSWho::ApplyPreselection);
  connect(model_, &RSWhoModel::browseFinished, this, &CRSWho::browseFinished);
  connect(model_, &RSWhoModel::deviceStatusChanged, this, [this](const QModelIndex& device) {
    if (RSWhoModel::DeviceOf(Current()) == device) ShowStatus();
  });
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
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
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (RSWhoModel::KindOf(index) != ItemKind::Module) return;
    address_->clear();  // the module double-clicked, not a path typed before
    emit moduleActivated();
  });
  connect(add_, &QPushButton::clicked, this, [this] { AddDevice(address_->text()); });
  connect(remove_, &QPushButton::clicked, this, &CRSWho::RemoveSelectedDevice);
  connect(refresh_, &QPushButton::clicked, this,
          [this] { BrowseDevice(RSWhoModel::DeviceOf(Current())); });

  // The built-in chassis answers at once: show it browsed.
  if (const QModelIndex sim = model_->Find(kSimDevice); sim.isValid()) tree_->expand(sim);
  ShowStatus();
  UpdateButtons();
  // The tree has the focus, so Enter accepts the module selected in it; it
  // starts without a current item, so that taking the focus selects nothing
  // on the user's behalf.
  tree_->setCurrentIndex(QModelIndex());
  tree_->setFocus();
}

CRSWho::~CRSWho() = default;

QModelIndex CRSWho::Current() const {
  return tree_->currentIndex();
}

QString CRSWho::PathText() const {
  return RSWhoModel::PathOf(Current());
}

bool CRSWho::ModuleSelected() const {
  return RSWhoModel::KindOf(Current()) == ItemKind::Module;
}

QString CRSWho::TypedModulePath() const {
  const QString text = address_->text().trimmed();
  const auto parts = ParsePathText(text.toStdString());
  DtlTarget target;
  if (!parts || !parts->slot || !model_->Browser().CreateTarget(text.toStdString(), target))
    return {};
  return text;
}

QString CRSWho::ChosenPath() const {
  if (const QString typed = TypedModulePath(); !typed.isEmpty()) return typed;
  return ModuleSelected() ? PathText() : QString();
}

QString CRSWho::StatusText() const {
  return status_->text();
}

QString CRSWho::LastChosenPath() const {
  return settings_.ReadLastModulePath();
}

bool CRSWho::AddDevice(const QString& text) {
  const QString address = text.trimmed();
  const QModelIndex enet = model_->Driver(kEnetDriver);
  if (!enet.isValid() ||
      !model_->Browser().IsDeviceAddress(kEnetDriver.toStdString(), address.toStdString())) {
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
  const QModelIndex device = model_->AddEnetDevice(address, true);
  address_->clear();
  tree_->expand(enet);
  tree_->setCurrentIndex(device);
  tree_->expand(device);  // browses it the first time
  return true;
}

void CRSWho::RemoveSelectedDevice() {
  const QModelIndex device = RSWhoModel::DeviceOf(Current());
  if (!device.isValid() || device.data(RSWhoModel::DriverRole).toString() != kEnetDriver) return;
  const QString address = device.data(RSWhoModel::AddressRole).toString();
  model_->RemoveEnetDevice(device);
  SetStatus(QStringLiteral("%1 removed from the list.").arg(address));
  UpdateButtons();
  emit selectionChanged();
}

void CRSWho::BrowseIfNew(const QModelIndex& index) {
  if (RSWhoModel::KindOf(index) == ItemKind::Device && !model_->Browsed(index)) BrowseDevice(index);
}

void CRSWho::BrowseDevice(const QModelIndex& device) {
  if (RSWhoModel::KindOf(device) != ItemKind::Device) return;
  // Its modules go; the user asked for it.
  if (RSWhoModel::DeviceOf(Current()) == device && Current() != device)
    tree_->setCurrentIndex(device);
  model_->BrowseDevice(device);
}

void CRSWho::ShowStatus() {
  if (const QString typed = TypedModulePath(); !typed.isEmpty()) {
    SetStatus(QStringLiteral("OK opens %1 as typed.").arg(typed));
    return;
  }
  if (const QModelIndex device = RSWhoModel::DeviceOf(Current());
      device.data(RSWhoModel::StatusRole).isValid()) {
    SetStatus(device.data(RSWhoModel::StatusRole).toString(),
              device.data(RSWhoModel::StatusErrorRole).toBool());
    return;
  }
  SetStatus(
      QStringLiteral("Choose the KRN-735 module. Add an EtherNet/IP device by its address "
                     "to browse its backplane, or type a module's whole path."));
}

void CRSWho::SelectForUser(const QModelIndex& index) {
  ++selectingForUser_;
  tree_->setCurrentIndex(index);
  --selectingForUser_;
  tree_->scrollTo(index);
}

void CRSWho::PreselectPath(const QString& pathText) {
  if (userChose_) return;
  preselect_ = pathText;
  const QStringList parts = pathText.split(QLatin1Char('\\'));
  QModelIndex device = model_->DeviceOfPath(pathText);
  // A module path typed whole names a device the list may not hold: it is
  // shown for the module chosen last, without joining the list.
  if (!device.isValid() && parts.size() >= 2 && parts[0] == kEnetDriver &&
      model_->Browser().IsDeviceAddress(kEnetDriver.toStdString(), parts[1].toStdString()))
    device = model_->AddEnetDevice(parts[1], false);
  BrowseIfNew(device);
  ApplyPreselection();
}

void CRSWho::ApplyPreselection() {
  if (preselect_.isEmpty()) return;
  const QModelIndex index = model_->Find(preselect_);
  if (!index.isValid()) return;
  // Once, and never over the user's own choice (which clears preselect_).
  preselect_.clear();
  SelectForUser(index);
}

bool CRSWho::SelectPath(const QString& pathText) {
  BrowseIfNew(model_->DeviceOfPath(pathText));
  WaitForBrowsing();
  const QModelIndex index = model_->Find(pathText);
  if (!index.isValid()) return false;
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
  return true;
}

void CRSWho::UpdateButtons() {
  const QModelIndex device = RSWhoModel::DeviceOf(Current());
  remove_->setEnabled(device.isValid() &&
                      device.data(RSWhoModel::DriverRole).toString() == kEnetDriver);
  refresh_->setEnabled(device.isValid());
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
