// Whole-file reading and crash-safe replacement of a file's content.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::confstore {

// Empty on success, else the failure's text.
using Error = std::optional<std::string>;

// Reads the whole file. Errors read "open PATH: no such file or directory",
// "read PATH: is a directory" and the like.
Error ReadWholeFile(const std::string& path, std::string& out);

// Replaces the content of `path` with `data`: written to a temporary file in
// the same directory, synced, given the old file's owner and mode (or
// `new_mode` for a new file, whatever the umask), then renamed over the
// target. A symbolic link is followed and kept. On any failure the target is
// untouched and the error reads "<op> PATH: <reason>". A target that is not a
// regular file (a device, a pipe) cannot be replaced and is written in place.
Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t new_mode = 0644);

}  // namespace platform::confstore
