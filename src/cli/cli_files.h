// Configuration files as the commands meet them: load one with the
// document's own open (same checks, same messages), write one atomically,
// and refuse a command with the system's message. Every failure is shown
// through ctx.ui (stderr) and sets ctx.exitCode to kExitRefused.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli_context.h"
#include "config/document.h"
#include "config/image.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace krn::cli {

// Shows `text` (exclamation, OK) and marks the command refused. Returns false
// so that callers can write `return Refuse(ctx, "...");`.
bool Refuse(CliContext& ctx, const std::string& text);

// The path that names standard input (for FILE) or standard output (for -o).
inline constexpr std::string_view kStandardStream = "-";

// What a command does when the reader had to guess or cut (read_findings.h).
enum class FindingsPolicy {
  Report,              // show the findings and go on (show, signature)
  RefuseUnlessForced,  // show them and refuse, unless --force was given
  Refuse               // show them and refuse: the command only reads and has no --force
};

// Opens a configuration file as Open File does ("-": standard input). A file
// error is shown and refuses the command. The reader's findings are shown as
// "FILE:LINE: text"; then `policy` decides, so that a command never writes or
// sends a configuration that was read only in part unless told to.
std::optional<ConfigImage> LoadConfigForCommand(
    CliContext& ctx, const std::string& path,
    FindingsPolicy policy = FindingsPolicy::RefuseUnlessForced);

// The same, in a document of its own, for the offline commands.
std::unique_ptr<ConfigDocument> LoadDocumentForCommand(CliContext& ctx, const std::string& path);

// Saves `image` as Save File does, atomically: to `outPath`, or back to
// `inputPath` when `outPath` is empty; "-" writes to standard output. A
// failure is shown and refuses the command; the previous file is then
// untouched and no new file is left.
bool SaveConfigForCommand(CliContext& ctx, const ConfigImage& image, const std::string& inputPath,
                          const std::string& outPath);

// Writes any text file (a tag export, for instance) atomically, or to
// standard output for "-"; a failure is shown with the file-error texts and
// refuses the command.
bool WriteTextFileForCommand(CliContext& ctx, const std::string& path, std::string_view content);

// Reads a whole (small) file, or standard input for "-"; failures as above.
// `maxBytes` guards against being handed a huge file by mistake.
std::optional<std::string> ReadFileForCommand(CliContext& ctx, const std::string& path,
                                              std::size_t maxBytes = 1u << 20);

// The common `-o,--output OUT` option.
CLI::Option* AddOutputOption(CLI::App& command, std::string& outPath, bool required = false);

// The common `--force` flag of the commands that refuse a file the reader had
// to guess or cut.
CLI::Option* AddForceFlag(CLI::App& command, CliContext& ctx);

}  // namespace krn::cli
