// The Windows half of child processes: the reading of a child's output,
// driven on pipes of our own.
#include "platform/process_win32.h"

#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace platform::win32 {
namespace {

// A pipe whose zero-length writes reach the reader as reads of no bytes,
// as the system does with a child's output pipe; wine does that only for a
// pipe of message type, so it is one, read as bytes like the child's.
void MakeZeroWritePipe(HANDLE& r, HANDLE& w) {
  const std::wstring name = L"\\\\.\\pipe\\platform-test-" + std::to_wstring(::GetCurrentProcessId());
  r = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_MESSAGE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  w = r == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE
                                : ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(ReadPipeToEnd, AZeroLengthWriteIsNotTheEnd) {
  HANDLE r = nullptr, w = nullptr;
  MakeZeroWritePipe(r, w);
  ASSERT_NE(r, INVALID_HANDLE_VALUE) << ErrorText(::GetLastError());
  ASSERT_NE(w, INVALID_HANDLE_VALUE) << ErrorText(::GetLastError());
  // More than the pipe holds, so a reader that stopped early would leave
  // the writer waiting.
  std::string data(256u << 10, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  std::thread writer([&] {
    DWORD n = 0;
    ::WriteFile(w, data.data(), 0, &n, nullptr);
    std::string_view left = data;
    while (!left.empty() && ::WriteFile(w, left.data(), static_cast<DWORD>(left.size()), &n, nullptr))
      left.remove_prefix(n);
    ::CloseHandle(w);
  });
  std::string out;
  util::Error err = ReadPipeToEnd(r, &out);
  // Closed before the join: a writer still writing then fails instead of
  // waiting for a reader that has given up.
  ::CloseHandle(r);
  writer.join();
  EXPECT_FALSE(err) << err;
  EXPECT_EQ(out.size(), data.size());
  EXPECT_TRUE(out == data);
}

TEST(ReadPipeToEnd, AFailedReadOtherThanTheEndIsReported) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(::CreatePipe(&r, &w, nullptr, 0));
  // The write end cannot be read.
  std::string out = "before";
  util::Error err = ReadPipeToEnd(w, &out);
  ::CloseHandle(r);
  ::CloseHandle(w);
  EXPECT_EQ(err, "read: " + ErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(err.kind(), util::ErrorKind::kWaitFailed);
  EXPECT_EQ(out, "before");
}

}  // namespace
}  // namespace platform::win32
