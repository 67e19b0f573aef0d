#include "shell/dialogs/module_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/messages.h"
#include "config/user_interface.h"
#include "logix/tag_name_rule.h"
#include "shell/command_ids.h"
#include "shell/help_system.h"

namespace krn {

ModulePropertiesDialog::ModulePropertiesDialog(const ModuleVariant& variant, QWidget* parent,
                                               UserInterface* ui)
    : QDialog(parent), ui_(ui) {
  setWindowTitle(
      QStringLiteral("KRN-735 %1 Properties").arg(QString::fromStdString(variant.modeWord)));
  setObjectName(QStringLiteral("modulePropertiesDialog"));
  setProperty("krnHelpContext", shell::kHelpResourceBase + shell::kResModulePropertiesDialog);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("moduleName"));
  name_->setMaxLength(kNameLimit);
  name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('W')) * kNameLimit);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("tagNameHint"));
  hint_->setWordWrap(true);
  hint_->setVisible(false);
  hint_->setMaximumWidth(name_->minimumWidth() * 2);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Module Name:"), name_);
  form->addRow(QString(), hint_);
  connect(name_, &QLineEdit::textChanged, this, [this] {
    // A stored name longer than the limit may be shortened, never lengthened.
    if (name_->text().size() <= kNameLimit) name_->setMaxLength(kNameLimit);
    ShowNameHint();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);

  if (variant.hasPushPullOption) {
    auto* group = new QGroupBox(QStringLiteral("Runtime Options"), this);
    allCards_ = new QRadioButton(QStringLiteral("All Push/Pull cards per scan"), group);
    allCards_->setObjectName(QStringLiteral("allCardsPerScan"));
    oneCard_ = new QRadioButton(QStringLiteral("Scan One Push/Pull card per scan"), group);
    oneCard_->setObjectName(QStringLiteral("oneCardPerScan"));
    auto* options = new QVBoxLayout(group);
    options->addWidget(allCards_);
    options->addWidget(oneCard_);
    layout->addWidget(group);
    // The two exclude each other; the choice follows every click.
    connect(allCards_, &QRadioButton::toggled, this,
            [this](bool on) { allCardsPerScan_ = on ? 1 : 0; });
    SetAllCardsPerScan(1);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &ModulePropertiesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ModulePropertiesDialog::reject);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ModulePropertiesDialog::SetName(const std::string& name) {
  // A stored name of 16 or 17 characters is shown whole: cutting it here
  // would change the signature and the tag prefix without a word.
  const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  name_->setMaxLength(std::max(kNameLimit, static_cast<int>(text.size())));
  name_->setText(text);
  ShowNameHint();
}

std::string ModulePropertiesDialog::Name() const {
  const QByteArray bytes = name_->text().left(kNameLimit).toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void ModulePropertiesDialog::ShowNameHint() {
  const QByteArray bytes = name_->text().toLatin1();
  const auto fault = FindTagNameFault(std::string_view(bytes.constData(), bytes.size()));
  hint_->setText(fault ? QString::fromStdString(TagNameHint(*fault)) : QString());
  hint_->setVisible(fault.has_value());
}

void ModulePropertiesDialog::SetAllCardsPerScan(uint8_t all) {
  allCardsPerScan_ = all ? 1 : 0;
  if (!allCards_) return;
  allCards_->setChecked(all != 0);
  oneCard_->setChecked(all == 0);
}

void ModulePropertiesDialog::accept() {
  if (name_->text().size() > kNameLimit) {
    const std::string text = msg::TooManyCharacters(kNameLimit);
    if (ui_)
      ui_->Tell(text);
    else
      QMessageBox::warning(this, windowTitle(), QString::fromStdString(text));
    name_->setFocus();
    name_->selectAll();
    return;
  }
  done(kOk);
}
void ModulePropertiesDialog::reject() {
  done(kCancel);
}

}  // namespace krn
