// The backup of a plant: each module of the program's kind that a run finds
// is saved as DIR/<stem>-slot<N>.<lkw|pcw> (see backup_file_name.h), written
// atomically and only once every read of the module has succeeded, so a
// backup file is always a whole configuration: the new one, or the one that
// was there. Only regular files of DIR are written: a link or any other
// file at a backup's name is refused, never followed nor opened. The manifest (DIR/manifest.csv)
// gets one row per module found or device tried, in list order:
//   path,product name,serial number,Cfg Id,result,time
// result is "ok", "failed: <why>", "unreachable: <why>", "stopped" or
// "no module"; serial number and Cfg Id are 8 hex digits; time is UTC,
// 2024-05-01T12:34:56Z.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/file_status.h"
#include "plant/backup_file_name.h"
#include "plant/plant_run.h"

namespace krn {

inline constexpr const char* kManifestName = "manifest.csv";

// The manifest's header row, and the rows of one finished device; each row
// ends in CR LF.
std::string ManifestHeader();
std::string ManifestRows(const PlantDevice& device, const DeviceOutcome& outcome);

// "2024-05-01T12:34:56Z".
std::string UtcTimeText(std::chrono::system_clock::time_point time);

// A CSV field for the sheet an engineer opens: a text that starts with
// = + - @, TAB or CR gets a leading apostrophe (a spreadsheet would take it
// as a formula), every control character becomes a blank (so each row is one
// line), and the field is quoted (its quotes doubled) when it holds a comma
// or a quote.
std::string CsvField(const std::string& text);

// Why a file of the backup folder was not written: "<name> is a link",
// "<name> is not a regular file", or the file-error text of `path`.
std::string BackupFileErrorText(const FileStatus& status, const std::string& name,
                                const std::string& path);

struct BackupCounts {
  std::size_t devicesDone = 0;
  std::size_t devicesUnreachable = 0;
  std::size_t devicesWithoutModule = 0;
  std::size_t modulesSaved = 0;
  std::size_t modulesFailed = 0;
  std::size_t stopped = 0;  // devices and modules the stop cut short
};

class PlantBackup : public PlantTask {
 public:
  PlantBackup(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
              std::string dir);

  void AfterRead(const ConfigImage& image, ModuleOutcome& outcome) override;
  void DeviceDone(const DeviceOutcome& outcome) override;

  // Header and the rows of every device done so far, in list order.
  std::string ManifestText() const;
  const BackupCounts& counts() const { return counts_; }

  // Told of each finished device after its rows were taken (serialised).
  std::function<void(const DeviceOutcome&)> onDevice;

 private:
  const std::vector<PlantDevice>& devices_;
  const ModuleVariant& variant_;
  std::string dir_;
  std::map<std::size_t, std::string> rows_;  // by device index
  BackupCounts counts_;
};

}  // namespace krn
