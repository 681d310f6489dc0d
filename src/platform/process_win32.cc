// The Windows half of the process runner: CreateProcessW with the program
// resolved here on PATH and PATHEXT (never the current directory, which the
// system would search first), no console window, output drained by one
// thread per pipe and decoded to UTF-8.
#include "platform/win32.h"

#include <algorithm>
#include <cwctype>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/process_win32.h"
#include "platform/sysinfo.h"
#include "util/process_text.h"
#include "util/strformat.h"

namespace platform {
namespace {

// Owns one HANDLE and closes it when destroyed; copying is deleted so no handle is closed twice.
// Both null and INVALID_HANDLE_VALUE count as empty, since CreateFileW returns the latter on
// failure.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    // Close may run any number of times because it resets h, so an early Close by a reader thread
    // and the later destructor do not clash.
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

// A pipe whose child end is inheritable and whose parent end is not.
bool MakePipe(Handle& read, Handle& write, bool child_reads) {
  // bInheritHandle TRUE makes both ends inheritable; the next line clears the flag on the end the
  // parent keeps, which is the write end when the child reads and the read end otherwise.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (!::CreatePipe(&read.h, &write.h, &sa, 0)) return false;
  return ::SetHandleInformation(child_reads ? write.h : read.h, HANDLE_FLAG_INHERIT, 0) != 0;
}

// With an explicit env the variables come from that list, not from this process, and names match
// ignoring case. The search for '=' starts at index 1, so a name beginning with '=' is not cut at
// 0. Example: for PATH and entry "Path=C:\x", '=' sits at 4, equal to the name's length, the
// letters match, and "C:\x" comes back.
std::optional<std::string> Lookup(const std::optional<std::vector<std::string>>& env, const std::string& name) {
  if (!env) return Getenv(name);
  for (const auto& e : *env) {
    std::size_t eq = e.find('=', 1);
    if (eq == std::string::npos || eq != name.size()) continue;
    if (std::equal(name.begin(), name.end(), e.begin(), [](char a, char b) {
          return std::towupper(static_cast<unsigned char>(a)) == std::towupper(static_cast<unsigned char>(b));
        }))
      return e.substr(eq + 1);
  }
  return std::nullopt;
}

// Tries each PATH directory in order with each PATHEXT extension and takes the first candidate
// that exists and is not a directory. A missing or empty PATHEXT falls back to four default
// extensions, and empty pieces such as those from ";;" are dropped.
std::optional<std::string> FindProgram(const std::string& name, const ProcessOptions& options) {
  std::string pathext = Lookup(options.env, "PATHEXT").value_or("");
  if (pathext.empty()) pathext = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> exts;
  for (auto e : util::Split(pathext, ';'))
    if (!e.empty()) exts.emplace_back(e);
  for (const auto& candidate :
       util::ProgramCandidates(name, Lookup(options.env, "PATH").value_or(""), ';', "\\/:", exts)) {
    DWORD attrs = ::GetFileAttributesW(util::Widen(candidate).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
  }
  return std::nullopt;
}

// "NAME=value\0...\0\0", sorted by name without regard to case as the
// system expects.
std::wstring EnvironmentBlock(std::vector<std::string> env) {
  std::vector<std::wstring> wide;
  for (const auto& e : env) wide.push_back(util::Widen(e));
  std::sort(wide.begin(), wide.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& e : wide) {
    block += e;
    block += L'\0';
  }
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// The first call measures the UTF-16 length and the second converts; empty input returns at once,
// with no call.
std::string OemToUtf8(std::string_view bytes) {
  if (bytes.empty()) return "";
  int n = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return util::Narrow(wide);
}

}  // namespace

namespace win32 {

util::Error ReadPipeToEnd(HANDLE h, std::string* out) {
  // Reads up to 64 KiB at a time; the loop ends only through a failed read.
  char buf[65536];
  while (true) {
    DWORD n = 0;
    if (::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      out->append(buf, n);  // n is 0 after a zero-length write: read on
      continue;
    }
    DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE) return std::nullopt;
    return util::Error("read: " + ErrorText(code), util::ErrorKind::kWaitFailed);
  }
}

}  // namespace win32

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  // Records a kNotStarted failure naming the program and the reason, and returns a copy of result,
  // so each early return below fits on one line.
  auto not_started = [&](const std::string& reason) {
    result.err = util::Error(util::StartFailureText(argv.empty() ? "" : argv[0], reason), util::ErrorKind::kNotStarted);
    return result;
  };
  if (argv.empty()) {
    result.err = util::Error("exec: no command", util::ErrorKind::kNotStarted);
    return result;
  }
  std::optional<std::string> program = FindProgram(argv[0], options);
  // Without a match the start fails here, so CreateProcessW is never left to search for the name
  // itself.
  if (!program) return not_started("executable file not found in %PATH%");

