// The document's GUI-free behaviour: one ConfigImage held by value, the
// modified flag, the file path, and the new/open/save entry points. The Qt
// document classes (CMyLookwellDoc / CMyPacewellDoc) wrap this object.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "config/file_status.h"
#include "config/image.h"
#include "config/line_reader.h"
#include "config/module_variant.h"
#include "config/read_findings.h"
#include "config/user_interface.h"

namespace krn {

class ConfigDocument {
 public:
  ConfigDocument(const ModuleVariant& variant, UserInterface& ui);

  const ModuleVariant& Variant() const { return *variant_; }
  UserInterface& Ui() { return *ui_; }

  ConfigImage& Image() { return image_; }
  const ConfigImage& Image() const { return image_; }

  bool IsModified() const { return modified_; }
  void SetModified(bool modified = true) {
    const bool changed = modified != modified_;
    modified_ = modified;
    if (changed && modifiedChanged) modifiedChanged();
  }

  // Empty until the configuration was opened from or saved to a file.
  const std::string& FilePath() const { return filePath_; }
  // "Untitled" or the file's name.
  std::string Title() const;

  // The empty configuration: no file, not modified, CfgId 0.
  bool NewConfiguration();
  // True when the document now holds the file. A file that cannot be opened
  // is reported and leaves the document as it was; one that fails while
  // being read is reported and leaves the empty "Untitled" configuration. A
  // file without a configuration header is refused with string 152 and
  // leaves the document as it was. A read that stopped early is reported
  // with string 152 and where it stopped; the open then succeeds with what
  // was read, the document modified and SaveNeedsName() set.
  bool OpenConfiguration(const std::string& path);
  // The same for a configuration on standard input, shown as `name`.
  bool OpenStandardInput(const std::string& name);
  // Saves atomically: a failed save is reported, leaves an existing file
  // exactly as it was and never leaves a new one behind, so Save As and the
  // first save of an untitled configuration need nothing extra.
  bool SaveConfiguration(const std::string& path);

  // True when the last open or serialisation met a format error (string 152
  // was shown), so a caller can tell a partly read configuration.
  bool LastFormatError() const { return formatError_; }
  // What the last open or serialisation had to guess or cut, each with its
  // line number (configfile.h); empty after a clean read.
  const ReadFindings& LastReadFindings() const { return findings_; }
  // True after an open that read its file only in part, until the next save
  // or new configuration: the first Save asks for a file name (proposing the
  // same one), so the damaged file is replaced only after the user agreed.
  bool SaveNeedsName() const { return saveNeedsName_; }
  // Whether string 152 says where reading stopped (true); a caller that
  // lists every finding itself clears it. A file without a header is always
  // told so.
  bool tellWhereReadingStopped = true;

  // Where the document meets the rest of the program (the main frame sets
  // these; until then they do nothing).
  std::function<void()> disableExportTags;
  std::function<void()> enableExportTags;
  std::function<void()> closeModuleLink;
  // SetModified changed the flag (the window's title shows it).
  std::function<void()> modifiedChanged;

  // Enables Export Tags when the configuration now allows it (after an
  // open, an upload or an allocation; nothing else ever enables it).
  void OfferExportTags();

 private:
  const ModuleVariant* variant_;
  UserInterface* ui_;
  ConfigImage image_{};
  bool modified_ = false;
  bool formatError_ = false;
  bool saveNeedsName_ = false;
  ReadFindings findings_;
  std::string filePath_;

  bool OpenFrom(int fd, const FileStatus& opened, const std::string& path);
  void LoadFrom(ChunkedLineReader& lines);
  void MakeEmpty();
  void ReportFileError(const FileStatus& status, const std::string& path);
};

}  // namespace krn
