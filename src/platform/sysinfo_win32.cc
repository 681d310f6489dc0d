// The Windows half of the system facts; names and texts cross the system
// boundary as UTF-16 through the "W" functions.
#include "platform/win32.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/sysinfo.h"

namespace platform {

int Pid() { return static_cast<int>(::GetCurrentProcessId()); }

std::optional<std::string> HostName() {
  wchar_t name[256];
  DWORD size = sizeof name / sizeof name[0];
  // size goes in as the buffer's capacity in characters and comes back as the name's length
  // without the terminator.
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) return std::nullopt;
  return util::Narrow(std::wstring_view(name, size));
}

// DOMAIN\user, as the account database names the process's user.
std::optional<std::string> UserName() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> info(size ? size : 1);
  bool ok = ::GetTokenInformation(token, TokenUser, info.data(), size, &size);
  ::CloseHandle(token);
  if (!ok) return std::nullopt;
  PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  wchar_t name[256], domain[256];
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use;
  if (!::LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) return std::nullopt;
  return util::Narrow(std::wstring_view(domain, domain_size)) + "\\" + util::Narrow(std::wstring_view(name, name_size));
}

std::string TempDir() {
  wchar_t path[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 2, path);
  // GetTempPathW returns the length without the terminator, or the size it would need when the
  // buffer is too small; either failure falls back to the system Temp directory.
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
  std::string dir = util::Narrow(std::wstring_view(path, n));
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

std::optional<std::string> Getenv(const std::string& name) {
  std::wstring wname = util::Widen(name);
  std::vector<wchar_t> buf(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      // Zero with any other last error (cleared to success before the call) means the variable is
      // set to empty text.
      return std::string();
    }
    if (n < buf.size()) return util::Narrow(std::wstring_view(buf.data(), n));
    // A buffer that is too small makes the call return the size needed including the terminator,
    // so the loop retries with exactly that size.
    buf.resize(n);
  }
}

bool Setenv(const std::string& name, const std::optional<std::string>& value) {
  std::wstring wname = util::Widen(name);
  // Removing a variable that was not set still counts as success.
  if (!value) return ::SetEnvironmentVariableW(wname.c_str(), nullptr) || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
  return ::SetEnvironmentVariableW(wname.c_str(), util::Widen(*value).c_str()) != 0;
}

std::vector<std::string> Environ() {
  std::vector<std::string> out;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return out;
  for (const wchar_t* p = block; *p;) {
    std::wstring_view entry(p);
    out.push_back(util::Narrow(entry));
    // The block is a run of NUL-terminated entries ended by an empty one, so each step moves past
    // one entry and its terminator.
    p += entry.size() + 1;
  }
  ::FreeEnvironmentStringsW(block);
  return out;
}

std::optional<std::string> Getwd() {
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::nullopt;
  std::vector<wchar_t> buf(n);
  n = ::GetCurrentDirectoryW(n, buf.data());
  // The first call gave the size including the terminator, the second the length without it; a
  // length not below the buffer means the directory became longer in between.
  if (n == 0 || n >= buf.size()) return std::nullopt;
  return util::Narrow(std::wstring_view(buf.data(), n));
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
char PreferredSeparator() { return '\\'; }

std::tm LocalTime(std::int64_t unix_seconds) {
  std::tm tm{};
  __time64_t t = unix_seconds;
  ::_localtime64_s(&tm, &t);
  return tm;
}

const char* OsName() { return "windows"; }

std::string StackDump(bool /*all_threads*/) {
  // Only the calling thread's frames can be captured here.
  void* frames[62];
  USHORT n = ::RtlCaptureStackBackTrace(0, 62, frames, nullptr);
  std::string out = "thread " + std::to_string(::GetCurrentThreadId()) + " [running]:\n";
  for (USHORT i = 0; i < n; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "  #%u %p\n", static_cast<unsigned>(i), frames[i]);
    out += line;
  }
  return out;
}

}  // namespace platform
