// The I/O List dialog, asked before the list is printed, previewed or
// exported: whether to list each slot's points with their alias tags, and
// the module's chassis slot that the tags' addresses name (as in Export
// Tags).
#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QSpinBox;

namespace krn::shell {

struct IoListChoice {
  bool points = true;
  unsigned moduleSlot = 0;
};

class IoListDialog : public QDialog {
 public:
  IoListDialog(const IoListChoice& proposed, QWidget* parent = nullptr);
  IoListChoice Choice() const;

  QCheckBox* PointsBox() const { return points_; }
  QSpinBox* SlotBox() const { return slot_; }

 private:
  QCheckBox* points_;
  QSpinBox* slot_;
};

// Runs the dialog; nothing when the user cancelled.
std::optional<IoListChoice> RunIoListDialog(const IoListChoice& proposed, QWidget* parent);

}  // namespace krn::shell
