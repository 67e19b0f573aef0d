// The per-user settings of a desktop program: under the settings root
// "Brightmoor" and the program's name, the section "Settings" with the main
// window's restored rectangle, the section "Recent File List", the module
// slots of the offline dialogs and the path dialog's section "RSWho". Every
// setting of the desktop programs is read and written here.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace krn::shell {

inline constexpr const char* kSettingsRoot = "Brightmoor";

// The main window's restored rectangle: left, top, right, bottom.
struct WindowRect {
  int minX = 20;
  int minY = 20;
  int maxX = 480;
  int maxY = 450;
  bool operator==(const WindowRect&) const = default;
};

class SettingsStore {
 public:
  explicit SettingsStore(QString applicationName);

  // A value that is absent or not a number reads as its default.
  WindowRect ReadWindowRect() const;
  void WriteWindowRect(const WindowRect& rect) const;

  // Offline Export Tags: the module slot last given ("Export Tags",
  // "ModuleSlot"), 0 to 16; when none was given, the slot of the module
  // path last chosen, else 0.
  int ReadExportTagsSlot() const;
  void WriteExportTagsSlot(int slot) const;

  // The I/O List dialog's module slot, likewise ("I/O List", "ModuleSlot").
  int ReadIoListSlot() const;
  void WriteIoListSlot(int slot) const;

  // The module path of the last successful opening ("RSWho",
  // "LastModulePath"): the path dialog selects it the next time.
  QString ReadLastModulePath() const;
  void WriteLastModulePath(const QString& pathText) const;
  // The chassis slot of that path; none when it names no slot 0 to 16.
  std::optional<int> ReadRememberedModuleSlot() const;

  // The ENET devices the user added to the path dialog's browser ("RSWho",
  // "EnetDevices"), as stored.
  QStringList ReadBrowseDevices() const;
  void WriteBrowseDevices(const QStringList& devices) const;

  // "File1", "File2", most recent first; absent entries are skipped.
  QStringList ReadRecentFiles(int count) const;
  void WriteRecentFiles(const QStringList& files, int count) const;

 private:
  // The program's settings, opened at one section.
  std::unique_ptr<QSettings> Section(const char* section) const;
  std::optional<int> ReadSlot(const char* section) const;
  void WriteSlot(const char* section, int slot) const;

  QString applicationName_;
};

}  // namespace krn::shell
