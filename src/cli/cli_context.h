// What every command of the command-line companion shares: the build's
// variant, the terminal's user interface and the exit status.
#pragma once

#include <functional>
#include <string>

#include "config/module_variant.h"
#include "config/user_interface.h"
#include "link/channel_factory.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace krn::cli {

// The outcomes a command ends with, as its exit status. A comparison's
// "different" shares 1 with a refusal: a script that compares tells them
// apart by the command it ran.
enum ExitCode {
  kExitOk = 0,
  kExitRefused = 1,     // the command refused or failed; the reason on stderr
  kExitDiffer = 1,      // a comparison found differences (or changes since the last run)
  kExitUsage = 2,       // a usage error
  kExitUnreadable = 3,  // a file or a module could not be read, so nothing was compared
  kExitNotMade = 3,     // the dashboard or the push to the central copy could not be made
};

// Messages go to stderr; questions are answered by `assumeYes`, else asked
// on the terminal, else refused when stdin is not a terminal.
class TerminalUi : public UserInterface {
 public:
  bool assumeYes = false;
  std::string modulePath;  // from --path; ChooseModulePath returns it
  // --quiet: no progress on the terminal; a failure is still explained.
  bool quiet = false;

  MsgResult Show(const UserMessage& message) override;
  void BeginBusy() override {}
  void EndBusy() override {}
  std::optional<std::string> ChooseModulePath() override;
  bool Progress(const ProgressStep& step) override;
  void EndProgress() override;

 private:
  bool progressShown_ = false;
};

struct CliContext {
  const ModuleVariant* variant = nullptr;
  ChannelFactory channels;  // the ENET and SIM drivers, as the entry point bound them
  TerminalUi ui;
  int exitCode = kExitOk;
  bool force = false;  // --force: go on with a file read only in part
};

// Each subsystem registers its commands; the callbacks set ctx.exitCode.
void RegisterConfigCommands(CLI::App& app, CliContext& ctx);
void RegisterLogixCommands(CLI::App& app, CliContext& ctx);
void RegisterLinkCommands(CLI::App& app, CliContext& ctx);
void RegisterBrowseCommand(CLI::App& app, CliContext& ctx);
void RegisterCompareCommands(CLI::App& app, CliContext& ctx);
void RegisterReportCommands(CLI::App& app, CliContext& ctx);
void RegisterPlantCommands(CLI::App& app, CliContext& ctx);

// The plant form of `verify` (--devices FILE --against DIR) beside its
// single-module form (--path P FILE). The function returned runs the plant
// form when its options were given and tells whether it did; it refuses a
// `verify` given neither form.
std::function<bool()> AddPlantVerifyOptions(CLI::App& verify, CliContext& ctx, CLI::Option* path,
                                            CLI::Option* file, const bool& quiet);

int Run(const ModuleVariant& variant, ChannelFactory channels, int argc, char** argv);

}  // namespace krn::cli
