/*
 * Reads a whole file or standard input into one string while refusing anything beyond a byte
 * limit. It reads in chunks of at most 64 KiB, so an endless source grows the buffer to at most
 * limit + 1 bytes before it is refused. Source holds the descriptor while the read runs. Open,
 * stat and read failures become Unreadable, and too much content becomes BadInput.
 */
#include "tools/common/bounded_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/command_main.h"

namespace toto::tools {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Closes a descriptor this code opened; standard input stays open.
class Source {
 public:
  explicit Source(const std::string& path)
      : FFd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
        FOwned(path != "-") {}
  ~Source() {
    if (FOwned && FFd >= 0) ::close(FFd);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
  bool FOwned;
};

[[noreturn]] void Unreadable(const std::string& name, const std::string& reason) {
  throw CommandError(Failure::Unreadable, "cannot read " + name + ": " + reason);
}

}  // namespace

std::string DescribeSize(std::size_t bytes) {
  // Uses the largest unit that divides the value exactly: 2097152 gives "2 MiB", but 1536 gives
  // "1536 bytes" because 1536 % 1024 is 512.
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string ReadBoundedInput(const std::string& path, std::size_t limit) {
  const std::string name = path == "-" ? "standard input" : path;
  Source source(path);
  if (source.Fd() < 0) Unreadable(name, std::strerror(errno));
  struct stat info{};
  if (::fstat(source.Fd(), &info) != 0) Unreadable(name, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) Unreadable(name, "is a directory");

  std::string content;
  // One byte beyond the limit tells a source of exactly `limit` bytes from a longer one.
  while (content.size() <= limit) {
    // Never asks for more than limit + 1 bytes in total: with limit 100 and 100 bytes already
    // read, want is 1.
    const std::size_t want = std::min(kChunk, limit + 1 - content.size());
    const std::size_t old = content.size();
    content.resize(old + want);
    const ssize_t got = ::read(source.Fd(), content.data() + old, want);
    if (got < 0) {
      if (errno == EINTR) {
        // The buffer was grown before the read, so it is shrunk back to the bytes actually read
        // before retrying.
        content.resize(old);
        continue;
      }
      Unreadable(name, std::strerror(errno));
    }
    content.resize(old + static_cast<std::size_t>(got));
    // End of file within the limit means the content is complete.
    if (got == 0) return content;
  }
  // Reached only when more than limit bytes arrived, which is when the loop condition fails.
  throw CommandError(Failure::BadInput,
                     name + " is larger than " + DescribeSize(limit) + "; this command reads at most that");
}

}  // namespace toto::tools
