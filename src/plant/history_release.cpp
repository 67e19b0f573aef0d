/*
 * Records which module versions of a site are approved, and removes modules from a site, each as a
 * single commit through HistoryStore. Both operations read the head commit's release rows and the
 * site folder's files. They then map each stored file name back to a module path, update the rows,
 * and write the release file to the work tree and as a blob before committing. ReleaseModules
 * checks that every chosen file parses as a whole configuration before anything is written.
 * ForgetModule deletes the work-tree copy only after its commit succeeds. Both fail with `error`
 * set when the history has no commit yet.
 */
#include "plant/history_release.h"

#include <chrono>
#include <filesystem>
#include <map>

#include "config/atomic_file.h"
#include "config/configfile.h"
#include "plant/history_text.h"
#include "plant/plant_backup.h"
#include "util/format.h"
#include "util/platform/utf8_paths.h"

namespace krn {

namespace {

namespace fs = std::filesystem;

// Zero-padded to eight lower-case digits, so a Cfg Id of 0x1A2B prints as "00001a2b".
std::string Hex8(uint32_t value) {
  return Format("%08x", static_cast<unsigned>(value));
}

// The module path of each file of the kind in the site's folder: from the
// last manifest and the release rows (exact), else read back from the name.
std::map<std::string, std::string> PathsOfFiles(const HistoryStore& store, const std::string& head,
                                                const ModuleVariant& variant,
                                                const std::string& site,
                                                const std::map<std::string, ReleaseRow>& rows) {
  std::map<std::string, std::string> paths;
  const auto manifest = store.FileText(head, SitePath(site, HistoryManifestName(variant)));
  std::vector<std::string> known;
  // Release-row keys go into `known` first and manifest paths after them, so the loop below lets a
  // manifest path win when both name the same file.
  for (const auto& [path, row] : rows) known.push_back(path);
  if (manifest) {
    // Line by line: when no '\n' is left, find gives npos, min turns it into size(), and start =
    // size()+1 ends the loop, so a last line without a newline is still read.
    for (std::size_t start = 0; start < manifest->size();) {
      const std::size_t end = std::min(manifest->find('\n', start), manifest->size());
      const std::vector<std::string> fields = CsvFields(manifest->substr(start, end - start));
      if (!fields.empty()) known.push_back(fields.front());
      start = end + 1;
    }
  }
  // Paths whose file name cannot be derived are skipped; for a name reached twice, the later entry
  // in `known` replaces the earlier.
  for (const std::string& path : known)
    if (const auto name = BackupNameOfPath(path, variant)) paths[*name] = path;
  // Files that neither source named fall back to parsing the stored name; names that parse neither
  // way get no entry, and callers then use the bare file name.
  for (const auto& [name, blob] : store.Files(head, site)) {
    if (paths.count(name)) continue;
    if (const auto path = PathOfBackupName(name, variant)) paths[name] = *path;
  }
  return paths;
}

// A missing release file is not an error: `rows` keeps what the caller passed, which is empty at
// both call sites. Only an unparsable file fails, and the error names its path and the history
// folder.
bool LoadRows(const HistoryStore& store, const std::string& head, const std::string& site,
              std::map<std::string, ReleaseRow>& rows, std::string& error) {
  const std::string path = SitePath(site, kReleaseFileName);
  const auto text = store.FileText(head, path);
  if (!text) return true;
  std::string why;
  if (ParseReleaseFile(*text, rows, why)) return true;
  error = path + " in the history " + store.dir() + " cannot be read: " + why;
  return false;
}

std::string WorkTreeFile(const HistoryStore& store, const std::string& path) {
  // The history folder and the repository path are joined as platform paths, so UTF-8 names
  // survive on every platform.
  return platform::Utf8FromPath(platform::PathFromUtf8(store.dir()) / platform::PathFromUtf8(path));
}

// The release file written into the work tree and into the repository.
bool StoreRows(HistoryStore& store, const std::string& site,
               const std::map<std::string, ReleaseRow>& rows,
               std::vector<HistoryStore::Change>& changes, std::string& error) {
  const std::string path = SitePath(site, kReleaseFileName);
  const std::string text = ReleaseFileText(rows);
  const std::string file = WorkTreeFile(store, path);
  // The work-tree copy is written atomically first, then the same text is stored as a blob; if no
  // commit follows, the next OpenForWriting checks the work tree out again.
  if (!WritableHistoryFile(file, error)) return false;
  if (const FileStatus status = WriteFileAtomically(file, text); !status.ok()) {
    error = FileErrorText(status, file);
    return false;
  }
  const std::string blob = store.WriteText(text, error);
  if (blob.empty()) return false;
  // The change is only queued here; it becomes part of history when the caller passes `changes` to
  // Commit.
  changes.push_back({path, blob});
  return true;
}

std::string NoVersion(const std::string& module, const HistoryStore& store,
                      const HistoryEdit& edit) {
  return module + " has no version in the history " + store.dir() +
         (edit.site.empty() ? std::string() : " (site " + edit.site + ")");
}

}  // namespace

// A backslash marks a module path, which must map to a backup file name. Any other text must
// already parse as such a name and is returned unchanged. Anything else gives an empty name and an
// error.
std::string ModuleFileName(const std::string& module, const ModuleVariant& variant,
                           std::string& error) {
  if (module.find('\\') != std::string::npos) {
    if (const auto name = BackupNameOfPath(module, variant)) return *name;
  } else if (ParseBackupFileName(module, variant)) {
    return module;
  }
  error = "\"" + module + "\" is neither a module path (ENET\\ADDRESS\\Backplane\\SLOT) nor a " +
          variant.fileExtension + " file that backup names (<host>-slot<N>." +
          variant.fileExtension + ")";
  return {};
}

bool ReleaseModules(HistoryStore& store, const ModuleVariant& variant, const HistoryEdit& edit,
                    const std::vector<std::string>& modules, std::vector<std::string>& lines,
                    std::string& id, std::string& error) {
  const auto head = store.Head();
  if (!head) {
    error = "The history " + store.dir() + " holds no run yet: nothing to release";
    return false;
  }
  // Rows start from the head's release file, so rows of modules not released now are kept and
  // written back unchanged.
  std::map<std::string, ReleaseRow> rows;
  if (!LoadRows(store, *head, edit.site, rows, error)) return false;
  const std::map<std::string, std::string> files = store.Files(*head, edit.site);
  const std::map<std::string, std::string> paths =
      PathsOfFiles(store, *head, variant, edit.site, rows);
  std::vector<std::string> names;
  // With no modules given, every file directly in the site folder whose name parses as a backup
  // name is released; files of other kinds are left out.
  if (modules.empty()) {
    for (const auto& [name, blob] : files)
      if (ParseBackupFileName(name, variant)) names.push_back(name);
    if (names.empty()) {
      error = "The history " + store.dir() + " holds no " + variant.fileExtension + " file" +
              (edit.site.empty() ? std::string() : " of site " + edit.site);
      return false;
    }
  }
  // The first module that cannot be named or has no file in the head commit stops the call before
  // anything is written or committed.
  for (const std::string& module : modules) {
    const std::string name = ModuleFileName(module, variant, error);
    if (name.empty()) return false;
    if (!files.count(name)) {
      error = NoVersion(module, store, edit);
      return false;
    }
    names.push_back(name);
  }
  // One timestamp is shared by every row of this release.
  const std::string time = UtcTimeText(std::chrono::system_clock::now());
  std::string list;
  lines.clear();
  for (const std::string& name : names) {
    const auto text = store.BlobText(files.at(name));
    ConfigImage image;
    // A missing blob or a configuration with a format error aborts the whole release, so a partial
    // release is never committed.
    if (!text || ReadConfigFile(*text, image, variant).formatError) {
      error = SitePath(edit.site, name) + " in the history holds no whole configuration";
      return false;
    }
    const auto path = paths.find(name);
    const std::string modulePath = path != paths.end() ? path->second : name;
    // The row replaces any earlier one for the same path; a module named twice gets one row but
    // appears twice in `lines` and in the count.
    rows[modulePath] = ReleaseRow{modulePath, image.CfgId, edit.who, time, edit.why};
    lines.push_back(modulePath + ": released, Cfg Id: " + Hex8(image.CfgId));
    list += modulePath + "  Cfg Id: " + Hex8(image.CfgId) + "\n";
  }
  std::vector<HistoryStore::Change> changes;
  if (!StoreRows(store, edit.site, rows, changes, error)) return false;
  // For two modules the message is "release: 2 modules", a blank line, the reason, a blank line,
  // then one "path  Cfg Id: xxxxxxxx" line per module.
  const std::string message = "release: " + std::to_string(names.size()) +
                              (names.size() == 1 ? " module" : " modules") + "\n\n" + edit.why +
                              "\n\n" + list;
  return store.Commit(changes, edit.who, message, id, error);
}

bool ForgetModule(HistoryStore& store, const ModuleVariant& variant, const HistoryEdit& edit,
                  const std::string& module, std::string& line, std::string& id,
                  std::string& error) {
  const auto head = store.Head();
  // The name is checked before the head, so malformed text reports its own error even in an empty
  // history.
  const std::string name = ModuleFileName(module, variant, error);
  if (name.empty()) return false;
  const std::string path = SitePath(edit.site, name);
  if (!head || !store.FileId(*head, path)) {
    error = NoVersion(module, store, edit);
    return false;
  }
  std::map<std::string, ReleaseRow> rows;
  if (!LoadRows(store, *head, edit.site, rows, error)) return false;
  const auto paths = PathsOfFiles(store, *head, variant, edit.site, rows);
  const auto known = paths.find(name);
  const std::string modulePath = known != paths.end() ? known->second : name;
  // A change with no blob removes the path from the commit's index.
  std::vector<HistoryStore::Change> changes = {{path, std::nullopt}};
  // The release file is rewritten only when the module had a row; otherwise the commit removes
  // just the module's file.
  if (rows.erase(modulePath) > 0 && !StoreRows(store, edit.site, rows, changes, error))
    return false;
  const std::string message = "forget: " + modulePath + "\n\n" + edit.why + "\n";
  if (!store.Commit(changes, edit.who, message, id, error)) return false;
  // The work-tree file is deleted only after the commit succeeds, and only when it is a regular
  // file; symlink_status keeps a link from being followed. Removal errors are ignored.
  std::error_code ec;
  const fs::path file = platform::PathFromUtf8(WorkTreeFile(store, path));
  if (fs::is_regular_file(fs::symlink_status(file, ec))) fs::remove(file, ec);
  line = modulePath + ": forgotten (" + path + " removed)";
  return true;
}

}  // namespace krn
