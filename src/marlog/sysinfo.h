// The logger's text helpers around what the platform tells it (see
// platform/sysinfo.h and platform/logfile.h for the operating system's part).
#pragma once

#include <string>
#include <string_view>

namespace marlog::sys {

std::string JoinPath(const std::string& dir, const std::string& name);

// The host name up to its first point.
std::string ShortHostName(std::string_view host);

// Names for the "Binary:" header line of log files.
const char* ArchName();
std::string CompilerName();
std::string CompilerVersion();

}  // namespace marlog::sys
