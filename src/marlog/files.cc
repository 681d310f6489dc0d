// The file side of the logger: per-severity log files with their names,
// links, header lines and rotation; flushing; the exits on file errors; the
// end of a FATAL record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "marlog/logging.h"
#include "platform/clock.h"

namespace marlog::internal {
namespace {

constexpr int kFatal = static_cast<int>(Severity::kFatal);

std::string LogName(const Logging& l, const char* tag, std::chrono::system_clock::time_point t) {
  std::tm tm = sys::LocalTime(std::chrono::system_clock::to_time_t(t));
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return l.program + "." + l.host + "." + l.user_name + ".log." + tag + "." + stamp + "." +
         std::to_string(l.pid);
}

std::string HeaderLines(const Logging& l, std::chrono::system_clock::time_point t) {
  std::tm tm = sys::LocalTime(std::chrono::system_clock::to_time_t(t));
  char created[64];
  std::snprintf(created, sizeof created, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string("Log file created at: ") + created + "\n" + "Running on machine: " + l.host +
         "\n" + "Binary: Built with " + sys::CompilerName() + " " + sys::CompilerVersion() +
         " for " + sys::OsName() + "/" + sys::ArchName() + "\n" +
         "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n";
}

// Opens a new file in the first candidate directory that takes it, and
// points the severity's link there.
std::unique_ptr<sys::File> Create(Logging& l, const char* tag,
                                  std::chrono::system_clock::time_point t, std::string* error) {
  if (!l.log_dirs_made) {
    if (l.log_dir && !l.log_dir->empty()) l.log_dirs.push_back(*l.log_dir);
    l.log_dirs.push_back(sys::CurrentFacts().TempDir());
    l.log_dirs_made = true;
  }
  const std::string name = LogName(l, tag, t);
  const std::string link = l.program + "." + tag;
  std::string last;
  for (const auto& dir : l.log_dirs) {
    std::string err;
    if (auto f = sys::CreateLogFile(sys::JoinPath(dir, name), &err)) {
      sys::ReplaceSymlink(sys::JoinPath(dir, link), name);
      return f;
    }
    last = err;
  }
  *error = "log: cannot create log: " + last;
  return nullptr;
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  auto n = d.count();
  if (n % 1000000000 == 0) return std::to_string(n / 1000000000) + "s";
  if (n % 1000000 == 0) return std::to_string(n / 1000000) + "ms";
  if (n % 1000 == 0) return std::to_string(n / 1000) + "us";
  return std::to_string(n) + "ns";
}

// Flushes under the main lock in a thread of its own, so a hanging disk
// cannot keep a FATAL record from ending the process.
void TimeoutFlush(Logging& l, std::chrono::nanoseconds timeout, std::function<void()> hook) {
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  try {
    std::thread([&l, done, hook] {
      if (hook) hook();
      {
        std::lock_guard lk(l.mu);
        FlushAll(l);
      }
      std::lock_guard lk(done->mu);
      done->done = true;
      done->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lk(l.mu);
    FlushAll(l);
    return;
  }
  std::unique_lock lk(done->mu);
  if (!done->cv.wait_for(lk, timeout, [&] { return done->done; }))
    WriteStderr("marlog: Flush took longer than " + FormatDuration(timeout) + "\n");
}

}  // namespace

std::optional<std::string> BufWriter::Write(std::string_view p, std::size_t* written) {
  *written = 0;
  while (p.size() > buf_.size() - n_ && !err_) {
    std::size_t n = 0;
    if (n_ == 0) {
      // Larger than the whole buffer: straight to the file.
      err_ = file_->Write(p, &n);
    } else {
      n = buf_.size() - n_;
      std::memcpy(buf_.data() + n_, p.data(), n);
      n_ += n;
      Flush();
    }
    *written += n;
    p.remove_prefix(n);
  }
  if (err_) return err_;
  std::memcpy(buf_.data() + n_, p.data(), p.size());
  n_ += p.size();
  *written += p.size();
  return std::nullopt;
}

std::optional<std::string> BufWriter::Flush() {
  if (err_) return err_;
  if (n_ == 0) return std::nullopt;
  std::size_t n = 0;
  if (auto e = file_->Write(std::string_view(buf_.data(), n_), &n)) {
    if (n > 0 && n < n_) std::memmove(buf_.data(), buf_.data() + n, n_ - n);
    n_ -= n;
    err_ = e;
    return e;
  }
  n_ = 0;
  return std::nullopt;
}

std::optional<std::string> SyncBuffer::RotateFile(std::chrono::system_clock::time_point now) {
  if (file_) {
    writer_->Flush();
    writer_.reset();
    file_.reset();
  }
  std::string err;
  file_ = Create(logger_, kSeverityName[sev_], now, &err);
  nbytes_ = 0;
  if (!file_) return err;
  writer_ = std::make_unique<BufWriter>(file_.get(), kBufferSize);
  std::size_t n = 0;
  auto e = file_->Write(HeaderLines(logger_, now), &n);
  nbytes_ += n;
  return e;
}

void SyncBuffer::Write(std::string_view p) {
  if (nbytes_ + p.size() >= logger_.max_size) {
    if (auto e = RotateFile(platform::CurrentClock().Now())) Exit(logger_, *e);
  }
  if (!writer_) return;  // rotation failed while a FATAL record is finished
  std::size_t n = 0;
  auto e = writer_->Write(p, &n);
  nbytes_ += n;
  if (e) {
    Exit(logger_, *e);
    return;
  }
  // A failure here stays in the writer and fails the next record.
  writer_->Flush();
}

std::optional<std::string> SyncBuffer::Flush() { return writer_ ? writer_->Flush() : std::nullopt; }

void SyncBuffer::Sync() {
  if (file_) file_->Sync();
}

std::optional<std::string> CreateFiles(Logging& l, int sev) {
  auto now = platform::CurrentClock().Now();
  for (int s = sev; s >= 0 && !l.file[s]; --s) {
    auto sb = std::make_unique<SyncBuffer>(l, s);
    if (auto err = sb->RotateFile(now)) return err;
    l.file[s] = std::move(sb);
  }
  return std::nullopt;
}

void FlushAll(Logging& l) {
  for (int s = kFatal; s >= 0; --s) {
    if (l.file[s]) {
      l.file[s]->Flush();
      l.file[s]->Sync();
    }
  }
}

void CloseFiles(Logging& l) {
  for (auto& f : l.file) {
    if (f) f->Flush();
    f.reset();
  }
}

void Exit(Logging& l, const std::string& err) {
  WriteStderr("log: exiting because of error: " + err + "\n");
  if (l.finishing_fatal) return;  // the FATAL record ends the process itself
  FlushAll(l);
  ExitProcess(2);
}

std::string Stacks(Logging& l, bool all) {
  std::string dump = l.stack_dumper ? l.stack_dumper(all) : sys::StackDump(all);
  // A buffer that grows by doubling, tried five times at most.
  std::size_t n = all ? 100000 : 10000;
  for (int i = 0; i < 5; ++i) {
    if (dump.size() < n) return dump;
    if (i < 4) n *= 2;
  }
  dump.resize(n);
  return dump;
}

void FinishFatal(Logging& l, std::unique_lock<std::mutex>& main_lock) {
  if (!(l.to_stderr && *l.to_stderr)) WriteStderr(Stacks(l, false));
  l.finishing_fatal = true;
  const std::string trace = Stacks(l, true);
  for (int s = kFatal; s >= 0; --s)
    if (l.file[s]) l.file[s]->Write(trace);
  auto timeout = l.fatal_flush_timeout;
  auto hook = l.fatal_flush_hook;
  main_lock.unlock();
  TimeoutFlush(l, timeout, std::move(hook));
  ExitProcess(255);
}

void StartFlushDaemon(Logging& l) {
  std::thread([&l] {
    for (;;) {
      {
        std::unique_lock lk(l.daemon_mu);
        for (;;) {
          const auto generation = l.interval_generation;
          const auto deadline = std::chrono::steady_clock::now() + l.flush_interval;
          // A changed interval starts a fresh wait.
          if (!l.daemon_cv.wait_until(lk, deadline,
                                      [&] { return l.interval_generation != generation; }))
            break;
        }
      }
      {
        std::lock_guard lk(l.mu);
        FlushAll(l);
      }
      ++l.periodic_flushes;
    }
  }).detach();
}

}  // namespace marlog::internal
