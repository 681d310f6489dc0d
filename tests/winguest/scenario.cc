#include "winguest/scenario.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/sysinfo.h"

namespace winguest {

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
  std::random_device rd;
  std::error_code ec;
  for (int attempt = 0; attempt < 20 && dir_.empty(); ++attempt) {
    std::string candidate = Join(platform::TempDir(), "winguest-" + std::to_string(platform::Pid()) + "-" + std::to_string(rd()));
    if (fs::create_directory(candidate, ec)) dir_ = candidate;
  }
  if (dir_.empty()) {
    error_ = "cannot create a temporary folder: " + ec.message();
    return;
  }
  fs::create_directory(bin_dir(), ec);
  for (const auto& name : kProgramNames) {
    // Windows finds programs by their extension; elsewhere a link will do.
    std::string target = Join(bin_dir(), kWindows && name.find('.') == std::string::npos ? name + ".exe" : name);
    if (kWindows) fs::copy_file(guest_binary, target, fs::copy_options::overwrite_existing, ec);
    else fs::create_symlink(fs::absolute(guest_binary), target, ec);
    if (ec) {
      error_ = "cannot place " + target + ": " + ec.message();
      return;
    }
  }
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
  auto err = platform::WriteFileAtomic(state_path(), state.dump(2) + "\n");
  return err ? *err : "";
}

Json Guest::State() const {
  std::string text;
  if (platform::ReadFile(state_path(), text)) return nullptr;
  Json j = Json::parse(text, nullptr, false);
  return j.is_discarded() ? Json(nullptr) : j;
}

std::vector<std::vector<std::string>> Guest::Journal() const {
  std::vector<std::vector<std::string>> calls;
  std::string text;
  if (platform::ReadFile(journal_path(), text)) return calls;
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

void Guest::ClearJournal() const { platform::WriteFileAtomic(journal_path(), ""); }

std::vector<std::string> Guest::Environment(const std::vector<std::string>& extra) const {
  std::string path = bin_dir();
  std::vector<std::string> env;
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
  r.status = p.exit_status >= 0 ? static_cast<int>(p.exit_status) : -1;
  r.out = std::move(p.output);
  r.err = std::move(p.error_output);
  if (p.failure == platform::ProcessFailure::kNotStarted) r.err += p.error;
  return r;
}

std::string LoadScenario(const std::string& path, Scenario& out) {
  std::string text;
  if (auto err = platform::ReadFile(path, text)) return *err;
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return path + ": not a JSON object";
  out.name = j.value("name", fs::path(path).stem().string());
  out.state = j.value("state", Json::object());
  out.command.clear();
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
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> CheckScenario(const Scenario& s, const std::string& guest_binary) {
  std::vector<std::string> bad;
  Guest g(guest_binary);
  if (!g.error().empty()) return {g.error()};
  if (std::string e = g.WriteState(s.state); !e.empty()) return {e};
  RunResult r = g.Run(s.command);
  const Json& x = s.expect;
  auto text_of = [](const Json& j) { return j.dump(); };
  if (x.contains("status") && x["status"].get<int>() != r.status)
    bad.push_back("status " + std::to_string(r.status) + ", want " + x["status"].dump() + "; stderr: " + r.err);
  if (x.contains("stdout") && x["stdout"].get<std::string>() != r.out)
    bad.push_back("stdout " + Json(r.out).dump() + ", want " + x["stdout"].dump());
  for (const char* stream : {"stdout_contains", "stderr_contains"}) {
    const std::string& got = stream[3] == 'o' ? r.out : r.err;
    if (x.contains(stream))
      for (const auto& part : x[stream])
        if (got.find(part.get<std::string>()) == std::string::npos)
          bad.push_back(std::string(stream) + ": " + part.dump() + " not in " + Json(got).dump());
  }
  Json after = g.State();
  if (x.contains("state") && after != x["state"]) bad.push_back("state " + text_of(after) + ", want " + x["state"].dump());
  for (const char* section : {"routes", "registry"})
    if (x.contains(section) && after.value(section, Json()) != x[section])
      bad.push_back(std::string(section) + " " + after.value(section, Json()).dump() + ", want " + x[section].dump());
  if (x.contains("adapters")) {
    const Json adapters = after.value("adapters", Json::array());
    for (auto it = x["adapters"].begin(); it != x["adapters"].end(); ++it) {
      const Json* adapter = nullptr;
      for (const auto& a : adapters)
        if (a.value("Index", Json()).dump() == it.key()) adapter = &a;
      if (!adapter) {
        bad.push_back("no adapter with Index " + it.key());
        continue;
      }
      for (auto p = it.value().begin(); p != it.value().end(); ++p)
        if (adapter->value(p.key(), Json()) != p.value())
          bad.push_back("adapter " + it.key() + " " + p.key() + " " + adapter->value(p.key(), Json()).dump() + ", want " + p.value().dump());
    }
  }
  if (x.contains("journal")) {
    Json got = Json::array();
    for (const auto& call : g.Journal()) got.push_back(call);
    if (got != x["journal"]) bad.push_back("journal " + got.dump() + ", want " + x["journal"].dump());
  }
  return bad;
}

}  // namespace winguest
