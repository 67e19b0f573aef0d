#include "shell/dialogs/compare_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/command_ids.h"
#include "shell/help_system.h"

namespace krn::shell {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString Hex(uint32_t value) {
  return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

QString SameConfigurationText(const QString& otherName, uint32_t cfgId) {
  return QStringLiteral("This configuration and %1 hold the same configuration, Cfg Id: %2")
      .arg(otherName, Hex(cfgId));
}

CompareDialog::CompareDialog(const ConfigComparison& comparison, const CompareSides& sides,
                             QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(sides.title);
  setObjectName(QStringLiteral("compareDialog"));
  setProperty("krnHelpContext", kHelpResourceBase + kResCompareDialog);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("compareSummary"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);

  if (comparison.Same()) {
    summary_->setText(SameConfigurationText(sides.otherName, comparison.firstCfgId));
  } else {
    const int rows = static_cast<int>(comparison.differences.size());
    summary_->setText(rows == 1 ? QStringLiteral("1 difference:")
                                : QStringLiteral("%1 differences:").arg(rows));
    table_ = new QTableWidget(rows + 1, 2, this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("This configuration"), sides.otherHeading});
    QStringList rowNames;
    for (int row = 0; row < rows; ++row) {
      const ConfigDifference& d = comparison.differences[static_cast<std::size_t>(row)];
      rowNames << Q(d.where + ": " + d.what);
      table_->setItem(row, 0, Cell(Q(d.first)));
      table_->setItem(row, 1, Cell(Q(d.second)));
    }
    // The last row compares the signatures.
    rowNames << QStringLiteral("Cfg Id");
    table_->setItem(rows, 0, Cell(Hex(comparison.firstCfgId)));
    table_->setItem(rows, 1, Cell(Hex(comparison.secondCfgId)));
    table_->setVerticalHeaderLabels(rowNames);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setCurrentItem(nullptr);  // nothing picked out before the user clicks
    layout->addWidget(table_, 1);
    resize(760, 420);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace krn::shell
