// Offline commands of the ControlLogix mapping: the configuration tree as
// text, the auto-allocation of ControlLogix addresses and the tag export.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "cli/cli_files.h"
#include "config/command_gates.h"
#include "config/messages.h"
#include "config/racks.h"
#include "link/module_path.h"
#include "logix/allocation.h"
#include "logix/offline_commands.h"
#include "logix/tag_export.h"
#include "logix/tag_name_rule.h"
#include "logix/tree_labels.h"

namespace krn::cli {

namespace {

// One instance is bound to the options of all three subcommands below, so FILE, OUT, --slot and
// --input-only land in the same fields whichever command is parsed; CLI11 fills them before the
// chosen callback reads them.
struct LogixArgs {
  std::string file;
  std::string out;
  unsigned slot = 0;
  bool inputOnly = false;
};

// The --slot check below accepts 0 through this value inclusive, so the chassis range follows
// ModulePath.
constexpr unsigned kMaxChassisSlot = ModulePath::kLastSlot;

// Builds the whole tree in one string and writes it with a single fwrite. The module label comes
// first, then each rack in use indented by two spaces, and each of its slot labels by four. Only
// the first RacksInUse racks of the image are listed.
void ShowCommand(CliContext& ctx, const LogixArgs& a) {
  const auto image = LoadConfigForCommand(ctx, a.file, FindingsPolicy::Report);
  if (!image) return;
  std::string text = ModuleLabel(*image, *ctx.variant) + '\n';
  const int racks = RacksInUse(*image);
  for (int r = 0; r < racks; ++r) {
    const RackRecord& rack = image->Racks[r];
    text += "  " + RackLabel(rack) + '\n';
    for (const std::string& label : SlotLabels(rack)) text += "    " + label + '\n';
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// AutoAllocate runs on a loaded document, and the image is saved only when it reports Done. Any
// other outcome sets kExitRefused and writes nothing.
void AllocateCommand(CliContext& ctx, const LogixArgs& a) {
  auto doc = LoadDocumentForCommand(ctx, a.file);
  if (!doc) return;
  // A refusal or an overflow was shown; a half-allocated configuration is
  // not written.
  if (OfflineCommands(*doc).AutoAllocate() != EditOutcome::Done) {
    ctx.exitCode = kExitRefused;
    return;
  }
  // The input file name is passed along with --out, which is optional for this command.
  SaveConfigForCommand(ctx, doc->Image(), a.file, a.out);
}

// Two gates run in order, export first and then tag name. Either refusal sets kExitRefused before
// any text is built or written.
void ExportTagsCommand(CliContext& ctx, const LogixArgs& a) {
  const auto image = LoadConfigForCommand(ctx, a.file);
  if (!image) return;
  if (!ExportTagsGate(*image, *ctx.variant, ctx.ui)) {
    ctx.exitCode = kExitRefused;
    return;
  }
  // A name RSLogix 5000 refuses in a tag: only with --yes.
  if (!TagNameGate(ImageName(*image), ctx.ui)) {
    ctx.exitCode = kExitRefused;
    return;
  }
  const TagExportOptions options{.moduleSlot = a.slot, .inputOnly = a.inputOnly};
  WriteTextFileForCommand(ctx, a.out, TagExportText(*image, *ctx.variant, options));
}

// A name that is empty or made only of spaces and tabs, such as "  ", fails with this message; any
// other name passes.
std::string CheckFileName(const std::string& name) {
  if (name.find_first_not_of(" \t") == std::string::npos) return "OUT must name a file";
  return {};
}

}  // namespace

void RegisterLogixCommands(CLI::App& app, CliContext& ctx) {
  // Held by shared_ptr and captured by value, so the parsed arguments outlive this function for
  // the callbacks.
  auto a = std::make_shared<LogixArgs>();
  const std::string fileHelp =
      "Configuration file (." + ctx.variant->fileExtension + "; - for standard input)";

  auto* show = app.add_subcommand(
      "show", "Print the configuration tree: the module, its racks and their slots");
  show->add_option("FILE", a->file, fileHelp)->required();
  show->callback([&ctx, a] { ShowCommand(ctx, *a); });

  auto* allocate = app.add_subcommand(
      "allocate", "Assign the ControlLogix address areas automatically (Auto-allocate)");
  allocate->add_option("FILE", a->file, fileHelp)->required();
  AddOutputOption(*allocate, a->out);
  AddForceFlag(*allocate, ctx);
  allocate->callback([&ctx, a] { AllocateCommand(ctx, *a); });

  auto* exportTags =
      app.add_subcommand("export-tags", "Export Tags to a *.CSV file for Import into RSLogix5000");
  exportTags->add_option("FILE", a->file, fileHelp)->required();
  exportTags->add_option("--slot", a->slot, "The module's slot in the ControlLogix chassis")
      ->required()
      ->type_name("N")
      ->check(CLI::Range(0u, kMaxChassisSlot));
  AddOutputOption(*exportTags, a->out, true)->check(CLI::Validator(CheckFileName, "OUT"));
  AddForceFlag(*exportTags, ctx);
  // When the variant lacks this export, the flag is never registered and inputOnly stays false.
  if (ctx.variant->hasInputOnlyExport)
    exportTags->add_flag("--input-only", a->inputOnly,
                         "Leave out the scanner control register and the outputs");
  exportTags->callback([&ctx, a] { ExportTagsCommand(ctx, *a); });
}

}  // namespace krn::cli
