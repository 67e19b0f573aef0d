// The offline commands as one sequence each, shared by the tree view, the
// main window and the command line: check (the refusals), ask (the
// questions), change the image, recompute the signature, mark the document
// modified, and offer Export Tags where the change may allow it. The caller
// then refreshes what it shows (the tree relabels or rebuilds; the command
// line writes the file).
#pragma once

#include <array>
#include <string_view>

#include "config/document.h"
#include "config/edits.h"

namespace krn {

enum class EditOutcome {
  Done,       // the image changed
  Refused,    // a check refused the command; nothing changed
  Cancelled,  // the user said no to a question; nothing changed
  Stopped,    // the change stopped part way (an allocation overflow); what was
              // changed before the stop is kept and the signature covers it
};

class OfflineCommands {
 public:
  explicit OfflineCommands(ConfigDocument& document) : document_(document) {}

  // Auto-allocate ControlLogix Addressing: 151 when a slot has no direction.
  EditOutcome AutoAllocate();
  // Delete Rack: asks 205 first when every slot has an address.
  EditOutcome DeleteRack(int rack);
  // Rack Properties OK: the slots' directions.
  EditOutcome SetRackDirections(int rack,
                                const std::array<DirectionChoice, kSlotsPerRack>& choices);
  // Module Properties OK: the name and, in the scanner, the push/pull option.
  EditOutcome SetModuleProperties(std::string_view name, bool onePushPullPerScan);

 private:
  void Commit();

  ConfigDocument& document_;
};

}  // namespace krn
