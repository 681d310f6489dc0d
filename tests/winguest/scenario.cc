/*
 * Builds a throwaway guest machine in a temporary folder and runs scenarios against it. Guest
 * places the guest binary there under every program name, writes an empty state file and clears
 * the journal. WriteState, State and Journal then read and write those files. Run starts a command
 * with the guest's bin folder as the only PATH entry it builds, using the temporary folder as
 * working directory. LoadScenario reads a scenario file. CheckScenario seeds a fresh Guest with
 * the scenario's state and files, runs its command once, and turns each expectation that does not
 * hold into a message.
 */
#include "winguest/scenario.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/testing.h"

namespace winguest {

// Both "powershell" and "powershell.exe" are placed. On Windows a name with a dot keeps it as it
// is, and each other name gets ".exe".
const std::vector<std::string> kProgramNames = {"powershell", "powershell.exe", "wmic", "netsh", "reg", "route"};

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& a, const std::string& b) { return (fs::path(a) / b).string(); }

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

}  // namespace

Guest::Guest(const std::string& guest_binary) {
  // Native separators: the folder goes into the children's PATH.
  dir_ = fs::path(platform::fixtures::MakeTempDir("winguest-")).make_preferred().string();
  // Setup stops at the first failure with error_ set; the destructor still removes whatever folder
  // was made.
  if (dir_.empty()) {
    error_ = "cannot create a temporary folder";
    return;
  }
  std::error_code ec;
  fs::create_directory(bin_dir(), ec);
  for (const auto& name : kProgramNames) {
    // Windows finds programs by their extension; elsewhere a link will do.
    std::string target = Join(bin_dir(), kWindows && name.find('.') == std::string::npos ? name + ".exe" : name);
    // The link target is made absolute because a relative target would be resolved from the link's
    // own folder.
    if (kWindows) fs::copy_file(guest_binary, target, fs::copy_options::overwrite_existing, ec);
    else fs::create_symlink(fs::absolute(guest_binary), target, ec);
    if (ec) {
      error_ = "cannot place " + target + ": " + ec.message();
      return;
    }
  }
  // The state starts as an empty object and the journal starts empty, so each Guest begins from a
  // known machine.
  if (std::string e = WriteState(Json::object()); !e.empty()) error_ = e;
  ClearJournal();
}

Guest::~Guest() {
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string Guest::bin_dir() const { return Join(dir_, "bin"); }
std::string Guest::state_path() const { return Join(dir_, "state.json"); }
std::string Guest::journal_path() const { return Join(dir_, "journal.jsonl"); }

std::string Guest::WriteState(const Json& state) const {
  // Pretty-printed with two-space indentation and a final newline; a returned error becomes its
  // text, and success gives "".
  auto err = platform::WriteFileAtomic(state_path(), state.dump(2) + "\n");
  return err ? *err : "";
}

Json Guest::State() const {
  std::string text;
  // ReadFile answers with an error when it fails, so any answer here means no state; a parse
  // failure also gives null instead of throwing.
  if (platform::ReadFile(state_path(), text)) return nullptr;
  Json j = Json::parse(text, nullptr, false);
  return j.is_discarded() ? Json(nullptr) : j;
}

std::vector<std::vector<std::string>> Guest::Journal() const {
  std::vector<std::vector<std::string>> calls;
  std::string text;
  if (platform::ReadFile(journal_path(), text)) return calls;
  // Each line holds one JSON array. A last line without a newline still counts, because npos moves
  // start to the end. A line that is not an array still adds an empty call, and non-text items are
  // kept as their JSON text, so ["reg",1] reads as {"reg","1"}.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.empty()) continue;
    Json j = Json::parse(line, nullptr, false);
    std::vector<std::string> call;
    if (j.is_array())
      for (const auto& a : j) call.push_back(a.is_string() ? a.get<std::string>() : a.dump());
    calls.push_back(std::move(call));
  }
  return calls;
}

void Guest::ClearJournal() const { static_cast<void>(platform::WriteFileAtomic(journal_path(), "")); }  // best effort

