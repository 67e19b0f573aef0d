/*
 * Gives the commands one way to read and write files, with "-" naming standard input or output.
 * Configurations are loaded and saved through a ConfigDocument, so a file gets the same checks and
 * messages as in the configurator. The reader's findings are listed here instead, and a
 * FindingsPolicy decides whether the command goes on. Every failure goes through Refuse or the
 * document's own message, and sets ctx.exitCode to kExitRefused.
 */
#include "cli/cli_files.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/atomic_file.h"
#include "config/configfile.h"
#include "config/document.h"
#include "config/input_file.h"
#include "util/platform/console.h"
#include "util/platform/file_descriptor.h"

namespace krn::cli {

namespace {

// How findings and errors name standard input.
constexpr const char* kStandardInputName = "(standard input)";
// A file of garbage can give thousands of findings; the first ones tell.
constexpr std::size_t kMaxFindingsShown = 100;

bool IsStandardStream(const std::string& path) {
  return path == kStandardStream;
}

std::string ShownName(const std::string& path) {
  return IsStandardStream(path) ? kStandardInputName : path;
}

// All findings go out in one message, the first 100 as lines. With 250 findings, 100 lines are
// followed by "NAME: 150 more findings are not shown".
void ShowFindings(CliContext& ctx, const std::string& name, const ReadFindings& findings) {
  std::string text;
  for (std::size_t i = 0; i < findings.size() && i < kMaxFindingsShown; ++i)
    text += (i == 0 ? "" : "\n") + FindingLine(name, findings[i]);
  if (findings.size() > kMaxFindingsShown)
    text += "\n" + name + ": " + std::to_string(findings.size() - kMaxFindingsShown) +
            " more findings are not shown";
  ctx.ui.Tell(text, MsgIcon::Exclamation);
}

// A folder named where a file is wanted: the system's "access denied" would
// send the user looking for a permission.
std::string FolderGivenText(const std::string& name) {
  return name + " is a folder, not a file.";
}

bool WriteStandardOutput(CliContext& ctx, std::string_view content) {
  // Flushed first, because the content goes straight to the descriptor and must not come before
  // text already buffered by stdio.
  std::fflush(stdout);
  const char* data = content.data();
  std::size_t left = content.size();
  // Loops because a write may take only part of the bytes; an interrupted write is retried, and
  // any other error refuses the command.
  while (left > 0) {
    const std::ptrdiff_t n = platform::WriteAsIs(platform::kStdoutFd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Refuse(ctx, std::string("Writing to standard output failed: ") + std::strerror(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Always returns false.
bool Refuse(CliContext& ctx, const std::string& text) {
  ctx.ui.Tell(text, MsgIcon::Exclamation);
  ctx.exitCode = kExitRefused;
  return false;
}

std::optional<ConfigImage> LoadConfigForCommand(CliContext& ctx, const std::string& path,
                                                FindingsPolicy policy) {
  ConfigDocument doc(*ctx.variant, ctx.ui);
  // The command line lists every finding itself, with its line.
  doc.tellWhereReadingStopped = false;
  const std::string name = ShownName(path);
  if (!(IsStandardStream(path) ? doc.OpenStandardInput(name) : doc.OpenConfiguration(path))) {
    ctx.exitCode = kExitRefused;  // the document has shown why
    return std::nullopt;
  }
  const ReadFindings& findings = doc.LastReadFindings();
  // A clean read returns the image whatever the policy.
  if (findings.empty()) return doc.Image();
  ShowFindings(ctx, name, findings);
  // Report falls through to the last return and goes on with the image it read; --force does the
  // same for RefuseUnlessForced.
  if (policy == FindingsPolicy::Refuse) {
    Refuse(ctx, name + " was not read as it is written (see above). Correct the file.");
    return std::nullopt;
  }
  if (policy == FindingsPolicy::RefuseUnlessForced && !ctx.force) {
    Refuse(ctx, name +
                    " was not read as it is written (see above), so the command changed "
                    "nothing.\nCorrect the file, or add --force to go on with what was read.");
    return std::nullopt;
  }
  return doc.Image();
}

std::unique_ptr<ConfigDocument> LoadDocumentForCommand(CliContext& ctx, const std::string& path) {
  // Uses the default policy, RefuseUnlessForced, and copies the image into a fresh document owned
  // by the caller.
  auto image = LoadConfigForCommand(ctx, path);
  if (!image) return nullptr;
  auto doc = std::make_unique<ConfigDocument>(*ctx.variant, ctx.ui);
  doc->Image() = *image;
  return doc;
}

bool SaveConfigForCommand(CliContext& ctx, const ConfigImage& image, const std::string& inputPath,
                          const std::string& outPath) {
  // With no -o, a configuration read from "-" is written to standard output.
  const std::string& target = outPath.empty() ? inputPath : outPath;
  if (IsStandardStream(target)) return WriteStandardOutput(ctx, ConfigFileText(image));
  ConfigDocument doc(*ctx.variant, ctx.ui);
  doc.Image() = image;
  if (!doc.SaveConfiguration(target)) {
    ctx.exitCode = kExitRefused;
    return false;
  }
  return true;
}

bool WriteTextFileForCommand(CliContext& ctx, const std::string& path, std::string_view content) {
  if (IsStandardStream(path)) return WriteStandardOutput(ctx, content);
  // EISDIR gets the folder message instead of the system's text.
  if (const FileStatus status = WriteFileAtomically(path, content); !status.ok())
    return Refuse(ctx,
                  status.error == EISDIR ? FolderGivenText(path) : FileErrorText(status, path));
  return true;
}

// Reads at most about `maxBytes` (1u << 20 = 1048576 by default) from a file or standard input. A
// folder, any other read error and a file too large are refused in that order, each with its own
// message.
std::optional<std::string> ReadFileForCommand(CliContext& ctx, const std::string& path,
                                              std::size_t maxBytes) {
  std::string content;
  FileStatus status;
  if (IsStandardStream(path)) {
    InputFile input;
    status = input.OpenStandardInput();
    if (status.ok()) status = ReadHead(input.Fd(), content, maxBytes);
  } else {
    status = ReadFileHead(path, content, maxBytes);
  }
  const std::string name = ShownName(path);
  if (status.error == EISDIR) {
    Refuse(ctx, FolderGivenText(name));
    return std::nullopt;
  }
  // Too large is one message, however much too large.
  if (!status.ok() && status.error != kFileTooLarge) {
    Refuse(ctx, FileErrorText(status, name));
    return std::nullopt;
  }
  // Content longer than `maxBytes` is refused even when the read itself reported no error.
  if (!status.ok() || content.size() > maxBytes) {
    Refuse(ctx, name + " is larger than " + std::to_string(maxBytes) +
                    " bytes and cannot be the file this command expects.");
    return std::nullopt;
  }
  return content;
}

CLI::Option* AddOutputOption(CLI::App& command, std::string& outPath, bool required) {
  auto* option = command.add_option(
      "-o,--output", outPath,
      std::string(required ? "File to write" : "File to write (default: write back to the input)") +
          "; - writes to standard output");
  option->type_name("OUT");
  // When it is not required, the help text tells that the default is to write back to the input.
  if (required) option->required();
  return option;
}

CLI::Option* AddForceFlag(CLI::App& command, CliContext& ctx) {
  // Sets ctx.force, which LoadConfigForCommand checks for the RefuseUnlessForced policy.
  return command.add_flag(
      "--force", ctx.force,
      "Go on with a configuration file that the reader had to guess or cut (it says what)");
}

}  // namespace krn::cli
