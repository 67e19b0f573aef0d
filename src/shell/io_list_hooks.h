// The dialogs of the main window's I/O list commands (Print I/O List, Print
// Preview, Export I/O List), run through replaceable functions so that
// tests can answer in place of the user.
#pragma once

#include <functional>
#include <optional>

#include "shell/io_list_dialog.h"

class QPrinter;
class QWidget;

namespace krn::shell {

// Paints the I/O list on the printer it is given.
using PrinterPainter = std::function<void(QPrinter*)>;

// The platform's print dialog; false when the user cancelled.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);
// The print preview window, which paints through `paint` and prints from
// its own Print button.
void RunPrintPreview(QPrinter& printer, QWidget* parent, const PrinterPainter& paint);

struct IoListHooks {
  std::function<std::optional<IoListChoice>(const IoListChoice&, QWidget*)> choose =
      RunIoListDialog;
  std::function<bool(QPrinter&, QWidget*)> printDialog = RunPrintDialog;
  std::function<void(QPrinter&, QWidget*, const PrinterPainter&)> preview = RunPrintPreview;
  // What the dialog proposes next time: the last choice of this run (its
  // module slot is kept in the settings across runs).
  IoListChoice last;
};

}  // namespace krn::shell