std::vector<std::string> Guest::Environment(const std::vector<std::string>& extra) const {
  std::string path = bin_dir();
  std::vector<std::string> env;
  // Only variables that are set in the parent are copied; everything else is left out, the
  // parent's PATH included.
  static const char* kPassed[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "SystemRoot", "windir", "PATHEXT",
                                  "TEMP", "TMP", "TMPDIR", "WINEPREFIX", "WINEDEBUG"};
  for (const char* name : kPassed)
    if (auto v = platform::Getenv(name)) env.push_back(std::string(name) + "=" + *v);
  if (kWindows)
    if (auto root = platform::Getenv("SystemRoot")) path += ";" + *root + "\\System32";
  env.push_back("PATH=" + path);
  env.push_back("WINGUEST_STATE=" + state_path());
  env.push_back("WINGUEST_JOURNAL=" + journal_path());
  // An extra entry replaces ours of the same name.
  for (const auto& e : extra) {
    // The name keeps its '=', so "PATH=x" replaces PATH but not PATHEXT.
    std::string name = e.substr(0, e.find('=') + 1);
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }), env.end());
    env.push_back(e);
  }
  return env;
}

RunResult Guest::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) const {
  platform::ProcessOptions options(platform::Capture::kSeparate);
  options.env = Environment(extra_env);
  options.dir = dir_;
  platform::ProcessResult p = platform::RunProcess(argv, options);
  RunResult r;
  // A negative exit status becomes -1.
  r.status = p.exit_status >= 0 ? static_cast<int>(p.exit_status) : -1;
  r.out = std::move(p.output);
  r.err = std::move(p.error_output);
  // When the program could not be started, the reason is added to stderr so that a failing test
  // shows it.
  if (p.err.Is(util::ErrorKind::kNotStarted)) r.err += *p.err;
  return r;
}

std::string LoadScenario(const std::string& path, Scenario& out) {
  std::string text;
  if (auto err = platform::ReadFile(path, text)) return *err;
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return path + ": not a JSON object";
  // The name defaults to the file's stem, and dir is kept for resolving golden paths. A missing
  // "failures" stays null.
  out.name = j.value("name", fs::path(path).stem().string());
  out.dir = fs::path(path).parent_path().string();
  out.state = j.value("state", Json::object());
  out.files = j.value("files", Json::object());
  out.failures = j.value("failures", Json());
  out.wine = j.value("wine", false);
  out.command.clear();
  // On an error return, out may already be partly filled.
  if (!j.contains("command") || !j["command"].is_array() || j["command"].empty()) return path + ": \"command\" must be a non-empty array";
  for (const auto& a : j["command"]) {
    if (!a.is_string()) return path + ": \"command\" holds a non-text item";
    out.command.push_back(a.get<std::string>());
  }
  out.expect = j.value("expect", Json::object());
  return "";
}

std::vector<std::string> ScenarioFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code overload keeps an unreadable folder from throwing; sorting by path makes the
  // run order stable.
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// A file content of a scenario: a text, or {"golden": path} relative to the
// scenario's folder. False when the golden file cannot be read.
bool Content(const Scenario& s, const Json& spec, std::string& out, std::string& error) {
  if (spec.is_string()) {
    out = spec.get<std::string>();
    return true;
  }
  if (spec.is_object() && spec.contains("golden") && spec["golden"].is_string()) {
    std::string path = Join(s.dir, spec["golden"].get<std::string>());
    if (auto err = platform::ReadFile(path, out)) {
      error = "golden file " + path + ": " + *err;
      return false;
    }
    return true;
  }
  error = "a file content must be a text or {\"golden\": path}: " + spec.dump();
  return false;
}

// Where two texts first differ, with a little context, for a readable mismatch.
std::string FirstDifference(const std::string& got, const std::string& want) {
  // i ends at the first differing byte, or at the shorter length when one text is a prefix of the
  // other. The excerpt starts up to 40 bytes earlier and is at most 120 bytes long. A difference
  // at byte 100 therefore shows bytes 60 to 179 of each text, JSON-quoted.
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  size_t from = i < 40 ? 0 : i - 40;
  return "at byte " + std::to_string(i) + ": got " + Json(got.substr(from, 120)).dump() + ", want " +
         Json(want.substr(from, 120)).dump();
}

}  // namespace

