// Where the plant verify finds each module's backup: a folder that `backup`
// filled (FolderBackups), or the files of a history's last run (the command
// line's own source). Each backup is looked up by the name BackupFileName
// gives it and read into a BackupRead, which the verify's decisions take.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/image.h"
#include "config/module_variant.h"
#include "config/read_findings.h"

namespace krn {

// What reading one backup gave.
struct BackupRead {
  // The whole configuration; nullopt when the backup could not be read.
  std::optional<ConfigImage> image;
  // Why it could not be read (one line); empty when the reader gave no
  // reason ("<where> could not be read" is said then).
  std::string reason;
  // What the reader had to guess or cut: such a backup is no baseline to
  // compare with, whatever image it gave.
  ReadFindings findings;
};

class BackupSource {
 public:
  virtual ~BackupSource() = default;
  // The file names of the backups there (other files among them are
  // skipped by the name's form).
  virtual std::vector<std::string> Names() const = 0;
  virtual bool Has(const std::string& name) const = 0;
  // Called from the run's workers, for different names at once.
  virtual BackupRead Read(const std::string& name) const = 0;
  // How the rows name a backup's place: its path, or "<dir>: <site>/<name>".
  virtual std::string Describe(const std::string& name) const = 0;
};

// The backups of a folder, read as Open Config reads a file (the reason of
// a file that cannot be read is the one the document gives).
class FolderBackups : public BackupSource {
 public:
  FolderBackups(std::string dir, const ModuleVariant& variant);

  std::vector<std::string> Names() const override;
  bool Has(const std::string& name) const override;
  BackupRead Read(const std::string& name) const override;
  std::string Describe(const std::string& name) const override;

 private:
  std::string dir_;
  const ModuleVariant& variant_;
};

// A backup's text as `backup` saved it (nullopt when it could not be had),
// read as a backup folder's file is: a file the reader could not take whole
// is unreadable, one it had to guess or cut gives its findings.
BackupRead ReadBackupText(const std::optional<std::string>& text, const ModuleVariant& variant);

}  // namespace krn
