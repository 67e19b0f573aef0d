#include "shell/settings_store.h"

#include <QSettings>

#include "link/module_path.h"
#include "link/path_text.h"

namespace krn::shell {
namespace {

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kExportTagsSection = "Export Tags";
constexpr const char* kIoListSection = "I/O List";
// The path dialog's browser (CRSWho).
constexpr const char* kPathDialogSection = "RSWho";
constexpr const char* kLastModulePathValue = "LastModulePath";
constexpr const char* kBrowseDevicesValue = "EnetDevices";
constexpr int kLastChassisSlot = ModulePath::kLastSlot;

int ReadInt(const QSettings& s, const char* key, int fallback) {
  bool ok = false;
  const int v = s.value(QLatin1String(key)).toInt(&ok);
  return ok ? v : fallback;
}

}  // namespace

SettingsStore::SettingsStore(QString applicationName)
    : applicationName_(std::move(applicationName)) {}

std::unique_ptr<QSettings> SettingsStore::Section(const char* section) const {
  auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QLatin1String(kSettingsRoot), applicationName_);
  s->beginGroup(QLatin1String(section));
  return s;
}

WindowRect SettingsStore::ReadWindowRect() const {
  const auto s = Section(kSettingsSection);
  const WindowRect d;
  return {ReadInt(*s, "WinMinX", d.minX), ReadInt(*s, "WinMinY", d.minY),
          ReadInt(*s, "WinMaxX", d.maxX), ReadInt(*s, "WinMaxY", d.maxY)};
}

void SettingsStore::WriteWindowRect(const WindowRect& rect) const {
  const auto s = Section(kSettingsSection);
  s->setValue(QStringLiteral("WinMinX"), rect.minX);
  s->setValue(QStringLiteral("WinMinY"), rect.minY);
  s->setValue(QStringLiteral("WinMaxX"), rect.maxX);
  s->setValue(QStringLiteral("WinMaxY"), rect.maxY);
}

std::optional<int> SettingsStore::ReadSlot(const char* section) const {
  const auto s = Section(section);
  const int slot = ReadInt(*s, "ModuleSlot", -1);
  if (slot >= 0 && slot <= kLastChassisSlot) return slot;
  return std::nullopt;
}

void SettingsStore::WriteSlot(const char* section, int slot) const {
  const auto s = Section(section);
  s->setValue(QStringLiteral("ModuleSlot"), slot);
}

int SettingsStore::ReadExportTagsSlot() const {
  // The module the user last chose is the likeliest one to export for.
  return ReadSlot(kExportTagsSection).value_or(ReadRememberedModuleSlot().value_or(0));
}

void SettingsStore::WriteExportTagsSlot(int slot) const {
  WriteSlot(kExportTagsSection, slot);
}

int SettingsStore::ReadIoListSlot() const {
  return ReadSlot(kIoListSection).value_or(ReadRememberedModuleSlot().value_or(0));
}

void SettingsStore::WriteIoListSlot(int slot) const {
  WriteSlot(kIoListSection, slot);
}

QString SettingsStore::ReadLastModulePath() const {
  const auto s = Section(kPathDialogSection);
  return s->value(QLatin1String(kLastModulePathValue)).toString();
}

void SettingsStore::WriteLastModulePath(const QString& pathText) const {
  const auto s = Section(kPathDialogSection);
  s->setValue(QLatin1String(kLastModulePathValue), pathText);
}

QStringList SettingsStore::ReadBrowseDevices() const {
  const auto s = Section(kPathDialogSection);
  return s->value(QLatin1String(kBrowseDevicesValue)).toStringList();
}

void SettingsStore::WriteBrowseDevices(const QStringList& devices) const {
  const auto s = Section(kPathDialogSection);
  s->setValue(QLatin1String(kBrowseDevicesValue), devices);
}

std::optional<int> SettingsStore::ReadRememberedModuleSlot() const {
  const auto parts = ParsePathText(ReadLastModulePath().toStdString());
  if (!parts || !parts->slot || *parts->slot > static_cast<unsigned>(kLastChassisSlot))
    return std::nullopt;
  return static_cast<int>(*parts->slot);
}

QStringList SettingsStore::ReadRecentFiles(int count) const {
  const auto s = Section(kRecentSection);
  QStringList files;
  for (int i = 1; i <= count; ++i) {
    const QString path = s->value(QStringLiteral("File%1").arg(i)).toString();
    if (!path.isEmpty()) files.append(path);
  }
  return files;
}

void SettingsStore::WriteRecentFiles(const QStringList& files, int count) const {
  const auto s = Section(kRecentSection);
  for (int i = 1; i <= count; ++i) {
    const QString key = QStringLiteral("File%1").arg(i);
    if (i <= files.size())
      s->setValue(key, files[i - 1]);
    else
      s->remove(key);
  }
}

}  // namespace krn::shell
