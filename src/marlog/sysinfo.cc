#include "marlog/sysinfo.h"

#include <charconv>

namespace marlog::sys {
namespace {
Facts* g_facts = nullptr;
}  // namespace

Facts& CurrentFacts() { return g_facts ? *g_facts : SystemFacts(); }

void SetFacts(Facts* facts) { g_facts = facts; }

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (IsPathSeparator(dir.back())) return dir + name;
  return dir + PreferredSeparator() + name;
}

std::string BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && IsPathSeparator(path.back())) path.remove_suffix(1);
  if (path.size() == 1 && IsPathSeparator(path[0])) return std::string(path);
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

std::string ShortHostName(std::string_view host) {
  return std::string(host.substr(0, host.find('.')));
}

std::optional<std::string> UserNameFromPasswd(std::string_view passwd, unsigned long uid) {
  while (!passwd.empty()) {
    std::size_t eol = passwd.find('\n');
    std::string_view line = passwd.substr(0, eol);
    passwd = eol == std::string_view::npos ? std::string_view() : passwd.substr(eol + 1);
    // name:password:uid:...
    std::size_t c1 = line.find(':');
    if (c1 == std::string_view::npos || c1 == 0 || line[0] == '#') continue;
    std::size_t c2 = line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    std::size_t c3 = line.find(':', c2 + 1);
    std::string_view uid_text =
        line.substr(c2 + 1, c3 == std::string_view::npos ? c3 : c3 - c2 - 1);
    unsigned long v = 0;
    auto [end, ec] = std::from_chars(uid_text.data(), uid_text.data() + uid_text.size(), v);
    if (ec != std::errc() || end != uid_text.data() + uid_text.size() || uid_text.empty()) continue;
    if (v == uid) return std::string(line.substr(0, c1));
  }
  return std::nullopt;
}

const char* ArchName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__arm__) || defined(_M_ARM)
  return "arm";
#else
  return "unknown";
#endif
}

std::string CompilerName() {
#if defined(__clang__)
  return "clang";
#elif defined(__GNUC__)
  return "gcc";
#elif defined(_MSC_VER)
  return "msvc";
#else
  return "c++";
#endif
}

std::string CompilerVersion() {
#if defined(__clang__)
  return std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
  return std::to_string(_MSC_VER);
#else
  return "unknown";
#endif
}

}  // namespace marlog::sys
