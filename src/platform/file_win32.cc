// The Windows half of the file facility; paths cross the system boundary as
// UTF-16 through the "W" functions.
#include "platform/win32.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/file.h"
#include "util/glob.h"

namespace platform {
namespace {

// The kind of a failure with system error code `code`.
util::ErrorKind KindOf(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? util::ErrorKind::kNotFound
                                                                       : util::ErrorKind::kOther;
}

// "op PATH: reason", the reason's first letter in lower case as on POSIX.
util::Error OpError(std::string_view op, const std::string& path, DWORD code) {
  std::string reason;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      reason = "no such file or directory";
      break;
    case ERROR_ACCESS_DENIED:
      reason = "permission denied";
      break;
    default:
      reason = win32::ErrorText(code);
      if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' &&
          !(reason.size() > 1 && reason[1] >= 'A' && reason[1] <= 'Z'))
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return util::Error(std::string(op) + " " + path + ": " + reason, KindOf(code));
}

util::Error RawError(std::string_view op, const std::string& path, DWORD code) {
  return util::Error(std::string(op) + " " + path + ": " + win32::ErrorText(code), KindOf(code));
}

bool WriteAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    if (!::WriteFile(h, data.data(), chunk, &n, nullptr)) return false;
    data.remove_prefix(n);
  }
  return true;
}

std::wstring DirName(const std::wstring& p) {
  std::size_t sep = p.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return L".";
  if (sep == 0 || (sep == 2 && p[1] == L':')) return p.substr(0, sep + 1);
  return p.substr(0, sep);
}

// The file a path names once links are followed, or nullopt when nothing is
// there yet.
std::optional<std::wstring> FinalPath(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<wchar_t> buf(MAX_PATH);
  DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(h);
  if (n == 0 || n >= buf.size()) return path;
  return std::wstring(buf.data(), n);
}

bool Seek(HANDLE h, std::uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) != 0;
}

// The way of writing for a file a replacement cannot stand in for (more
// than one hard link): the file is first extended to the new length, which
// allocates its clusters, so that a full disk fails before a byte of the old
// content changes; then the content is written over the old, the file cut
// to its length and flushed.
util::Error WriteInPlace(HANDLE h, const std::string& path, std::string_view data) {
  auto fail = [&](std::string_view op) -> util::Error {
    DWORD err = ::GetLastError();
    ::CloseHandle(h);
    return OpError(op, path, err);
  };
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(h, &size)) return fail("open");
  if (data.size() > static_cast<std::uint64_t>(size.QuadPart) && !(Seek(h, data.size()) && ::SetEndOfFile(h)))
    return fail("write");
  if (!Seek(h, 0) || !WriteAll(h, data)) return fail("write");
  if (!Seek(h, data.size()) || !::SetEndOfFile(h)) return fail("truncate");
  if (!::FlushFileBuffers(h)) return fail("sync");
  ::CloseHandle(h);
  return std::nullopt;
}

