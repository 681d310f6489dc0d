/*
 * CurrentProcessRunner gives the runner last passed to SetProcessRunner, or SystemProcessRunner()
 * while that is null.
 */
#include "platform/process.h"

namespace platform {
namespace {
ProcessRunner* g_runner = nullptr;
}  // namespace

ProcessRunner& CurrentProcessRunner() { return g_runner ? *g_runner : SystemProcessRunner(); }

void SetProcessRunner(ProcessRunner* runner) { g_runner = runner; }

}  // namespace platform
