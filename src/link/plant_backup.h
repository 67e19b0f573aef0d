// The backup of a plant: each module of the program's kind that a run finds
// is saved as DIR/<stem>-slot<N>.<lkw|pcw> (see device_list.h), written
// atomically and only once every read of the module has succeeded, so a
// backup file is always a whole configuration: the new one, or the one that
// was there. The manifest (DIR/manifest.csv) gets one row per module found
// or device tried, in list order:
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

#include "link/plant_run.h"

namespace krn {

inline constexpr const char* kManifestName = "manifest.csv";

// The manifest's header row, and the rows of one finished device; each row
// ends in CR LF.
std::string ManifestHeader();
std::string ManifestRows(const PlantDevice& device, const DeviceOutcome& outcome);

// "2024-05-01T12:34:56Z".
std::string UtcTimeText(std::chrono::system_clock::time_point time);

// A CSV field, quoted (and its quotes doubled) when it holds a comma, a quote
// or a line break.
std::string CsvField(const std::string& text);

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
