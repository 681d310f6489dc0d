/*
 * Turns values into the escaped forms a record shows and writes records to standard error or to a
 * sink that replaces it. Print builds each record from an optional prefix, the message and one
 * closing line feed. The prefix holds the local date and time from the platform Env clock, the
 * source file's base name and the line. The three Escaped overloads differ only in what they keep:
 * nothing for a plain value, line ends and tabs for Lines, and nothing but with the closing line
 * ends dropped for Output. The prefix switch and both sinks are process-wide globals that the
 * setters replace.
 */
#include "common/tidewire/console.h"

#include <cstdio>
#include <ctime>

#include "platform/env.h"
#include "util/path.h"

namespace tidewire {

// Each item is escaped on its own and items are joined by one blank, so an empty list gives "[]".
std::string ListText(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += console::Escaped(items[i]);
  }
  out += "]";
  return out;
}

namespace console {

std::string Escaped(std::string_view value) { return util::EscapeControlUnicode(value); }

std::string Escaped(Lines lines) {
  std::string out;
  std::string_view rest = lines.text;
  for (;;) {
    // Each pass keeps one line feed or tab. For "a\r\nb\tc" the first pass escapes "a" and keeps
    // "\r\n", the next escapes "b" and keeps "\t", and the last escapes "c". A carriage return not
    // directly before a line feed is escaped.
    const size_t kept = rest.find_first_of("\n\t");
    if (kept == std::string_view::npos) return out + util::EscapeControlUnicode(rest);
    // Carriage returns right before a line feed end the line with it.
    size_t start = kept;
    if (rest[kept] == '\n')
      while (start > 0 && rest[start - 1] == '\r') --start;
    out += util::EscapeControlUnicode(rest.substr(0, start));
    out += rest.substr(start, kept + 1 - start);
    rest.remove_prefix(kept + 1);
  }
}

std::string Escaped(Output output) {
  std::string_view text = output.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return util::EscapeControlUnicode(text);
}

namespace {
bool g_prefix = true;

// A Windows build may name its sources with either separator.
std::string SourceFileName(const char* file) {
  if (!file) return "???";
  return util::LastElement(file, [](char c) { return c == '/' || c == '\\'; });
}
std::function<void(const std::string&)> g_sink;
std::function<void(const std::string&)> g_stdout_sink;

}  // namespace

void SetPrefix(bool on) { g_prefix = on; }
void SetSink(std::function<void(const std::string&)> sink) { g_sink = std::move(sink); }

void Print(const std::string& msg, const char* file, int line) {
  std::string rec;
  if (g_prefix) {
    // Through 64-bit seconds: the 32-bit Windows build's time_t ends in 2038.
    platform::Env& env = platform::CurrentEnv();
    std::tm tm = env.LocalTime(env.Now());
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    rec.append(stamp).append(SourceFileName(file)).append(":").append(std::to_string(line)).append(": ");
  }
  rec += msg;
  // This guarantees exactly one closing line end, and an empty record (prefix off, empty msg)
  // still becomes "\n".
  if (rec.empty() || rec.back() != '\n') rec += '\n';
  // A set sink takes the record in place of standard error, never in addition to it.
  if (g_sink) {
    g_sink(rec);
    return;
  }
  std::fwrite(rec.data(), 1, rec.size(), stderr);
  std::fflush(stderr);
}

void SetStdoutSink(std::function<void(const std::string&)> sink) { g_stdout_sink = std::move(sink); }

void Stdout(const std::string& text) {
  if (g_stdout_sink) {
    g_stdout_sink(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace console
}  // namespace tidewire
