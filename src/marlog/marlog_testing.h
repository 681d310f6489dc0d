// Hooks for the logger's own tests: put the logger back to its start-up
// state and shorten what would otherwise take minutes or gigabytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace marlog::testhooks {

// Back to the state Init left: options at their defaults, no log file and no
// system-log connection, process values read again from the current facts,
// every knob below at its default. The options stay registered, and the
// process-wide option set stays parsed if it was. Call after Init.
void Reset();

// The size at which a log file is replaced.
void SetMaxSize(std::uint64_t bytes);
// How often the flush thread flushes and syncs the log files.
void SetFlushInterval(std::chrono::nanoseconds interval);
// How long a FATAL record waits for the final flush.
void SetFatalFlushTimeout(std::chrono::nanoseconds timeout);
// The system-log socket; empty means the platform's usual places.
void SetSyslogPath(std::string path);
// Replaces the stack dumps (all_threads tells which one is asked for).
void SetStackDumper(std::function<std::string(bool all_threads)> dumper);
// Runs in the final flush thread of a FATAL record before it flushes.
void SetFatalFlushHook(std::function<void()> hook);
// How many periodic flushes the flush thread has done so far.
std::uint64_t PeriodicFlushCount();

}  // namespace marlog::testhooks
