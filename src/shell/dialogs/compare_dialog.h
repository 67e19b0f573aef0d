// The result of Compare with Module and Compare with File: the differences
// in two columns, this configuration and the other one (the module or the
// other file), each row named by where and what differs, and the Cfg Ids
// as the last row; or one line saying that both hold the same
// configuration, with its Cfg Id.
#pragma once

#include <QDialog>
#include <QString>

#include "logix/comparison.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace krn::shell {

struct CompareSides {
  QString title;         // "Compare with Module"
  QString otherHeading;  // the second column: "Module", or the other file's name
  QString otherName;     // in the sentence of a same configuration: "the module"
};

class CompareDialog : public QDialog {
  Q_OBJECT

 public:
  CompareDialog(const ConfigComparison& comparison, const CompareSides& sides,
                QWidget* parent = nullptr);

  // The differences; null when the configurations are the same.
  QTableWidget* Table() const { return table_; }
  // The sentence above the table, or the one line of a same configuration.
  QLabel* Summary() const { return summary_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QTableWidget* table_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// "This configuration and the module hold the same configuration, Cfg Id:
// 5e0c11a2".
QString SameConfigurationText(const QString& otherName, uint32_t cfgId);

}  // namespace krn::shell
