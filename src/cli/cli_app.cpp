/*
 * Holds the terminal user interface and the command-line entry point. Run binds the build's
 * variant and channel drivers into one CliContext, lets every subsystem register its subcommands
 * on it, and parses the arguments, which runs the chosen command's callback. The callbacks report
 * through ctx.ui and leave their outcome in ctx.exitCode, which Run returns. TerminalUi keeps one
 * progress line on stderr and closes it before any message or at the end of the run.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "cli/backup_history_hook.h"
#include "cli/cli_context.h"
#include "util/platform/console.h"

namespace krn::cli {

namespace {

// Casting to unsigned char first keeps std::tolower defined for bytes above 127.
std::string Lowercase(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

MsgResult TerminalUi::Show(const UserMessage& message) {
  // Ends an open progress line first, so the message starts on a line of its own.
  EndProgress();
  if (!message.title.empty()) std::cerr << message.title << ": ";
  std::cerr << message.text << '\n';
  const MsgButtons buttons = message.buttons;
  if (buttons == MsgButtons::Ok) return MsgResult::Ok;
  // Refusals end the command whatever the answer: no need to wait for one.
  if (message.kind == MessageKind::Refusal) return MsgResult::Cancel;
  // YesNoCancel questions get Yes and OK/Cancel ones get OK.
  if (assumeYes) return buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
  // With no terminal to ask, the question is declined rather than waiting on stdin.
  if (!platform::IsTerminal(platform::kStdinFd)) return MsgResult::Cancel;
  std::cerr << "Continue? [y/N] " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // Only an answer starting with y or Y accepts; an empty line or end of input declines.
  const bool yes = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
  if (buttons == MsgButtons::YesNoCancel) return yes ? MsgResult::Yes : MsgResult::Cancel;
  return yes ? MsgResult::Ok : MsgResult::Cancel;
}

std::optional<std::string> TerminalUi::ChooseModulePath() {
  if (modulePath.empty()) return std::nullopt;
  return modulePath;
}

bool TerminalUi::Progress(const ProgressStep& step) {
  // Always returns true, so progress never asks the caller to stop.
  if (quiet || !platform::IsTerminal(platform::kStderrFd)) return true;
  if (step.total > 0)
    std::fprintf(stderr, "\r%s: %d/%d   ", step.text.c_str(), step.done, step.total);
  else
    std::fprintf(stderr, "\r%s: %d   ", step.text.c_str(), step.done);
  std::fflush(stderr);
  progressShown_ = true;
  return true;
}

void TerminalUi::EndProgress() {
  if (progressShown_) std::fputs("\n", stderr);
  progressShown_ = false;
}

int Run(const ModuleVariant& variant, ChannelFactory channels, int argc, char** argv) {
  CliContext ctx;
  ctx.variant = &variant;
  ctx.channels = std::move(channels);
  CLI::App app{variant.programName + " command-line companion: offline and online jobs of the " +
                   variant.programName + " configurator (KRN-735 " + variant.modeWord + " module)",
               Lowercase(variant.programName) + "-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", variant.fileVersion);
  app.add_flag("-y,--yes", ctx.ui.assumeYes,
               "Answer OK to every question (for example before addresses are cleared)");
  // Common options such as --yes may also stand after the command's name.
  app.fallthrough();

  RegisterConfigCommands(app, ctx);
  RegisterLogixCommands(app, ctx);
  RegisterLinkCommands(app, ctx);
  RegisterBrowseCommand(app, ctx);
  RegisterCompareCommands(app, ctx);
  RegisterReportCommands(app, ctx);
  RegisterPlantCommands(app, ctx);
  RegisterHistoryCommands(app, ctx);
  RegisterDashboardCommand(app, ctx);
  RegisterPlantRunCommand(app, ctx);

  try {
    // Parsing also runs the chosen subcommand's callback, which sets ctx.exitCode.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version also arrive as ParseError; app.exit prints them and returns 0, so they
    // end with kExitOk, and any real error ends with kExitUsage.
    const int rc = app.exit(e);
    return rc == 0 ? kExitOk : kExitUsage;
  }
  // Closes a progress line a command left open, so the shell prompt starts on a fresh line.
  ctx.ui.EndProgress();
  return ctx.exitCode;
}

}  // namespace krn::cli
