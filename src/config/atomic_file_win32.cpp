// The Windows form of the atomic save (atomic_file.cpp is the POSIX one):
// the temporary file beside the target is created exclusively, written,
// flushed, and moved over the target with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH. The read-only attribute protects a file as the
// mode bits do elsewhere; a symbolic link is not followed (the link itself
// is replaced by the saved file). A device (NUL, CON, a COM port) is
// written into as it is.
#include <windows.h>

#include <cerrno>
#include <random>

#include "config/atomic_file.h"
#include "util/platform/utf8_paths.h"
#include "util/platform/windows_error.h"

namespace krn {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Where the file's own name starts: after the last separator, or after the
// drive of a drive-relative path such as "C:name.lkw".
std::size_t NameStart(const std::wstring& path) {
  const auto at = path.find_last_of(L"\\/:");
  return at == std::string::npos ? 0 : at + 1;
}

FileStatus LastError(FileStage stage) {
  return FileStatus::Failed(stage, platform::ErrnoFromWindowsError(::GetLastError()));
}

// Creates a new, empty temporary file beside `target`.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& tempPath) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t nameAt = NameStart(target);
  const std::wstring prefix = target.substr(0, nameAt) + L"." + target.substr(nameAt) + L".tmp";
  for (int attempt = 0; attempt < 64; ++attempt) {
    wchar_t suffix[17];
    const auto value = random();
    for (int i = 0; i < 16; ++i) suffix[i] = L"0123456789abcdef"[(value >> (4 * i)) & 0xF];
    suffix[16] = L'\0';
    tempPath = prefix + suffix;
    const HANDLE file = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const auto chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, data, chunk, &written, nullptr)) return false;
    data += written;
    left -= written;
  }
  return true;
}

// A character device cannot be replaced by a file; asking with no access
// rights opens it without touching it.
bool IsCharacterDevice(const std::wstring& target) {
  const HANDLE device =
      ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (device == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(device);
  ::CloseHandle(device);
  return type == FILE_TYPE_CHAR;
}

FileStatus WriteInPlace(const std::wstring& target, std::string_view content) {
  const HANDLE device =
      ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) return LastError(FileStage::Create);
  if (!WriteAll(device, content)) {
    const FileStatus status = LastError(FileStage::Write);
    ::CloseHandle(device);
    return status;
  }
  ::CloseHandle(device);
  return FileStatus::Ok();
}

// Another program (a virus scanner, the indexer, a second save of the same
// file) may hold the target for a moment; the move is tried again for about
// a second before the save fails.
bool MoveOver(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 40)
      return false;
    ::Sleep(25);
  }
}

// Puts `content` in place of the file `target` (with the attributes
// `existing` when it `exists`) through a new temporary file and a move.
FileStatus ReplaceFile(const std::wstring& target, bool exists, DWORD existing,
                       std::string_view content) {
  // The move would replace a read-only file too: refuse, as writing it in
  // place would be refused.
  if (exists && (existing & FILE_ATTRIBUTE_READONLY) != 0)
    return FileStatus::Failed(FileStage::Create, EACCES);

  std::wstring tempPath;
  const HANDLE file = CreateTemporary(target, tempPath);
  if (file == INVALID_HANDLE_VALUE) return LastError(FileStage::Create);

  auto fail = [&](FileStatus status) {
    ::CloseHandle(file);
    ::DeleteFileW(tempPath.c_str());
    return status;
  };
  if (!WriteAll(file, content) || !::FlushFileBuffers(file))
    return fail(LastError(FileStage::Write));
  if (!::CloseHandle(file)) {
    const FileStatus status = LastError(FileStage::Write);
    ::DeleteFileW(tempPath.c_str());
    return status;
  }
  // An existing file keeps its attributes (hidden, archive, ...).
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (exists && (existing & kKept) != 0) ::SetFileAttributesW(tempPath.c_str(), existing & kKept);
  if (!MoveOver(tempPath, target)) {
    const FileStatus status = LastError(FileStage::Write);
    ::DeleteFileW(tempPath.c_str());
    return status;
  }
  return FileStatus::Ok();
}

}  // namespace

FileStatus WriteFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty() || IsSeparator(path.back()))
    return FileStatus::Failed(FileStage::Create, EINVAL);

  const std::wstring target = platform::WideFromUtf8(path);
  if (IsCharacterDevice(target)) return WriteInPlace(target, content);
  const DWORD existing = ::GetFileAttributesW(target.c_str());
  const bool exists = existing != INVALID_FILE_ATTRIBUTES;
  if (exists && (existing & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return FileStatus::Failed(FileStage::Create, EISDIR);
  return ReplaceFile(target, exists, existing, content);
}

FileStatus CheckRegularFileTarget(const std::string& path) {
  if (path.empty() || IsSeparator(path.back()))
    return FileStatus::Failed(FileStage::Create, EINVAL);
  const DWORD attributes = ::GetFileAttributesW(platform::WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return FileStatus::Ok();
    return FileStatus::Failed(FileStage::Create, platform::ErrnoFromWindowsError(error));
  }
  // A symbolic link, a junction, or any other reparse point counts as a link.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return FileStatus::Failed(FileStage::Create, kFileIsLink);
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return FileStatus::Failed(FileStage::Create, kFileNotRegular);
  return FileStatus::Ok();
}

FileStatus WriteRegularFileAtomically(const std::string& path, std::string_view content) {
  if (const FileStatus status = CheckRegularFileTarget(path); !status.ok()) return status;
  const std::wstring target = platform::WideFromUtf8(path);
  const DWORD existing = ::GetFileAttributesW(target.c_str());
  return ReplaceFile(target, existing != INVALID_FILE_ATTRIBUTES, existing, content);
}

}  // namespace krn