// Collects every mismatch rather than stopping at the first; a setup failure instead returns that
// single message.
std::vector<std::string> CheckScenario(const Scenario& s, const std::string& guest_binary,
                                       const std::map<std::string, std::string>& programs) {
  std::vector<std::string> bad;
  Guest g(guest_binary);
  if (!g.error().empty()) return {g.error()};
  Json state = s.state;
  // A state of the form {"golden": path} is read from that file and parsed.
  if (state.is_object() && state.contains("golden")) {
    std::string text, error;
    if (!Content(s, state, text, error)) return {error};
    state = Json::parse(text, nullptr, false);
    if (state.is_discarded()) return {"machine file " + s.state.dump() + " is no JSON"};
  }
  // An array of failures is put into the machine under "failures" before the machine is written.
  if (s.failures.is_array()) state["failures"] = s.failures;
  if (std::string e = g.WriteState(state); !e.empty()) return {e};
  // Each file is written into the guest folder, with its key used as a path relative to it.
  for (auto it = s.files.begin(); it != s.files.end(); ++it) {
    std::string text, error;
    if (!Content(s, it.value(), text, error)) return {error};
    if (auto err = platform::WriteFileAtomic(Join(g.dir(), it.key()), text)) return {*err};
  }
  std::vector<std::string> command = s.command;
  // An argument "{name}" is replaced by programs[name]; "{}" is too short and stays as it is.
  for (auto& a : command)
    if (a.size() > 2 && a.front() == '{' && a.back() == '}') {
      auto p = programs.find(a.substr(1, a.size() - 2));
      if (p == programs.end()) return {"no program for " + a};
      a = p->second;
    }
  // Only the run itself is timed, for seconds_at_least.
  auto start = std::chrono::steady_clock::now();
  RunResult r = g.Run(command);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Line ends are normalised only when the first argument was substituted. Only a CR right before
  // an LF is dropped, so a lone CR stays.
  if (kWindows && command[0] != s.command[0]) {
    // The tools are console programs writing text streams, with CRLF line
    // ends on Windows; the guest's own answers are bytes and stay exact.
    for (std::string* stream : {&r.out, &r.err}) {
      std::string lf;
      for (size_t i = 0; i < stream->size(); ++i)
        if (!((*stream)[i] == '\r' && i + 1 < stream->size() && (*stream)[i + 1] == '\n')) lf += (*stream)[i];
      *stream = std::move(lf);
    }
  }
  const Json& x = s.expect;
  auto text_of = [](const Json& j) { return j.dump(); };
  if (x.contains("status") && x["status"].get<int>() != r.status)
    bad.push_back("status " + std::to_string(r.status) + ", want " + x["status"].dump() + "; stderr: " + r.err);
  if (x.contains("stdout") && x["stdout"].get<std::string>() != r.out)
    bad.push_back("stdout " + Json(r.out).dump() + ", want " + x["stdout"].dump());
  for (const char* stream : {"stdout_contains", "stderr_contains"}) {
    // The fourth character, 'o' or 'e', tells which stream the key names.
    const std::string& got = stream[3] == 'o' ? r.out : r.err;
    if (x.contains(stream))
      for (const auto& part : x[stream])
        if (got.find(part.get<std::string>()) == std::string::npos)
          bad.push_back(std::string(stream) + ": " + part.dump() + " not in " + Json(got).dump());
  }
  // Only the first 200 bytes of stderr are quoted in the message.
  if (x.contains("stderr_starts_with") && r.err.rfind(x["stderr_starts_with"].get<std::string>(), 0) != 0)
    bad.push_back("stderr " + Json(r.err.substr(0, 200)).dump() + " does not start with " + x["stderr_starts_with"].dump());
  if (x.contains("stderr_excludes"))
    for (const auto& part : x["stderr_excludes"])
      if (r.err.find(part.get<std::string>()) != std::string::npos)
        bad.push_back("stderr_excludes: " + part.dump() + " in " + Json(r.err).dump());
  if (x.contains("seconds_at_least") && seconds < x["seconds_at_least"].get<double>())
    bad.push_back("ran " + std::to_string(seconds) + " s, want at least " + x["seconds_at_least"].dump());
  if (x.contains("files"))
    for (auto it = x["files"].begin(); it != x["files"].end(); ++it) {
      std::string got;
      // A file counts as existing when ReadFile reports no error. An expected null means the file
      // must be absent.
      bool exists = !platform::ReadFile(Join(g.dir(), it.key()), got);
      if (it.value().is_null()) {
        if (exists) bad.push_back("file " + it.key() + " exists");
        continue;
      }
      std::string want, error;
      if (!Content(s, it.value(), want, error)) bad.push_back(error);
      else if (!exists) bad.push_back("file " + it.key() + " missing");
      else if (got != want) bad.push_back("file " + it.key() + " differs " + FirstDifference(got, want));
    }
  Json after = g.State();
  if (x.contains("state")) {
    Json want = x["state"];
    std::string text, error;
    if (want.is_object() && want.contains("golden")) {
      if (!Content(s, want, text, error)) bad.push_back(error);
      // If the golden file cannot be read, text stays empty and the parse gives a discarded value.
      // The state is then reported as differing too.
      want = Json::parse(text, nullptr, false);
    }
    // The whole machine is compared, including any injected failures; an unreadable state is null.
    if (after != want) bad.push_back("state " + text_of(after) + ", want " + want.dump());
  }
  // A section missing from the machine compares as null.
  for (const char* section : {"routes", "registry"})
    if (x.contains(section) && after.value(section, Json()) != x[section])
      bad.push_back(std::string(section) + " " + after.value(section, Json()).dump() + ", want " + x[section].dump());
  if (x.contains("adapters")) {
    const Json adapters = after.value("adapters", Json::array());
    for (auto it = x["adapters"].begin(); it != x["adapters"].end(); ++it) {
      // Adapters match by their Index printed as JSON, so Index 3 matches the key "3" but a text
      // Index "3" does not. When several match, the last one is used.
      const Json* adapter = nullptr;
      for (const auto& a : adapters)
        if (a.value("Index", Json()).dump() == it.key()) adapter = &a;
      if (!adapter) {
        bad.push_back("no adapter with Index " + it.key());
        continue;
      }
      // Only the properties named in the expectation are compared.
      for (auto p = it.value().begin(); p != it.value().end(); ++p)
        if (adapter->value(p.key(), Json()) != p.value())
          bad.push_back("adapter " + it.key() + " " + p.key() + " " + adapter->value(p.key(), Json()).dump() + ", want " + p.value().dump());
    }
  }
  Json journal = Json::array();
  for (const auto& call : g.Journal()) journal.push_back(call);
  // The message points at the first differing call, or says "nothing" where one list is shorter.
  if (x.contains("journal") && journal != x["journal"]) {
    size_t i = 0;
    while (i < journal.size() && i < x["journal"].size() && journal[i] == x["journal"][i]) ++i;
    bad.push_back("journal differs at call " + std::to_string(i) + ": got " +
                  (i < journal.size() ? journal[i].dump() : "nothing") + ", want " +
                  (i < x["journal"].size() ? x["journal"][i].dump() : "nothing") + "; whole journal " + journal.dump());
  }
  if (x.contains("journal_count") && journal.size() != x["journal_count"].get<size_t>())
    bad.push_back("journal holds " + std::to_string(journal.size()) + " calls, want " + x["journal_count"].dump() +
                  "; whole journal " + journal.dump());
  if (x.contains("journal_in_order")) {
    size_t at = 0;
    // The wanted calls must appear in this order, each one after the previous match, with any
    // calls allowed in between. [A,C] is found in [A,B,C], but [C,A] is not.
    for (const auto& want : x["journal_in_order"]) {
      while (at < journal.size() && journal[at] != want) ++at;
      if (at == journal.size()) {
        bad.push_back("journal_in_order: " + want.dump() + " not found in order; whole journal " + journal.dump());
        break;
      }
      ++at;
    }
  }
  // What the tool logged tells why, when the machine or the journal says
  // only that something went otherwise.
  if (!bad.empty()) bad.push_back("the tool's standard error: " + Json(r.err).dump());
  return bad;
}

}  // namespace winguest
