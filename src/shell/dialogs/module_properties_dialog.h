// Module Properties: the module's name (at most 15 characters) and, in the
// scanner build, how push/pull cards are served ("Runtime Options"). It
// ends with 1008 for OK and 1009 for Cancel. A stored name of 16 or 17
// characters is shown whole and OK refuses it ("Please enter no more than
// 15 characters.") until it is shortened. Under the field a hint tells when
// the name cannot start a ControlLogix tag name.
#pragma once

#include <QDialog>
#include <cstdint>

#include "config/module_variant.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace krn {

class UserInterface;

class ModulePropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kOk = 1008;
  static constexpr int kCancel = 1009;
  static constexpr int kNameLimit = 15;

  // `ui` shows the refusal of a name that is too long (a message box of the
  // dialog's own without one).
  explicit ModulePropertiesDialog(const ModuleVariant& variant, QWidget* parent = nullptr,
                                  UserInterface* ui = nullptr);

  // The name as the module stores it: one byte per character.
  void SetName(const std::string& name);
  std::string Name() const;

  // Scanner only: 1 while "All Push/Pull cards per scan" is chosen, 0 while
  // "Scan One Push/Pull card per scan" is.
  void SetAllCardsPerScan(uint8_t all);
  uint8_t AllCardsPerScan() const { return allCardsPerScan_; }

  QLineEdit* NameField() const { return name_; }
  // The tag-name hint; hidden while the name suits a tag name.
  QLabel* NameHint() const { return hint_; }
  QRadioButton* AllCardsButton() const { return allCards_; }
  QRadioButton* OneCardButton() const { return oneCard_; }

 public slots:
  void accept() override;
  void reject() override;

 private:
  void ShowNameHint();

  UserInterface* ui_;
  QLineEdit* name_;
  QLabel* hint_;
  QRadioButton* allCards_ = nullptr;
  QRadioButton* oneCard_ = nullptr;
  uint8_t allCardsPerScan_ = 1;
};

}  // namespace krn
