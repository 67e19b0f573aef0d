// The offline pipeline of the command-line companion on any bytes as a
// configuration file: read it, label the tree, give every occupied slot a
// direction (chosen by the input's last byte), allocate the ControlLogix
// addresses, export the tags through both writers, then write the file and
// read it back. Nothing may crash, an allocation either fits or says which
// space ran out, and the written file reads back unchanged and without a
// finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/configfile.h"
#include "config/null_ui.h"
#include "config/racks.h"
#include "config/slot_kinds.h"
#include "logix/allocation.h"
#include "logix/tag_export.h"
#include "logix/tree_labels.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The tag export through the FILE writer, as the command line writes it.
std::string ExportThroughFile(const krn::ConfigImage& image, const krn::ModuleVariant& variant,
                              const krn::TagExportOptions& options) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  Require(file != nullptr);
  Require(krn::WriteTagExport(image, variant, file, options));
  std::fclose(file);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace krn;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  const ModuleVariant& variant = choice & 1 ? ScannerVariant() : MonitorVariant();

  ConfigImage image;
  const ReadResult read = ReadConfigFile(text, image, variant);
  Require(!read.formatError || !read.findings.empty());
  for (const ReadFinding& f : read.findings) Require(f.line >= 1 && !f.text.empty());

  std::size_t labels = ModuleLabel(image, variant).size();
  for (uint32_t r = 0; r < image.NumRacks; ++r) {
    labels += RackLabel(image.Racks[r]).size();
    for (const std::string& label : SlotLabels(image.Racks[r])) labels += label.size();
  }
  Require(labels > 0);

  // Directions as the Rack Properties dialog would store them.
  int bit = 1;
  for (uint32_t r = 0; r < image.NumRacks; ++r) {
    RackRecord& rack = image.Racks[r];
    for (int s = 0; s < kSlotsPerRack; ++s, bit = (bit + 1) % 8) {
      if (SlotOccupied(rack, s) && rack.IOTypeArray[s] != kDirInput &&
          rack.IOTypeArray[s] != kDirOutput)
        rack.IOTypeArray[s] = (choice >> bit & 1) ? kDirOutput : kDirInput;
    }
  }
  Require(image.NumRacks == 0 || AllDirectionsDefined(image));

  NullUi ui(MsgResult::Ok);
  ConfigImage allocated = image;
  if (image.NumRacks > 0) {
    if (AllocateLogixAddresses(allocated, variant, ui)) {
      Require(ui.Shown() == 0 && AllAddressesDefined(allocated));
    } else {
      Require(ui.Shown() == 1);  // which space ran out
      allocated = image;
    }
  }
  UpdateCfgId(allocated);

  if (AllAddressesDefined(allocated)) {
    const TagExportOptions options{.moduleSlot = static_cast<unsigned>(choice % 17),
                                   .inputOnly = variant.hasInputOnlyExport && (choice & 0x80)};
    const std::string tags = TagExportText(allocated, variant, options);
    Require(!tags.empty());
    Require(ExportThroughFile(allocated, variant, options) == tags);
  }

  ConfigImage back;
  const ReadResult again = ReadConfigFile(ConfigFileText(allocated), back, variant);
  Require(again.findings.empty() && back == allocated);
  return 0;
}
