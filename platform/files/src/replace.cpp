// Whole-file replacement and exclusive creation through a temporary.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plat/files/files.hpp"
#include "temporary.hpp"

namespace plat::files {
namespace {

using detail::fail;
using detail::fail_errno;
using detail::Result;
using detail::Temporary;

// The kernel's rule for following a link (fs.protected_symlinks), which it
// cannot apply to links followed here: in a sticky, world-writable folder
// anyone may plant a link, so one is followed only when it belongs to this
// user or to the folder's owner. A link or folder that cannot be looked at is
// not followed.
bool may_follow(const std::filesystem::path& link) {
  struct stat own{};
  struct stat folder{};
  const std::filesystem::path dir = link.parent_path();
  if (::lstat(link.c_str(), &own) != 0 || ::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || own.st_uid == ::geteuid() || own.st_uid == folder.st_uid;
}

// The path a save reaches, resolved component by component as the kernel
// walks it, so that every link on the way (a folder of the path as much as
// the last name) is checked by may_follow. ".." is taken after the links
// before it are resolved, as the kernel takes it. A dangling link ends at the
// path it names, where a save creates the file; components that do not exist
// are kept as they are, and the save itself reports them.
std::expected<std::filesystem::path, Error> resolve_links(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> rest(target.begin(), target.end());
  std::reverse(rest.begin(), rest.end());  // the next component is at the back
  std::filesystem::path resolved;
  int links = 0;
  while (!rest.empty()) {
    const std::filesystem::path part = std::move(rest.back());
    rest.pop_back();
    if (part == "/") {
      resolved = "/";
      continue;
    }
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (resolved.empty() || resolved.filename() == "..") {
        resolved /= "..";
      } else if (resolved != "/") {
        resolved = resolved.parent_path();
      }
      continue;
    }
    std::filesystem::path candidate = resolved / part;
    struct stat st{};
    if (::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = std::move(candidate);
      continue;
    }
    // At most 40 links, as the kernel follows.
    if (++links > 40) return fail("resolve", ELOOP);
    if (!may_follow(candidate)) return fail(kForeignSymlink, EACCES);
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(candidate, ec);
    if (ec) return fail("readlink", ec.value());
    for (auto it = std::make_reverse_iterator(next.end()); it != std::make_reverse_iterator(next.begin()); ++it) {
      rest.push_back(*it);
    }
  }
  return resolved.empty() ? std::filesystem::path(".") : resolved;
}

// Into a device, FIFO or socket as it is. Opened without blocking, so a FIFO
// nobody reads fails (ENXIO) instead of hanging; writes then block as usual.
Result write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> content,
                      const Options& options) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (options.mode == Mode::Secret) flags |= O_NOFOLLOW;
  Descriptor fd(::open(target.c_str(), flags));
  if (fd.get() < 0) return fail_errno("open");
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat");
  // Replaced by a regular file meanwhile: that one is never written in place.
  if (S_ISREG(st.st_mode)) return fail(kNotRegularFile, EINVAL);
  if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return fail_errno("fcntl");
  if (auto r = detail::write_all(fd.get(), content); !r) return r;
  if (!fd.close()) return fail_errno("close");
  return {};
}

// The mode a temporary must end with: 0600 for secrets, the old file's mode
// for a replacement, none (0644 less the umask) for a new ordinary file.
std::optional<mode_t> exact_mode(const Options& options, const struct stat* existing) {
  if (options.mode == Mode::Secret) return 0600;
  if (existing != nullptr) return existing->st_mode & 07777;
  return std::nullopt;
}

// Runs `finish` on a filled temporary, anonymous first; starts over with a
// named one where the anonymous one cannot be linked in.
template <class Finish>
Result through_temporary(const std::filesystem::path& target, std::span<const std::uint8_t> content,
                         std::optional<mode_t> mode, Finish&& finish) {
  const std::filesystem::path dir = target.parent_path();
  const std::string name = target.filename().string();
  detail::sweep_leftovers(dir, name);
  // Created owner-only; the final mode is set once the content is in.
  const mode_t create_mode = mode ? 0600 : 0644;
  for (const auto kind : {Temporary::Kind::Anonymous, Temporary::Kind::Named}) {
    auto temporary = Temporary::create(dir, name, create_mode, kind);
    if (!temporary) return std::unexpected(temporary.error());
    if (auto r = temporary->fill(content, mode); !r) return r;
    auto done = finish(*temporary);
    if (!done && kind == Temporary::Kind::Anonymous && Temporary::anonymous_link_unavailable(done.error())) continue;
    if (!done) return done;
    return sync_directory(dir);
  }
  return fail("link", ENOTSUP);
}

}  // namespace

Result replace_file(const std::filesystem::path& requested, std::span<const std::uint8_t> content,
                    const Options& options) {
  // Checked before anything follows the links, a write in place included.
  const auto target = resolve_links(requested);
  if (!target) return std::unexpected(target.error());
  struct stat st{};
  // The kernel resolves what the path names (also /dev/stdout -> pipe:[...]).
  if (::stat(requested.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (options.special == Special::WriteInPlace && !S_ISDIR(st.st_mode)) {
      return write_in_place(requested, content, options);
    }
    return fail(kNotRegularFile, EINVAL);
  }
  const bool exists = ::stat(target->c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return fail(kNotRegularFile, EINVAL);
  return through_temporary(*target, content, exact_mode(options, exists ? &st : nullptr),
                           [&](Temporary& t) { return t.rename_over(*target); });
}

void remove_leftovers(const std::filesystem::path& target) noexcept {
  try {
    detail::sweep_leftovers(target.parent_path(), target.filename().string());
  } catch (...) {
    // Sweeping is a courtesy: nothing fails for it.
  }
}

Result replace_file(const std::filesystem::path& target, std::string_view content, const Options& options) {
  return replace_file(target, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                      options);
}

Result publish_file(const std::filesystem::path& requested, std::span<const std::uint8_t> content,
                    const Options& options) {
  const auto target = resolve_links(requested);
  if (!target) return std::unexpected(target.error());
  return through_temporary(*target, content, exact_mode(options, nullptr),
                           [&](Temporary& t) { return t.link_to(*target); });
}

Result rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return fail_errno("rename");
  // A file system without RENAME_NOREPLACE: link() refuses an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return fail_errno("link");
  if (::unlink(from.c_str()) != 0) return fail_errno("unlink");
  return {};
}

std::expected<std::optional<std::filesystem::path>, Error> set_aside(const std::filesystem::path& requested) {
  // The file a save to `requested` would replace, found by the same rules.
  const auto target = resolve_links(requested);
  if (!target) return std::unexpected(target.error());
  struct stat st {};
  if (::lstat(target->c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return fail_errno("stat");
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  const std::string stem = target->stem().string();
  const std::string extension = target->extension().string();
  // Bounded: a folder holding every one of these names is refused as full.
  constexpr unsigned kMostKept = 100'000;
  for (unsigned n = 1; n <= kMostKept; ++n) {
    std::filesystem::path aside = target->parent_path() / (stem + "." + std::to_string(n) + extension);
    const auto moved = rename_without_replacing(*target, aside);
    if (moved) return aside;
    // Gone meanwhile: nothing is left to keep.
    if (moved.error().code == ENOENT && ::lstat(target->c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
    if (moved.error().code != EEXIST) return std::unexpected(moved.error());
  }
  return fail("rename", EEXIST);
}

}  // namespace plat::files
