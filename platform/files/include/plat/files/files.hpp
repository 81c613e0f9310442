// Replacing a file whole, so that a crash leaves either the old or the new
// content and never a truncated mix.
//
// replace_file() writes a temporary sibling in the target's directory, flushes
// it, renames it over the target and flushes the directory. A symlink target is
// resolved first: the link stays and the file it names is replaced. A target
// that exists and is not a regular file (a device such as /dev/null, a FIFO) is
// written in place. When no temporary can be created in the directory but the
// target itself is writable, the target is written in place as a last resort.
//
// Files holding secrets pass Mode::Secret: the temporary (and so the result) is
// created 0600 and the file is opened with O_NOFOLLOW. Callers create their
// 0700 folders with ensure_private_directory().
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::files {

enum class Mode : std::uint8_t {
  Ordinary = 0,  // 0644 before the umask (an existing target keeps its mode)
  Secret = 1,    // 0600, whatever the umask
};

struct Options {
  Mode mode = Mode::Ordinary;
  // Name of the temporary sibling; empty means "<name>.tmp.<pid>". Callers with
  // a fixed naming rule (key files, configuration layers) pass their own.
  std::string temporary_name;
};

// The system error of a failed step, with the step's name for messages.
struct Error {
  int code = 0;             // errno value
  std::string_view step;    // "open", "write", "fsync", "rename", ...
  [[nodiscard]] std::string message() const;
};

[[nodiscard]] std::expected<void, Error> replace_file(const std::filesystem::path& target,
                                                      std::span<const std::uint8_t> content,
                                                      const Options& options = {});
[[nodiscard]] std::expected<void, Error> replace_file(const std::filesystem::path& target, std::string_view content,
                                                      const Options& options = {});

// Reads a whole file, refusing files larger than `limit` bytes (EFBIG).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> read_file(const std::filesystem::path& path,
                                                                        std::size_t limit = std::size_t{1} << 30);

// Creates `dir` and missing parents; the last component is made (or narrowed
// to) 0700 when it is ours.
[[nodiscard]] std::expected<void, Error> ensure_private_directory(const std::filesystem::path& dir);

// Owns an open file descriptor and closes it when released. close() closes
// early so that a failing close can be reported (errno tells why).
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] bool close() noexcept;

 private:
  int fd_;
};

// fsync of a directory, so that a rename or link inside it is durable.
[[nodiscard]] std::expected<void, Error> sync_directory(const std::filesystem::path& dir);

}  // namespace plat::files
