#include "plant/verify_backups.h"

#include <filesystem>

#include "config/configfile.h"
#include "config/document.h"
#include "config/null_ui.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

// A message of the document (which may take several lines) as one line.
std::string OneLineText(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!line.empty()) line += "; ";
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

FolderBackups::FolderBackups(std::string dir, const ModuleVariant& variant)
    : dir_(std::move(dir)), variant_(variant) {}

std::vector<std::string> FolderBackups::Names() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(dir_), ec))
    names.push_back(platform::Utf8FromPath(entry.path().filename()));
  return names;
}

bool FolderBackups::Has(const std::string& name) const {
  return fs::exists(platform::PathFromUtf8(Describe(name)));
}

std::string FolderBackups::Describe(const std::string& name) const {
  return platform::Utf8FromPath(platform::PathFromUtf8(dir_) / name);
}

BackupRead FolderBackups::Read(const std::string& name) const {
  NullUi ui;  // keeps the reason the document shows while the file is read
  ConfigDocument backup(variant_, ui);
  backup.tellWhereReadingStopped = false;
  BackupRead read;
  if (!backup.OpenConfiguration(Describe(name))) {
    read.reason = OneLineText(ui.LastText());
    return read;
  }
  if (!backup.LastReadFindings().empty()) {
    read.findings = backup.LastReadFindings();
    return read;
  }
  if (backup.LastFormatError()) {
    read.reason = OneLineText(ui.LastText());
    return read;
  }
  read.image = backup.Image();
  return read;
}

BackupRead ReadBackupText(const std::optional<std::string>& text, const ModuleVariant& variant) {
  BackupRead read;
  if (!text) return read;
  ConfigImage image;
  ReadResult result = ReadConfigFile(*text, image, variant);
  if (result.formatError) return read;
  if (!result.findings.empty()) {
    read.findings = std::move(result.findings);
    return read;
  }
  read.image = std::move(image);
  return read;
}

}  // namespace krn
