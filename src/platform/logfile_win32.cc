// The Windows half of the logger's files: no system log here.
#include "platform/win32.h"

#include <algorithm>

#include "platform/logfile.h"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

namespace platform {
namespace {

class WinFile final : public LogFile {
 public:
  WinFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WinFile() override { ::CloseHandle(h_); }

  util::Error Write(std::string_view data, std::size_t* written) override {
    *written = 0;
    while (*written < data.size()) {
      DWORD n = 0;
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - *written, 1u << 30));
      if (!::WriteFile(h_, data.data() + *written, chunk, &n, nullptr))
        return "write " + path_ + ": " + win32::ErrorText(::GetLastError());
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

util::Result<std::unique_ptr<LogFile>> CreateLogFile(const std::string& path) {
  std::wstring wpath = util::Widen(path);
  // Refuse a link or junction planted at the predictable name.
  DWORD attrs = ::GetFileAttributesW(wpath.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return {nullptr, "open " + path + ": is a symbolic link"};
  }
  HANDLE h = ::CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return {nullptr, "open " + path + ": " + win32::ErrorText(::GetLastError())};
  }
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return {nullptr, "open " + path + ": not a regular file"};
  }
  return {std::make_unique<WinFile>(h, path), std::nullopt};
}

void ReplaceSymlink(const std::string& link_path, const std::string& target) {
  std::wstring wlink = util::Widen(link_path);
  std::wstring wtarget = util::Widen(target);
  ::DeleteFileW(wlink.c_str());
  // Needs the link right or developer mode; without either the link is skipped.
  if (!::CreateSymbolicLinkW(wlink.c_str(), wtarget.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // Releases before the unprivileged flag existed refuse it outright, even
    // for an account that holds the link right.
    ::CreateSymbolicLinkW(wlink.c_str(), wtarget.c_str(), 0);
  }
}

util::Result<std::unique_ptr<sysLogger>> NewSysLogger(const std::string&, int, const std::string&) {
  return {nullptr, "Not implemented"};
}

}  // namespace platform
