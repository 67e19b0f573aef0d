/*
 * Saves each module that was read as an atomically written backup file, and builds the manifest
 * rows of each finished device. PlantRun calls AfterRead per module and DeviceDone per device
 * (under its mutex). DeviceDone stores rows by device index, so ManifestText lists devices in list
 * order whatever order the workers finish in. CsvField and UtcTimeText format the manifest's
 * cells.
 */
#include "plant/plant_backup.h"

#include <ctime>
#include <filesystem>
#include <string_view>

#include "config/atomic_file.h"
#include "config/configfile.h"
#include "util/format.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

// Zero-padded lowercase: 0x1A2B gives "00001a2b".
std::string Hex8(uint32_t value) {
  return Format("%08x", static_cast<unsigned>(value));
}

std::string Row(const std::string& path, const std::string& product, const std::string& serial,
                const std::string& cfgId, const std::string& result,
                std::chrono::system_clock::time_point time) {
  // Serial and Cfg Id are hex digits or empty, so they skip CsvField.
  return CsvField(path) + "," + CsvField(product) + "," + serial + "," + cfgId + "," +
         CsvField(result) + "," + UtcTimeText(time) + "\r\n";
}

std::string ModuleResult(const ModuleOutcome& m) {
  switch (m.status) {
    case ModuleStatus::Done: return "ok";
    case ModuleStatus::Failed: return "failed: " + m.text;
    case ModuleStatus::Stopped: return "stopped";
  }
  // Reached only by a status outside the three cases.
  return {};
}

}  // namespace

std::string BackupFileErrorText(const FileStatus& status, const std::string& name,
                                const std::string& path) {
  if (status.error == kFileIsLink) return name + " is a link";
  if (status.error == kFileNotRegular) return name + " is not a regular file";
  return FileErrorText(status, path);
}

std::string CsvField(const std::string& text) {
  std::string cell;
  // A spreadsheet takes a cell that starts so as a formula.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    cell += '\'';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    cell += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  // Quoting comes last, so `=A,B` becomes `"'=A,B"`.
  if (cell.find_first_of(",\"") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string UtcTimeText(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
#ifdef _WIN32
  // gmtime_s takes its arguments in the reverse order of gmtime_r.
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ManifestHeader() {
  return "path,product name,serial number,Cfg Id,result,time\r\n";
}

std::string ManifestRows(const PlantDevice& device, const DeviceOutcome& outcome) {
  const std::string devicePath = PlantDevicePath(device);
  switch (outcome.status) {
    case DeviceStatus::Unreachable:
      return Row(devicePath, "", "", "", "unreachable: " + outcome.error, outcome.finished);
    case DeviceStatus::Stopped: return Row(devicePath, "", "", "", "stopped", outcome.finished);
    case DeviceStatus::Done: break;
  }
  // A reached device with no module of the kind and no named empty slot gets a single row.
  if (outcome.modules.empty() && outcome.absentSlots.empty()) {
    return Row(devicePath, "", "", "", "no module", outcome.finished);
  }
  // Module rows and the named slots without a module, in slot order.
  std::string rows;
  auto absent = outcome.absentSlots.begin();
  // Assumes absentSlots ascends. Each call emits the absent slots below `slot`, so modules 2, 5
  // and absent 1, 3 give rows 1, 2, 3, 5.
  const auto absentUpTo = [&](int slot) {
    for (; absent != outcome.absentSlots.end() && *absent < slot; ++absent)
      rows += Row(PlantModulePath(device, *absent), "", "", "", "no module", outcome.finished);
  };
  for (const ModuleOutcome& m : outcome.modules) {
    absentUpTo(m.module.slot);
    const bool saved = m.status == ModuleStatus::Done;
    // A slot whose probe failed has no identity to show.
    const bool known = !m.module.probeFailed;
    rows += Row(m.module.path, m.module.identity.productName,
                known ? Hex8(m.module.identity.serialNumber) : "",
                saved && m.cfgId ? Hex8(*m.cfgId) : "", ModuleResult(m), m.finished);
  }
  // Flushes the absent slots after the last module.
  absentUpTo(kDeviceLastSlot + 1);
  return rows;
}

// Keeps references to `devices` and `variant`: both must outlive this object.
PlantBackup::PlantBackup(const std::vector<PlantDevice>& devices, const ModuleVariant& variant,
                         std::string dir)
    : devices_(devices), variant_(variant), dir_(std::move(dir)) {}

void PlantBackup::AfterRead(const ConfigImage& image, ModuleOutcome& outcome) {
  const std::string name =
      BackupFileName(devices_[outcome.module.device], outcome.module.slot, variant_);
  const std::string path = platform::Utf8FromPath(platform::PathFromUtf8(dir_) / name);
  // On failure the module turns Failed, so DeviceDone counts it in modulesFailed, not in
  // modulesSaved.
  if (const FileStatus status = WriteRegularFileAtomically(path, ConfigFileText(image));
      !status.ok()) {
    outcome.status = ModuleStatus::Failed;
    outcome.text = BackupFileErrorText(status, name, path);
    return;
  }
  outcome.text = name;
}

void PlantBackup::DeviceDone(const DeviceOutcome& outcome) {
  // Rows are stored before any count or callback, so onDevice sees them in ManifestText.
  rows_[outcome.index] = ManifestRows(devices_[outcome.index], outcome);
  ++counts_.devicesDone;
  if (outcome.status == DeviceStatus::Unreachable) ++counts_.devicesUnreachable;
  if (outcome.status == DeviceStatus::Stopped) ++counts_.stopped;
  // A device whose named slots all lacked a module also counts here.
  if (outcome.status == DeviceStatus::Done && outcome.modules.empty())
    ++counts_.devicesWithoutModule;
  for (const ModuleOutcome& m : outcome.modules) {
    if (m.status == ModuleStatus::Done) ++counts_.modulesSaved;
    if (m.status == ModuleStatus::Failed) ++counts_.modulesFailed;
    if (m.status == ModuleStatus::Stopped) ++counts_.stopped;
  }
  if (onDevice) onDevice(outcome);
}

// Devices not yet done have no rows.
std::string PlantBackup::ManifestText() const {
  std::string text = ManifestHeader();
  for (const auto& [index, rows] : rows_) text += rows;
  return text;
}

}  // namespace krn
