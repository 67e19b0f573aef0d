#include "link/module_comparison.h"

#include <string>

#include "config/messages.h"

namespace krn {

ModuleReadOutcome ReadModuleForComparison(ModuleLink& link, UserInterface& ui,
                                          ConfigImage& moduleImage) {
  moduleImage = ConfigImage{};
  if (!link.EnsureOpen()) return ModuleReadOutcome::NotOpened;
  BusyScope busy(ui);
  const LinkResult read = link.ReadConfig(moduleImage);
  if (!read.Ok()) {
    busy.End();
    ui.Show(msg::Report(read.Error(), std::string(kCompareWithModuleTitle), MsgIcon::None));
    return ModuleReadOutcome::Failed;
  }
  UpdateCfgId(moduleImage);
  return ModuleReadOutcome::Read;
}

}  // namespace krn
