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

// Opens a configuration file as Open File does. A file error or a format
// error (string 152) is shown and refuses the command: a command never goes
// on with a configuration that was read only in part.
std::optional<ConfigImage> LoadConfigForCommand(CliContext& ctx, const std::string& path);

// The same, in a document of its own, for the offline commands.
std::unique_ptr<ConfigDocument> LoadDocumentForCommand(CliContext& ctx, const std::string& path);

// Saves `image` as Save File does, atomically: to `outPath`, or back to
// `inputPath` when `outPath` is empty. A failure is shown and refuses the
// command; the previous file is then untouched and no new file is left.
bool SaveConfigForCommand(CliContext& ctx, const ConfigImage& image, const std::string& inputPath,
                          const std::string& outPath);

// Writes any text file (a tag export, for instance) atomically; a failure is
// shown with the file-error texts and refuses the command.
bool WriteTextFileForCommand(CliContext& ctx, const std::string& path, std::string_view content);

// Reads a whole (small) file; failures as above. `maxBytes` guards against
// being handed a huge file by mistake.
std::optional<std::string> ReadFileForCommand(CliContext& ctx, const std::string& path,
                                              std::size_t maxBytes = 1u << 20);

// The common `-o,--output OUT` option.
CLI::Option* AddOutputOption(CLI::App& command, std::string& outPath, bool required = false);

}  // namespace krn::cli
