#pragma once
// Reading a command's whole input into memory, with a limit, so that an endless or
// huge source (/dev/zero, a pipe that never ends) is refused instead of exhausting
// memory.
#include <cstddef>
#include <string>

namespace toto::tools {

// The whole content of the file at `path`, or of standard input when `path` is "-",
// at most `limit` bytes. Failures are CommandErrors: Unreadable when the file cannot
// be opened, is a directory or a read fails (the message names the path and the
// reason); BadInput when the content is longer than `limit`.
std::string ReadBoundedInput(const std::string& path, std::size_t limit);

// "1 MiB", "512 KiB", "100 bytes": a limit for messages.
std::string DescribeSize(std::size_t bytes);

}  // namespace toto::tools
