#include "common/tidewire/console.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/env.h"
#include "platform/sysinfo.h"

namespace tidewire {

std::string Sprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, ap);
  va_end(ap);
  return s;
}

std::string Join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

std::string ListText(const std::vector<std::string>& items) { return "[" + Join(items, " ") + "]"; }

namespace console {
namespace {
bool g_prefix = true;
std::function<void(const std::string&)> g_sink;

std::string BaseName(const char* file) {
  std::string f = file ? file : "???";
  auto slash = f.find_last_of("/\\");
  return slash == std::string::npos ? f : f.substr(slash + 1);
}
}  // namespace

void SetPrefix(bool on) { g_prefix = on; }
bool Prefix() { return g_prefix; }
void SetSink(std::function<void(const std::string&)> sink) { g_sink = std::move(sink); }

void Print(const std::string& msg, const char* file, int line) {
  std::string rec;
  if (g_prefix) {
    auto now = platform::CurrentEnv().Now();
    std::tm tm = platform::LocalTime(std::chrono::system_clock::to_time_t(now));
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    rec = stamp + BaseName(file) + ":" + std::to_string(line) + ": ";
  }
  rec += msg;
  if (rec.empty() || rec.back() != '\n') rec += '\n';
  if (g_sink) {
    g_sink(rec);
    return;
  }
  std::fwrite(rec.data(), 1, rec.size(), stderr);
  std::fflush(stderr);
}

void Stdout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace console
}  // namespace tidewire
