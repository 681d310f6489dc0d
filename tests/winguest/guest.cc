#include "winguest/guest.h"

#include <regex>

#include "platform/file.h"
#include "platform/sysinfo.h"
#include "util/utf16.h"

namespace winguest {
namespace {

std::string BaseName(std::string_view path) {
  // Splits on either slash kind, so "C:\dir\wmic.exe" and "/bin/wmic" both give their last part. A
  // path with no slash is returned whole.
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Reply Fatal(const std::string& text) {
  Reply r;
  r.err = "winguest: " + text + "\n";
  r.status = 99;
  return r;
}

// replace swaps invalid UTF-8 for U+FFFD instead of throwing, and false leaves non-ASCII
// characters unescaped. An indent of -1 puts the dump on one line.
std::string Dump(const Json& j, int indent) { return j.dump(indent, ' ', false, Json::error_handler_t::replace); }

// An injected failure that matches this call, counted down; nullptr when none.
const Json* TakeFailure(Machine& m, const std::string& called, const std::string& line, std::string& error) {
  auto it = m.state().find("failures");
  if (it == m.state().end() || !it->is_array()) return nullptr;
  for (auto& f : *it) {
    if (!f.is_object()) continue;
    // times defaults to 1 and 0 means the entry is used up. A negative count never counts down, so
    // such an entry matches every time.
    long long times = f.value("times", 1LL);
    if (times == 0) continue;
    std::string program = Lower(f.value("program", ""));
    if (!program.empty()) {
      // A program ending in ".exe" must equal the called name exactly, after Lower. Otherwise it
      // is compared with ProgramName, so "wmic" matches both "wmic" and "WMIC.EXE".
      bool exact = program.size() > 4 && program.substr(program.size() - 4) == ".exe";
      if (exact ? program != Lower(called) : program != ProgramName(called)) continue;
    }
    std::string match = f.value("match", "");
    if (f.value("regex", false)) {
      try {
        if (!std::regex_search(line, std::regex(match))) continue;
      } catch (const std::regex_error& e) {
        // An invalid pattern returns nullptr with error set, and Main turns that into a status 99
        // reply.
        error = "bad failure pattern " + match + ": " + e.what();
        return nullptr;
      }
    } else if (line.find(match) == std::string::npos) {
      continue;
    }
    // Counting down marks the machine changed, so Main saves the new count. For example, times 2
    // answers twice and then becomes 0.
    if (times > 0) {
      f["times"] = times - 1;
      m.MarkChanged();
    }
    // The first matching entry in array order wins.
    return &f;
  }
  return nullptr;
}

// The answer's bytes in the encoding a Windows console program would write:
// UTF-8, UTF-16LE, or the Cyrillic OEM code page 866 (other characters
// become '?', as a console's code page loses them).
bool Encode(const std::string& encoding, std::string& text) {
  if (encoding == "utf-8") return true;
  std::u16string u = util::Utf8ToUtf16(text);
  std::string out;
  if (encoding == "utf-16le") {
    // Each 16-bit unit is written low byte first, with no byte order mark. 'A' (0x41) becomes 41
    // 00.
    for (char16_t c : u) {
      out += static_cast<char>(c & 0xff);
      out += static_cast<char>(c >> 8);
    }
  } else if (encoding == "cp866") {
    for (char16_t c : u) {
      // U+0410 through U+043F map to 0x80 through 0xAF, and U+0440 through U+044F to 0xE0 through
      // 0xEF. For example, U+0440 gives 0xE0.
      if (c < 0x80) out += static_cast<char>(c);
      else if (c >= 0x410 && c <= 0x43f) out += static_cast<char>(0x80 + (c - 0x410));
      else if (c >= 0x440 && c <= 0x44f) out += static_cast<char>(0xe0 + (c - 0x440));
      else if (c == 0x401) out += static_cast<char>(0xf0);
      else if (c == 0x451) out += static_cast<char>(0xf1);
      else out += '?';
    }
  } else {
    // An unknown encoding leaves the text as it was.
    return false;
  }
  text = std::move(out);
  return true;
}

}  // namespace

std::string ProgramName(std::string_view argv0) {
  std::string name = Lower(BaseName(argv0));
  // "C:\System32\WMIC.EXE" gives "wmic". A bare ".exe" keeps its suffix, since only names longer
  // than four characters are cut.
  if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.resize(name.size() - 4);
  return name;
}

Reply Main(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fatal("no program name");
  std::string called = BaseName(argv[0]);
  std::string program = ProgramName(argv[0]);
  std::vector<std::string> args(argv.begin() + 1, argv.end());

  // The call is journaled before the state is read, so calls that then fail are still recorded.
  if (auto journal = platform::Getenv("WINGUEST_JOURNAL"); journal && !journal->empty()) {
    Json entry = Json::array();
    entry.push_back(called);
    for (const auto& a : args) entry.push_back(a);
    std::string text;
    static_cast<void>(platform::ReadFile(*journal, text));  // a missing journal starts empty
    text += Dump(entry, -1) + "\n";
    if (auto err = platform::WriteFileAtomic(*journal, text)) return Fatal(*err);
  }

  auto state_path = platform::Getenv("WINGUEST_STATE");
  if (!state_path || state_path->empty()) return Fatal("WINGUEST_STATE is not set");
  std::string text;
  if (auto err = platform::ReadFile(*state_path, text)) return Fatal(*err);
  // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
  Json state = Json::parse(text, nullptr, false);
  if (state.is_discarded() || !state.is_object()) return Fatal("state " + *state_path + " is not a JSON object");
  Machine m(std::move(state));

  std::string line;
  // Arguments are joined with single spaces into the line that failure patterns are matched
  // against.
  for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
  std::string error;
  Reply r;
  // Failures are checked first, so an injected answer replaces the program's usual one.
  if (const Json* f = TakeFailure(m, called, line, error)) {
    r.out = f->value("stdout", "");
    r.err = f->value("stderr", "");
    r.status = static_cast<int>(f->value("status", 1LL));
  } else if (!error.empty()) {
    return Fatal(error);
  } else if (program == "powershell") {
    r = RunPowerShell(m, args);
  } else if (program == "wmic") {
    r = RunWmic(m, args);
  } else if (program == "netsh") {
    r = RunNetsh(m, args);
  } else if (program == "reg") {
    r = RunReg(m, args);
  } else if (program == "route") {
    r = RunRoute(m, args);
  } else {
    return Fatal("started under a name it does not answer to: " + called);
  }
  // The reply's own encoding wins; otherwise the state's "output_encoding" applies, defaulting to
  // UTF-8.
  std::string encoding = r.encoding.empty() ? m.state().value("output_encoding", "utf-8") : r.encoding;
  if (!Encode(encoding, r.out) || !Encode(encoding, r.err)) return Fatal("unknown output_encoding " + encoding);
  // Unchanged state is not rewritten. Saved state is indented two spaces.
  if (m.changed())
    if (auto err = platform::WriteFileAtomic(*state_path, Dump(m.state(), 2) + "\n")) return Fatal(*err);
  return r;
}

}  // namespace winguest
