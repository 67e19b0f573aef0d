#include "logix/offline_commands.h"

#include "config/command_gates.h"
#include "config/messages.h"
#include "config/racks.h"
#include "logix/allocation.h"

namespace krn {

void OfflineCommands::Commit() {
  UpdateCfgId(document_.Image());
  document_.SetModified();
}

EditOutcome OfflineCommands::AutoAllocate() {
  ConfigImage& image = document_.Image();
  if (!DirectionsGate(image, document_.Ui())) return EditOutcome::Refused;
  const bool placed = AllocateLogixAddresses(image, document_.Variant(), document_.Ui());
  // Also after an overflow stop: the racks placed before it hold new
  // addresses, so the signature and the modified flag must follow.
  Commit();
  document_.OfferExportTags();
  return placed ? EditOutcome::Done : EditOutcome::Stopped;
}

EditOutcome OfflineCommands::DeleteRack(int rack) {
  ConfigImage& image = document_.Image();
  if (rack < 0 || rack >= RacksInUse(image)) return EditOutcome::Refused;
  if (AllAddressesDefined(image) &&
      document_.Ui().Show(msg::Numbered(MessageId::ClearAddressesQuestion)) != MsgResult::Ok)
    return EditOutcome::Cancelled;
  krn::DeleteRack(image, rack);
  Commit();
  return EditOutcome::Done;
}

EditOutcome OfflineCommands::SetRackDirections(
    int rack, const std::array<DirectionChoice, kSlotsPerRack>& choices) {
  ConfigImage& image = document_.Image();
  if (rack < 0 || rack >= RacksInUse(image)) return EditOutcome::Refused;
  StoreRackDirections(image.Racks[static_cast<std::size_t>(rack)], choices);
  Commit();
  return EditOutcome::Done;
}

EditOutcome OfflineCommands::SetModuleProperties(std::string_view name, bool onePushPullPerScan) {
  StoreModuleProperties(document_.Image(), document_.Variant(), name, onePushPullPerScan);
  Commit();
  return EditOutcome::Done;
}

}  // namespace krn
