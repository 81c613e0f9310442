// The temporary a save writes before it becomes the target: anonymous
// (O_TMPFILE) where the file system allows, else a uniquely named sibling.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plat/files/files.hpp"

namespace plat::files::detail {

using Result = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string_view step, int code) { return std::unexpected(Error{code, step}); }
std::unexpected<Error> fail_errno(std::string_view step);

Result write_all(int fd, std::span<const std::uint8_t> content);

// The length of the longest start of `name` of at most `most` bytes that
// does not end inside a UTF-8 sequence.
[[nodiscard]] std::size_t fitting_length(std::string_view name, std::size_t most) noexcept;

// 16 random hexadecimal digits, from the system's random source (else from
// the clock and a counter, where it has none).
[[nodiscard]] std::string random_digits();

// "." + `target_name` cut to fit + "." + pid + "." + 16 random hex + ".tmp",
// at most NAME_MAX bytes whatever the length of `target_name`.
[[nodiscard]] std::string temporary_name(std::string_view target_name);

// Removes leftovers of `target_name` in the folder `dir_fd` (open for
// reading) whose process is gone (or that are older than an hour). Best
// effort: failures are ignored.
void sweep_leftovers(int dir_fd, std::string_view target_name) noexcept;

// A temporary in one folder, held open by the caller for as long as the
// temporary lives: every name it is given, linked or renamed to is in that
// folder.
class Temporary {
 public:
  enum class Kind : bool { Anonymous, Named };

  // A new empty temporary in the folder `dir_fd`, created with `mode` (the
  // umask applies). Named when `kind` says so or O_TMPFILE is not supported there.
  [[nodiscard]] static std::expected<Temporary, Error> create(int dir_fd, std::string_view target_name, mode_t mode,
                                                              Kind kind);

  Temporary(Temporary&&) noexcept;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  Temporary& operator=(Temporary&&) = delete;
  // Unlinks the named temporary unless it became the target.
  ~Temporary();

  // Writes everything, sets `exact_mode` (when given) and flushes it to
  // stable storage.
  [[nodiscard]] Result fill(std::span<const std::uint8_t> content, std::optional<mode_t> exact_mode);

  // Links the content in at `target`, which must not exist (EEXIST).
  [[nodiscard]] Result link_to(const std::string& target);

  // Gives the content a unique name in the folder, closes it and renames
  // it over `target`.
  [[nodiscard]] Result rename_over(const std::string& target);

  // Gives the content a unique name in the folder (once); the name.
  [[nodiscard]] std::expected<std::string, Error> named();
  // The named content became (or was moved to) another name: it is no
  // longer removed with the temporary.
  void forget_name() noexcept { named_.clear(); }
  // The file's device and inode.
  [[nodiscard]] std::expected<FileId, Error> id() const;
  // A descriptor of its own that holds the file (hold.hpp) once it is
  // renamed in; taken before close().
  [[nodiscard]] std::expected<Descriptor, Error> hold() const;
  // Closes the file (a failing close may be a lost write) before it is
  // renamed in.
  [[nodiscard]] Result close();

  // Whether linking an anonymous temporary failed for want of /proc, of the
  // right to link by descriptor or of hard links on the file system: the
  // save can start over with a named one.
  [[nodiscard]] static bool anonymous_link_unavailable(const Error& e) noexcept;

 private:
  Temporary(Descriptor fd, int dir_fd, std::string target_name, std::string named) noexcept;
  [[nodiscard]] Result link_anonymous(const std::string& at);
  [[nodiscard]] Result give_name();

  Descriptor fd_;
  int dir_fd_;  // the folder, owned by the caller
  std::string target_name_;
  std::string named_;  // empty while anonymous
};

}  // namespace plat::files::detail
