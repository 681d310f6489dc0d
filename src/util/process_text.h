// The text work of running child processes, which needs no system: the
// texts of a run's failures, where a program name is looked for on PATH,
// Windows command-line quoting and the decoding of a Windows child's
// output. platform/process.h runs the processes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The texts of a run's failures.
std::string ExitStatusText(std::int64_t status);                       // "exit status N"
std::string StartFailureText(std::string_view program, std::string_view reason);  // exec: "P": R

// Where a program name is looked for: the full path of each candidate, in
// order. A name holding a separator (one of path_sep) is not searched for:
// only the name itself (with the extensions) is listed. path_list is PATH's
// value, split at list_sep; empty elements are skipped. extensions
// (Windows' PATHEXT, split at ';') are appended to the name unless it
// already ends in one of them (case-insensitive); empty means the name alone.
std::vector<std::string> ProgramCandidates(std::string_view name, std::string_view path_list,
                                           char list_sep, std::string_view path_sep,
                                           const std::vector<std::string>& extensions);

// One argument quoted for a Windows command line, so that the usual C
// runtime parsing gives it back unchanged: no quotes unless it is empty or
// holds a blank, tab, newline, vertical tab or double quote; inside quotes a
// double quote is escaped with a backslash and backslashes are doubled only
// where they precede a double quote (or the closing quote).
std::string QuoteWindowsArg(std::string_view arg);
// The whole command line: each argument quoted, joined by blanks.
std::string WindowsCommandLine(const std::vector<std::string>& argv);

// A Windows child's output as UTF-8: UTF-16LE when it starts with the byte
// order mark FF FE (dropped) or, without one, when it is of even length and
// looks like UTF-16LE text (NUL high bytes); UTF-8 when valid as such (a
// UTF-8 byte order mark is dropped); otherwise oem_to_utf8 (the console's
// OEM code page) decodes it.
std::string DecodeWindowsOutput(std::string_view bytes,
                                const std::function<std::string(std::string_view)>& oem_to_utf8);

}  // namespace util
