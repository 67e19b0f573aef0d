// Comparison commands: two configuration files (`diff`), and a file with
// what the module holds (`verify`). One line per difference, first -> second,
// then the Cfg Id line. Exit 0 when the configurations are the same, 1 when
// they differ, 2 on a usage error, 3 when a file or the module cannot be
// read (the reason on stderr).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "cli/cli_files.h"
#include "link/enip_dtl.h"
#include "link/module_comparison.h"
#include "link/modulelink.h"
#include "logix/comparison.h"

namespace krn::cli {

namespace {

struct CompareArgs {
  std::string first;
  std::string second;
  std::string path;
  bool quiet = false;
};

// A file the command cannot use ends it with exit 3; the document's open has
// shown why.
std::optional<ConfigImage> LoadForComparison(CliContext& ctx, const std::string& path) {
  std::optional<ConfigImage> image = LoadConfigForCommand(ctx, path, FindingsPolicy::Refuse);
  if (!image) ctx.exitCode = kExitUnreadable;
  return image;
}

void Report(CliContext& ctx, const ConfigImage& first, const ConfigImage& second, bool quiet) {
  const ConfigComparison comparison = CompareConfigurations(first, second, *ctx.variant);
  if (!quiet) {
    const std::string text = ComparisonText(comparison);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  ctx.exitCode = comparison.Same() ? kExitOk : kExitDiffer;
}

void DiffCommand(CliContext& ctx, const CompareArgs& a) {
  if (a.first == kStandardStream && a.second == kStandardStream)
    throw CLI::ValidationError("diff reads standard input once: at most one of A and B may be -");
  ctx.ui.quiet = a.quiet;
  const auto first = LoadForComparison(ctx, a.first);
  if (!first) return;
  const auto second = LoadForComparison(ctx, a.second);
  if (!second) return;
  Report(ctx, *first, *second, a.quiet);
}

// Only reads: the identity check and the image reads, never a service that
// changes the module; FILE is opened for reading only.
void VerifyCommand(CliContext& ctx, const CompareArgs& a) {
  ctx.ui.quiet = a.quiet;
  const auto file = LoadForComparison(ctx, a.first);
  if (!file) return;
  ctx.ui.modulePath = a.path;
  UserInterface& ui = ctx.ui;
  EnipDtl dtl(ctx.channels);
  ConfigImage module;
  {
    ModuleLink link(dtl, *ctx.variant, ui);
    if (ReadModuleForComparison(link, ui, module) != ModuleReadOutcome::Read) {
      // The module link's texts (a CIP status, say) need not name the path.
      ctx.ui.Tell(a.path + ": the module could not be read, so nothing was compared.");
      ctx.exitCode = kExitUnreadable;
      return;
    }
  }
  Report(ctx, *file, module, a.quiet);
}

}  // namespace

void RegisterCompareCommands(CLI::App& app, CliContext& ctx) {
  auto a = std::make_shared<CompareArgs>();
  const std::string fileHelp = "Configuration file (." + ctx.variant->fileExtension + ")";
  const char* const quietHelp =
      "Print nothing on stdout; the exit status says 0 same, 1 different, 3 unreadable (why a file "
      "or a module could not be read is still told on stderr)";

  auto* diff = app.add_subcommand(
      "diff",
      "Compare two configuration files: one line per difference (A -> B), then the Cfg Ids");
  diff->add_option("A", a->first, fileHelp)->required();
  diff->add_option("B", a->second, fileHelp)->required();
  diff->add_flag("--quiet,-q", a->quiet, quietHelp);
  diff->callback([&ctx, a] { DiffCommand(ctx, *a); });

  auto* verify = app.add_subcommand(
      "verify",
      "Compare a configuration file with the one in the module's FLASH (FILE -> module), or "
      "every module of a plant with its backup (--devices, --against; backup -> module); only "
      "reads the modules");
  auto* path = verify->add_option("--path", a->path,
                                  "module path DRIVER\\ADDRESS\\Backplane\\SLOT, e.g. "
                                  "ENET\\192.168.1.20\\Backplane\\3");
  auto* file = verify->add_option("FILE", a->first, fileHelp);
  verify->add_flag("--quiet,-q", a->quiet, quietHelp);
  const std::function<bool()> plant = AddPlantVerifyOptions(*verify, ctx, path, file, a->quiet);
  verify->callback([&ctx, a, plant] {
    if (!plant()) VerifyCommand(ctx, *a);
  });
}

}  // namespace krn::cli