// Whether the delete-on-close mark of the open file h could be set or
// cleared.
bool MarkForDeletion(HANDLE h, bool doomed) {
  FILE_DISPOSITION_INFO info{static_cast<BOOLEAN>(doomed)};
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace

util::Error ReadFile(const std::string& path, std::string& out) {
  if (path.find('\0') != std::string::npos) return "open " + path + ": invalid argument";
  std::wstring wpath = util::Widen(path);
  DWORD attrs = ::GetFileAttributesW(wpath.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return "read " + path + ": is a directory";
  HANDLE h = ::CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OpError("open", path, ::GetLastError());
  std::string data;
  LARGE_INTEGER size;
  if (::GetFileSizeEx(h, &size) && static_cast<std::uint64_t>(size.QuadPart) > kMaxReadSize) {
    ::CloseHandle(h);
    return "read " + path + ": file too large (limit " + std::to_string(kMaxReadSize) + " bytes)";
  }
  if (size.QuadPart > 0) data.reserve(static_cast<std::size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      DWORD err = ::GetLastError();
      if (err == ERROR_BROKEN_PIPE) break;
      ::CloseHandle(h);
      return OpError("read", path, err);
    }
    if (n == 0) break;
    if (data.size() + n > kMaxReadSize) {
      ::CloseHandle(h);
      return "read " + path + ": file too large (limit " + std::to_string(kMaxReadSize) + " bytes)";
    }
    data.append(buf, n);
  }
  ::CloseHandle(h);
  out = std::move(data);
  return std::nullopt;
}

util::Error WriteFileAtomic(const std::string& path, std::string_view data, std::uint32_t new_mode,
                            WriteReport* report) {
  std::wstring wpath = util::Widen(path);
  std::optional<std::wstring> final_path = FinalPath(wpath);
  bool exists = final_path.has_value();
  std::wstring target = exists ? *final_path : wpath;
  if (exists) {
    DWORD attrs = ::GetFileAttributesW(target.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
      return "open " + path + ": is a directory";
    HANDLE probe = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      bool disk = ::GetFileType(probe) == FILE_TYPE_DISK;
      if (!disk) {
        // A device or pipe cannot be replaced: written in place.
        bool ok = WriteAll(probe, data);
        DWORD err = ::GetLastError();
        ::CloseHandle(probe);
        return ok ? util::Error() : OpError("write", path, err);
      }
      // Every name of the file must see the new content.
      BY_HANDLE_FILE_INFORMATION info;
      if (::GetFileInformationByHandle(probe, &info) && info.nNumberOfLinks > 1) {
        if (report) {
          report->in_place = true;
          report->why = "it has " + std::to_string(info.nNumberOfLinks) + " hard links";
        }
        return WriteInPlace(probe, path, data);
      }
      ::CloseHandle(probe);
    }
  }

  static std::atomic<unsigned> counter{0};
  std::wstring dir = DirName(target);
  std::wstring base = target.substr(target.find_last_of(L"\\/") == std::wstring::npos ? 0
                                                                                      : target.find_last_of(L"\\/") + 1);
  if (base.size() > 200) base.resize(200);
  std::wstring tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE; ++tries) {
    tmp = dir + (dir.empty() || dir.back() == L'\\' || dir.back() == L'/' ? L"" : L"\\") + L"." + base + L".tmp" +
          std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) return OpError("open", path, ::GetLastError());
  // Deleted when closed until it is complete, so that a writer that dies
  // on the way leaves nothing behind; where the mark cannot be set, the
  // failures below delete it.
  const bool doomed = MarkForDeletion(h, true);
  auto fail = [&](std::string_view op, DWORD err) -> util::Error {
    ::CloseHandle(h);
    ::DeleteFileW(tmp.c_str());
    return OpError(op, path, err);
  };
  if (!WriteAll(h, data)) return fail("write", ::GetLastError());
  if (!::FlushFileBuffers(h)) return fail("sync", ::GetLastError());
  if (doomed && !MarkForDeletion(h, false)) return fail("write", ::GetLastError());
  ::CloseHandle(h);
  // Only the owner's write bit has a Windows counterpart: read-only.
  if (!exists && (new_mode & 0200) == 0)
    ::SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_READONLY);
  // Replacing keeps the old file's attributes, owner and access list.
  bool ok = exists ? ::ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                    nullptr) != 0
                   : ::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    DWORD err = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    return OpError("rename", path, err);
  }
  return std::nullopt;
}

// Replacing a file that another process holds open fails on Windows, so a
// lock held across the replacement would defeat it: no lock is taken.
util::Error LockFile(const std::string& /*path*/, std::unique_ptr<FileLock>& lock) {
  lock.reset();
  return std::nullopt;
}

util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  std::wstring pattern = util::Widen(dir);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return std::nullopt;  // an empty directory
    return RawError("open", dir, err);
  }
  do {
    std::string name = util::Narrow(fd.cFileName);
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (::FindNextFileW(h, &fd));
  DWORD err = ::GetLastError();
  ::FindClose(h);
  if (err != ERROR_NO_MORE_FILES) return RawError("read", dir, err);
  return std::nullopt;
}

util::Error Lstat(const std::string& path, FileStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(util::Widen(path).c_str(), GetFileExInfoStandard, &data))
    return RawError("lstat", path, ::GetLastError());
  DWORD a = data.dwFileAttributes;
  status.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? FileKind::kSymlink
                : (a & FILE_ATTRIBUTE_DIRECTORY)   ? FileKind::kDirectory
                                                   : FileKind::kRegular;
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.mode = (a & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return std::nullopt;
}

util::Error Stat(const std::string& path, FileStatus& status) {
  if (path.find('\0') != std::string::npos) return OpError("stat", path, ERROR_INVALID_PARAMETER);
  // Opening the path (for no access) follows links as the POSIX stat does;
  // the backup flag lets it open a directory too.
  HANDLE h = ::CreateFileW(util::Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OpError("stat", path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(h, &info);
  const DWORD err = ok ? 0 : ::GetLastError();
  ::CloseHandle(h);
  if (!ok) return OpError("stat", path, err);
  const DWORD a = info.dwFileAttributes;
  status.kind = (a & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory : FileKind::kRegular;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status.mode = (a & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return std::nullopt;
}

MatchResult MatchName(const std::string& pattern, const std::string& name) {
  return util::MatchGlob(pattern, name) ? MatchResult::kMatch : MatchResult::kNoMatch;
}

}  // namespace platform
