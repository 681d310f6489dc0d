// The file side of the logger: per-severity log files with their names,
// links, header lines and rotation; flushing; the exits on file errors; the
// end of a FATAL record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "marlog/logging.h"
#include "platform/env.h"

namespace marlog::internal {
namespace {

constexpr int kFatal = static_cast<int>(severity::fatalLog);

std::string logName(const loggingT& l, const char* tag, const std::tm& tm) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return l.program + "." + l.host + "." + l.userName + ".log." + tag + "." + stamp + "." +
         std::to_string(l.pid);
}

std::string HeaderLines(const loggingT& l, const std::tm& tm) {
  char created[64];
  std::snprintf(created, sizeof created, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string("Log file created at: ") + created + "\n" + "Running on machine: " + l.host +
         "\n" + "Binary: Built with " + sys::CompilerName() + " " + sys::CompilerVersion() +
         " for " + platform::OsName() + "/" + sys::ArchName() + "\n" +
         "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n";
}

// The candidate directories, made once, at the first file creation.
void createLogDirs(loggingT& l, platform::Env& env) {
  if (l.logDirsMade) return;
  if (l.log_dir && !l.log_dir->empty()) l.logDirs.push_back(*l.log_dir);
  l.logDirs.push_back(env.TempDir());
  l.logDirsMade = true;
}

// Opens a new file in the first candidate directory that takes it, and
// points the severity's link there.
util::Result<std::unique_ptr<platform::LogFile>> create(loggingT& l, platform::Env& env,
                                                        const char* tag, const std::tm& local) {
  createLogDirs(l, env);
  const std::string name = logName(l, tag, local);
  const std::string link = l.program + "." + tag;
  std::string last;
  for (const auto& dir : l.logDirs) {
    auto f = env.CreateLogFile(sys::JoinPath(dir, name));
    if (!f.err) {
      env.ReplaceSymlink(sys::JoinPath(dir, link), name);
      return f;
    }
    last = *f.err;
  }
  return {nullptr, "log: cannot create log: " + last};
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
void timeoutFlush(loggingT& l, std::chrono::nanoseconds timeout, std::function<void()> hook) {
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  try {
    std::thread([&l, done, hook] {
      if (hook) hook();
      lockAndFlushAll(l);
      std::lock_guard lk(done->mu);
      done->done = true;
      done->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    lockAndFlushAll(l);
    return;
  }
  std::unique_lock lk(done->mu);
  if (!done->cv.wait_for(lk, timeout, [&] { return done->done; }))
    WriteStderr("marlog: Flush took longer than " + FormatDuration(timeout) + "\n");
}

}  // namespace

util::Error BufWriter::Write(std::string_view p, std::size_t* written) {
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
      (void)Flush();  // a failure stays in err_ and ends the loop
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

util::Error BufWriter::Flush() {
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

util::Error syncBuffer::rotateFile(platform::Env& env, std::chrono::system_clock::time_point now) {
  if (file) {
    (void)writer->Flush();  // the old file is closed either way; the new one's failures count
    writer.reset();
    file.reset();
  }
  // The file's name and its first header line read the same time.
  const std::tm local = env.LocalTime(now);
  auto created = create(logger, env, severityName[sev], local);
  file = std::move(created.value);
  nbytes = 0;
  if (!file) return created.err;
  writer = std::make_unique<BufWriter>(file.get(), bufferSize);
  std::size_t n = 0;
  auto e = file->Write(HeaderLines(logger, local), &n);
  nbytes += n;
  return e;
}

void syncBuffer::Write(std::string_view p) {
  if (nbytes + p.size() >= logger.MaxSize) {
    platform::Env& env = platform::CurrentEnv();
    if (auto e = rotateFile(env, env.Now())) exit(logger, *e);
  }
  if (!writer) return;  // rotation failed while a FATAL record is finished
  std::size_t n = 0;
  auto e = writer->Write(p, &n);
  nbytes += n;
  if (e) {
    exit(logger, *e);
    return;
  }
  // A failure here stays in the writer and fails the next record.
  (void)writer->Flush();
}

util::Error syncBuffer::Flush() { return writer ? writer->Flush() : std::nullopt; }

void syncBuffer::Sync() {
  if (file) file->Sync();
}

util::Error createFiles(loggingT& l, int sev) {
  platform::Env& env = platform::CurrentEnv();
  const auto now = env.Now();
  for (int s = sev; s >= 0 && !l.file[s]; --s) {
    auto sb = std::make_unique<syncBuffer>(l, s);
    if (auto err = sb->rotateFile(env, now)) return err;
    l.file[s] = std::move(sb);
  }
  return std::nullopt;
}

void flushAll(loggingT& l) {
  for (int s = kFatal; s >= 0; --s) {
    if (l.file[s]) {
      (void)l.file[s]->Flush();  // a failure stays in the writer and fails the next record
      l.file[s]->Sync();
    }
  }
}

void lockAndFlushAll(loggingT& l) {
  std::lock_guard lk(l.mu);
  flushAll(l);
}

void CloseFiles(loggingT& l) {
  for (auto& f : l.file) {
    if (f) (void)f->Flush();  // closing: no record is left to fail
    f.reset();
  }
}

void exit(loggingT& l, const std::string& err) {
  WriteStderr("log: exiting because of error: " + err + "\n");
  if (l.finishingFatal) return;  // the FATAL record ends the process itself
  flushAll(l);
  ExitProcess(2);
}

std::string stacks(loggingT& l, bool all) {
  std::string dump = l.stackDumper ? l.stackDumper(all) : platform::StackDump(all);
  // A buffer that grows by doubling, tried five times at most.
  std::size_t n = all ? 100000 : 10000;
  for (int i = 0; i < 5; ++i) {
    if (dump.size() < n) return dump;
    if (i < 4) n *= 2;
  }
  dump.resize(n);
  return dump;
}

void FinishFatal(loggingT& l, std::unique_lock<std::mutex>& main_lock) {
  if (!(l.toStderr && *l.toStderr)) WriteStderr(stacks(l, false));
  l.finishingFatal = true;
  const std::string trace = stacks(l, true);
  for (int s = kFatal; s >= 0; --s)
    if (l.file[s]) l.file[s]->Write(trace);
  auto timeout = l.fatalFlushTimeout;
  auto hook = l.fatalFlushHook;
  main_lock.unlock();
  timeoutFlush(l, timeout, std::move(hook));
  ExitProcess(255);
}

// The flush thread's body: flushes and syncs every flushInterval, for ever.
// The condition variable times the wait on the real steady clock, so the
// interval stays real time while a test's Env holds its clock still.
void flushDaemon(loggingT& l) {
  for (;;) {
    {
      std::unique_lock lk(l.daemonMu);
      for (;;) {
        const auto generation = l.intervalGeneration;
        // A changed interval starts a fresh wait.
        if (!l.daemonCv.wait_for(lk, l.flushInterval,
                                 [&] { return l.intervalGeneration != generation; }))
          break;
      }
    }
    lockAndFlushAll(l);
    ++l.periodicFlushes;
  }
}

void StartFlushDaemon(loggingT& l) {
  std::thread([&l] { flushDaemon(l); }).detach();
}

}  // namespace marlog::internal
