// The Windows half of the logger's platform seam.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "marlog/sysinfo.h"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
// Supplies the flag value for SDK headers that lack it, so the CreateSymbolicLinkA call in
// ReplaceSymlink compiles against them.
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

namespace marlog::sys {
namespace {

// Turns a Win32 error code into the system's message text for the "op path: reason" strings built
// below. FormatMessageA allocates the buffer itself, and it is freed with LocalFree on every path.
// Trailing newline, carriage-return and period characters are stripped, so "Access is denied.\r\n"
// becomes "Access is denied". If the system has no text for the code, the result is "error "
// followed by the number.
std::string LastErrorText(DWORD code) {
  char* text = nullptr;
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out;
  if (n && text) {
    out.assign(text, n);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
      out.pop_back();
  } else {
    out = "error " + std::to_string(code);
  }
  if (text) ::LocalFree(text);
  return out;
}

// Answers each process fact with a direct Win32 call. The optional answers are nullopt whenever
// their call fails.
class WinFacts final : public Facts {
 public:
  int Pid() override { return static_cast<int>(::GetCurrentProcessId()); }

  std::optional<std::string> HostName() override {
    char name[256];
    DWORD size = sizeof name;
    // On success the call sets size to the number of characters copied, without the terminator. A
    // zero length is treated as an unknown host.
    if (!::GetComputerNameExA(ComputerNameDnsHostname, name, &size) || size == 0)
      return std::nullopt;
    return std::string(name, size);
  }

  // DOMAIN\user, as the account database names the process's user.
  std::optional<std::string> UserName() override {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size ? size : 1);
    bool ok = ::GetTokenInformation(token, TokenUser, info.data(), size, &size);
    ::CloseHandle(token);
    if (!ok) return std::nullopt;
    // The SID points into info's buffer, so info must stay alive until LookupAccountSidA returns.
    PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    char name[256], domain[256];
    DWORD name_size = sizeof name, domain_size = sizeof domain;
    SID_NAME_USE use;
    // Both names must fit the fixed 256-char buffers, or the lookup fails and the method returns
    // nullopt. On success the sizes exclude the terminator.
    if (!::LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use))
      return std::nullopt;
    return std::string(domain, domain_size) + "\\" + std::string(name, name_size);
  }

  std::string TempDir() override {
    char path[MAX_PATH + 1];
    DWORD n = ::GetTempPathA(sizeof path, path);
    // GetTempPathA returns the length it needs when the buffer is too small, so any n above the
    // buffer size means the path was truncated. In that case, and on failure, the fixed directory
    // is used.
    if (n == 0 || n > sizeof path) return "C:\\Windows\\Temp";
    std::string dir(path, n);
    // Drops the trailing backslash except on a root like "C:\" (size 3), so "C:\Users\x\Temp\"
    // becomes "C:\Users\x\Temp".
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    return dir;
  }
};

// Owns the handle and closes it on destruction. path_ serves only to name the file in error
// messages.
class WinFile final : public File {
 public:
  WinFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WinFile() override { ::CloseHandle(h_); }

  // Loops until every byte is written, passing at most 1<<30 bytes per WriteFile call because the
  // call takes a DWORD length. On failure, *written holds the bytes already written and the result
  // is the error text.
  std::optional<std::string> Write(std::string_view data, std::size_t* written) override {
    *written = 0;
    while (*written < data.size()) {
      DWORD n = 0;
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - *written, 1u << 30));
      if (!::WriteFile(h_, data.data() + *written, chunk, &n, nullptr))
        return "write " + path_ + ": " + LastErrorText(::GetLastError());
      *written += n;
    }
    return std::nullopt;
  }

  void Sync() override { ::FlushFileBuffers(h_); }

 private:
  HANDLE h_;
  std::string path_;
};

}  // namespace

// Created on first call; a function-local static is initialized only once, even when the first
// calls race.
Facts& SystemFacts() {
  // Never destroyed: records may still be made while the process exits.
  static auto* facts = new WinFacts;
  return *facts;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
char PreferredSeparator() { return '\\'; }

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  ::localtime_s(&tm, &t);
  return tm;
}

const char* OsName() { return "windows"; }

// Opens with CREATE_ALWAYS, which empties an existing file. FILE_FLAG_OPEN_REPARSE_POINT makes the
// open act on a reparse point itself rather than its target. Read and write sharing lets other
// processes read the log while it is being written.
std::unique_ptr<File> CreateLogFile(const std::string& path, std::string* error) {
  // Refuse a link or junction planted at the predictable name.
  DWORD attrs = ::GetFileAttributesA(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *error = "open " + path + ": is a symbolic link";
    return nullptr;
  }
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = "open " + path + ": " + LastErrorText(::GetLastError());
    return nullptr;
  }
  // Only FILE_TYPE_DISK passes, so a device name such as NUL, which opens as a character device,
  // is refused.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    *error = "open " + path + ": not a regular file";
    return nullptr;
  }
  // The handle's ownership passes to WinFile, which closes it.
  return std::make_unique<WinFile>(h, path);
}

// The old link is deleted first, and the delete's result is ignored so a missing link is not an
// error. A creation failure is silent; only ERROR_INVALID_PARAMETER triggers the retry without the
// flag.
void ReplaceSymlink(const std::string& link_path, const std::string& target) {
  ::DeleteFileA(link_path.c_str());
  // Needs the link right or developer mode; without either the link is skipped.
  if (!::CreateSymbolicLinkA(link_path.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // Releases before the unprivileged flag existed refuse it outright, even
    // for an account that holds the link right.
    ::CreateSymbolicLinkA(link_path.c_str(), target.c_str(), 0);
  }
}

std::string StackDump(bool /*all_threads*/) {
  // Only the calling thread's frames can be captured here.
  void* frames[62];
  // No frames are skipped, so the first captured frame is StackDump's own; at most 62 addresses
  // are kept.
  USHORT n = ::RtlCaptureStackBackTrace(0, 62, frames, nullptr);
  std::string out = "thread " + std::to_string(::GetCurrentThreadId()) + " [running]:\n";
  for (USHORT i = 0; i < n; ++i) {
    char line[64];
    // Writes raw return addresses without symbols, one "  #<index> <address>" line per frame.
    std::snprintf(line, sizeof line, "  #%u %p\n", static_cast<unsigned>(i), frames[i]);
    out += line;
  }
  return out;
}

std::unique_ptr<sysLogger> NewSysLogger(const std::string&, int, const std::string&,
                                        std::string* error) {
  *error = "Not implemented";
  return nullptr;
}

}  // namespace marlog::sys
