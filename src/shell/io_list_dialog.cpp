#include "shell/io_list_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "link/module_path.h"
#include "shell/command_ids.h"
#include "shell/help_system.h"

namespace krn::shell {

namespace {

constexpr int kMaxChassisSlot = ModulePath::kLastSlot;

}  // namespace

IoListDialog::IoListDialog(const IoListChoice& proposed, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("I/O List"));
  setObjectName(QStringLiteral("ioListDialog"));
  setProperty("krnHelpContext", kHelpResourceBase + kResIoListDialog);

  points_ =
      new QCheckBox(QStringLiteral("List the &points of each slot with their alias tags"), this);
  points_->setObjectName(QStringLiteral("ioListPoints"));
  points_->setChecked(proposed.points);
  slot_ = new QSpinBox(this);
  slot_->setObjectName(QStringLiteral("ioListSlot"));
  slot_->setRange(0, kMaxChassisSlot);
  slot_->setValue(static_cast<int>(proposed.moduleSlot));
  slot_->setEnabled(proposed.points);
  auto* slotLabel = new QLabel(QStringLiteral("Module &slot in the ControlLogix chassis:"), this);
  slotLabel->setBuddy(slot_);
  auto* note = new QLabel(
      QStringLiteral("The tags and their addresses are those Export Tags writes for this slot."),
      this);
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* form = new QFormLayout;
  form->addRow(slotLabel, slot_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(points_);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(buttons);

  connect(points_, &QCheckBox::toggled, slot_, &QSpinBox::setEnabled);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

IoListChoice IoListDialog::Choice() const {
  return {points_->isChecked(), static_cast<unsigned>(slot_->value())};
}

std::optional<IoListChoice> RunIoListDialog(const IoListChoice& proposed, QWidget* parent) {
  IoListDialog dialog(proposed, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

}  // namespace krn::shell
