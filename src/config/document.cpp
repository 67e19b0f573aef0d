#include "config/document.h"

#include <filesystem>
#include <istream>
#include <ostream>

#include "config/atomic_file.h"
#include "config/command_gates.h"
#include "config/configfile.h"
#include "config/input_file.h"
#include "config/messages.h"
#include "config/racks.h"
#include "util/platform/utf8_paths.h"

namespace krn {

ConfigDocument::ConfigDocument(const ModuleVariant& variant, UserInterface& ui)
    : variant_(&variant), ui_(&ui) {
  ClearImage(image_, variant);
}

std::string ConfigDocument::Title() const {
  if (filePath_.empty()) return "Untitled";
  // The file's name without its folder; on Windows after "\\" or "/".
  return platform::Utf8FromPath(platform::PathFromUtf8(filePath_).filename());
}

void ConfigDocument::MakeEmpty() {
  filePath_.clear();
  modified_ = false;
  ClearImage(image_, *variant_);
  if (disableExportTags) disableExportTags();
}

void ConfigDocument::OfferExportTags() {
  if (enableExportTags && ExportTagsMayRun(image_)) enableExportTags();
}

bool ConfigDocument::NewConfiguration() {
  formatError_ = false;
  saveNeedsName_ = false;
  findings_.clear();
  MakeEmpty();
  return true;
}

void ConfigDocument::ReportFileError(const FileStatus& status, const std::string& path) {
  ui_->Tell(FileErrorText(status, path), MsgIcon::Exclamation);
}

void ConfigDocument::LoadFrom(ChunkedLineReader& lines) {
  formatError_ = false;
  findings_.clear();
  ClearImage(image_, *variant_);
  if (lines.Empty()) return;  // an empty file is the empty configuration
  ReadResult result = ReadConfigFile(lines, image_, *variant_);
  if (!lines.Failed()) findings_ = std::move(result.findings);
  // A read that failed is a file error, reported by the caller instead.
  if (result.formatError && !lines.Failed()) {
    formatError_ = true;
    ui_->Show(msg::Numbered(MessageId::FileFormatError));
  }
}

bool ConfigDocument::OpenConfiguration(const std::string& path) {
  InputFile file;
  const FileStatus opened = file.Open(path);
  return OpenFrom(file.Fd(), opened, path);
}

bool ConfigDocument::OpenStandardInput(const std::string& name) {
  InputFile file;
  const FileStatus opened = file.OpenStandardInput();
  return OpenFrom(file.Fd(), opened, name);
}

bool ConfigDocument::OpenFrom(int fd, const FileStatus& opened, const std::string& path) {
  formatError_ = false;
  findings_.clear();
  if (!opened.ok()) {
    ReportFileError(opened, path);
    return false;  // the configuration in memory is untouched
  }

  // Read into a scratch image: a file that is no configuration at all
  // leaves the document as it was.
  FdLineReader lines(fd, kMaxInputFileSize);
  ConfigImage read{};
  ClearImage(read, *variant_);
  ReadResult result;
  if (!lines.Empty()) result = ReadConfigFile(lines, read, *variant_);
  if (lines.Failed()) {
    MakeEmpty();
    ReportFileError(FileStatus::Failed(FileStage::Read, lines.Error()), path);
    return false;
  }
  findings_ = std::move(result.findings);
  if (result.formatError) {
    formatError_ = true;
    UserMessage message = msg::Numbered(MessageId::FileFormatError);
    if (tellWhereReadingStopped || !result.headerFound)
      message.text += "\n\n" + msg::ReadStopped(path, findings_);
    ui_->Show(message);
    if (!result.headerFound) return false;
  }
  image_ = read;
  // What was read only in part differs from its file: modified, and saved
  // under a name the user confirms.
  modified_ = formatError_;
  saveNeedsName_ = formatError_;
  if (closeModuleLink) closeModuleLink();
  OfferExportTags();
  filePath_ = path;
  return true;
}

bool ConfigDocument::SaveConfiguration(const std::string& path) {
  std::string text;
  WriteConfigFile(image_, text);
  if (const FileStatus status = WriteFileAtomically(path, text); !status.ok()) {
    ReportFileError(status, path);
    return false;
  }
  modified_ = false;
  saveNeedsName_ = false;
  filePath_ = path;
  return true;
}

}  // namespace krn