  Handle in_r, in_w, out_r, out_w, err_r, err_w;
  // Without stdin_text the child reads from NUL, an inheritable handle that gives end of input at
  // once, so a child reading stdin ends instead of waiting.
  if (options.stdin_text) {
    if (!MakePipe(in_r, in_w, true)) return not_started(win32::ErrorText(::GetLastError()));
  } else {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    in_r.h = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    if (in_r.h == INVALID_HANDLE_VALUE) return not_started(win32::ErrorText(::GetLastError()));
  }
  if (!MakePipe(out_r, out_w, false)) return not_started(win32::ErrorText(::GetLastError()));
  // stdout is always piped; stderr gets its own pipe only for kSeparate, so err_r otherwise stays
  // null and no reader starts for it.
  if (options.capture == Capture::kSeparate && !MakePipe(err_r, err_w, false))
    return not_started(win32::ErrorText(::GetLastError()));
  // kCombined sends stderr down the stdout pipe; kStdout gives the child this process's own
  // stderr, which may be null or invalid.
  HANDLE child_err = options.capture == Capture::kCombined   ? out_w.h
                     : options.capture == Capture::kSeparate ? err_w.h
                                                             : ::GetStdHandle(STD_ERROR_HANDLE);

  // Only these handles reach the child, whatever else is inheritable.
  std::vector<HANDLE> inherit{in_r.h, out_w.h};
  // Skips the stdout handle when it is reused, and skips a null or invalid parent stderr.
  if (child_err != out_w.h && child_err && child_err != INVALID_HANDLE_VALUE) inherit.push_back(child_err);
  // The first InitializeProcThreadAttributeList call only reports the buffer size needed for one
  // attribute; its failure is expected.
  SIZE_T attr_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::vector<unsigned char> attr_buf(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
  if (!::InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size))
    return not_started(win32::ErrorText(::GetLastError()));
  // If the handle list cannot be set, the start goes ahead with no attribute list and no
  // EXTENDED_STARTUPINFO_PRESENT, so every inheritable handle reaches the child.
  bool listed = ::UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                            inherit.size() * sizeof(HANDLE), nullptr, nullptr) != 0;

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in_r.h;
  si.StartupInfo.hStdOutput = out_w.h;
  si.StartupInfo.hStdError = child_err;
  si.lpAttributeList = listed ? attrs : nullptr;

  std::wstring app = util::Widen(*program);
  std::wstring cmdline = util::Widen(util::WindowsCommandLine(argv));
  std::wstring dir = util::Widen(options.dir);
  std::wstring env_block;
  if (options.env) env_block = EnvironmentBlock(*options.env);
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  PROCESS_INFORMATION pi{};
  // app is the resolved path, so the system does not search. bInheritHandles must be TRUE for the
  // standard handles to reach the child, and the block is wide to match
  // CREATE_UNICODE_ENVIRONMENT. An empty dir starts the child in this process's directory.
  BOOL started = ::CreateProcessW(app.c_str(), cmdline.data(), nullptr, nullptr, TRUE, flags,
                                  options.env ? env_block.data() : nullptr, dir.empty() ? nullptr : dir.c_str(),
                                  &si.StartupInfo, &pi);
  // Taken before DeleteProcThreadAttributeList, which may change the last error.
  DWORD start_err = ::GetLastError();
  ::DeleteProcThreadAttributeList(attrs);
  if (!started) return not_started(win32::ErrorText(start_err));
  ::CloseHandle(pi.hThread);
  Handle process;
  process.h = pi.hProcess;

  // The parent's copies of the child's ends must go, or the reads never end.
  in_r.Close();
  out_w.Close();
  err_w.Close();

  // Each reader closes its end when done: after a failed read the child's
  // next write then fails instead of waiting on a full pipe, so it can end.
  std::string out_bytes, err_bytes;
  util::Error out_err, err_err;
  // Readers and writer run at once so that none blocks on a full pipe; they capture locals by
  // reference, and all are joined below before those locals go out of scope.
  std::thread out_reader([&] {
    out_err = win32::ReadPipeToEnd(out_r.h, &out_bytes);
    out_r.Close();
  });
  std::thread err_reader;
  if (err_r.h) {
    err_reader = std::thread([&] {
      err_err = win32::ReadPipeToEnd(err_r.h, &err_bytes);
      err_r.Close();
    });
  }
  std::thread writer;
  if (in_w.h) {
    writer = std::thread([&] {
      std::string_view left = *options.stdin_text;
      while (!left.empty()) {
        DWORD n = 0;
        // Chunks of at most 1 MiB keep each size within a DWORD, and a partial write removes only
        // what was written; 2 MiB of input, for example, takes at least two writes.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1u << 20));
        if (!::WriteFile(in_w.h, left.data(), chunk, &n, nullptr)) break;  // the child stopped reading
        left.remove_prefix(n);
      }
      // Closing the write end gives the child its end of input.
      in_w.Close();
    });
  }
  // All threads are joined before the wait; the readers finish only once the child's ends of the
  // pipes are closed.
  if (writer.joinable()) writer.join();
  out_reader.join();
  if (err_reader.joinable()) err_reader.join();

  DWORD code = 0;
  // A failed wait or exit-code query leaves exit_status unset and reports kWaitFailed.
  if (::WaitForSingleObject(process.h, INFINITE) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process.h, &code)) {
    result.err = util::Error("wait: " + win32::ErrorText(::GetLastError()), util::ErrorKind::kWaitFailed);
  } else {
    result.exit_status = code;
    if (code != 0) {
      result.err = util::Error(util::ExitStatusText(code), util::ErrorKind::kExitNonZero);
    }
  }
  // The child's own failure comes first; else output that was cut short.
  if (!result.err) result.err = out_err ? out_err : err_err;
  // Decoding happens only after all bytes are in, so no character is split across reads.
  result.output = util::DecodeWindowsOutput(out_bytes, OemToUtf8);
  result.error_output = util::DecodeWindowsOutput(err_bytes, OemToUtf8);
  return result;
}

}  // namespace platform
