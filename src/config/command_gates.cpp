#include "config/command_gates.h"

#include "config/messages.h"
#include "config/racks.h"

namespace krn {

bool ExportTagsMayRun(const ConfigImage& image) {
  return AllDirectionsDefined(image) && AllAddressesDefined(image);
}

bool DirectionsGate(const ConfigImage& image, UserInterface& ui) {
  if (AllDirectionsDefined(image)) return true;
  ui.Show(msg::Numbered(MessageId::DirectionsMissing));
  return false;
}

bool ExportTagsGate(const ConfigImage& image, const ModuleVariant& variant, UserInterface& ui) {
  if (!DirectionsGate(image, ui)) return false;
  if (AllAddressesDefined(image)) return true;
  ui.Show(msg::Numbered(MessageId::AddressesMissing, variant));
  return false;
}

bool DownloadMayRun(const ConfigImage& image, const ModuleVariant& variant, UserInterface& ui) {
  if (image.NumRacks == 0 && image.CfgId == 0) {
    ui.Show(msg::Numbered(MessageId::ConfigurationEmpty));
    return false;
  }
  return ExportTagsGate(image, variant, ui);
}

}  // namespace krn
