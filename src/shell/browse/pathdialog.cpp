#include "shell/browse/pathdialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/browse/rswho.h"
#include "shell/command_ids.h"
#include "shell/help_system.h"

namespace krn {

namespace {

// The dialog's size in dialog units (a quarter of the average character
// width across, an eighth of the character height down).
constexpr int kWidthUnits = 334;
constexpr int kHeightUnits = 257;

}  // namespace

CPathSelectDlg::CPathSelectDlg(QString settingsApplication, ChannelFactory channels,
                               QWidget* parent, uint32_t browseTimeoutMs)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("RsLinx Path Selection"));
  setObjectName(QStringLiteral("CPathSelectDlg"));
  setProperty("krnHelpContext", shell::kHelpResourceBase + shell::kResPathDialog);

  m_rsWho = new CRSWho(std::move(settingsApplication), std::move(channels), this, browseTimeoutMs);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_rsWho, 1);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, &CPathSelectDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &CPathSelectDlg::reject);
  connect(m_rsWho, &CRSWho::moduleActivated, this, &CPathSelectDlg::accept);
  // Only a module is a path the link can open.
  auto follow = [this] { ok_->setEnabled(!m_rsWho->ChosenPath().isEmpty()); };
  connect(m_rsWho, &CRSWho::selectionChanged, this, follow);
  follow();
  // The module opened last is selected once its device has answered, so
  // Enter accepts it, unless the user has chosen another item by then.
  if (const QString last = m_rsWho->LastChosenPath(); !last.isEmpty()) m_rsWho->PreselectPath(last);

  const QFontMetrics fm(font());
  const int unitX = fm.averageCharWidth();
  const int unitY = fm.height();
  resize(kWidthUnits * unitX / 4, kHeightUnits * unitY / 8);
}

CPathSelectDlg::~CPathSelectDlg() = default;

void CPathSelectDlg::accept() {
  const QString chosen = m_rsWho->ChosenPath();
  if (chosen.isEmpty()) return;
  // Remembered only once the link has opened it (the main window does).
  m_routeText = chosen.toStdString();
  QDialog::accept();
}

}  // namespace krn
