/*
 * Text helpers for log file paths and the log file header. They join a directory and a file name
 * with the platform's separator, cut a host name at its first dot, and name the CPU architecture,
 * the compiler and the compiler version from macros fixed at build time.
 */
#include "marlog/sysinfo.h"

#include "platform/sysinfo.h"

namespace marlog::sys {

using platform::IsPathSeparator;
using platform::PreferredSeparator;

std::string JoinPath(const std::string& dir, const std::string& name) {
  // With an empty dir, the name comes back bare, with no separator in front.
  if (dir.empty()) return name;
  // A dir that already ends in any accepted separator is joined directly, so "/var/log/" and
  // "/var/log" give the same path.
  if (IsPathSeparator(dir.back())) return dir + name;
  return dir + PreferredSeparator() + name;
}

std::string ShortHostName(std::string_view host) {
  // Without a dot, find returns npos and substr keeps the whole name, so "web1" stays "web1".
  return std::string(host.substr(0, host.find('.')));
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
