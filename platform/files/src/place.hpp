// Where a save writes: the folder it writes in, reached once, one folder at
// a time, and held open, so that every later step (the temporary, the
// rename, the folder's fsync) happens in that folder and the kernel never
// walks the path again. A folder of the path exchanged for a link while a
// save runs is then never followed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plat/files/files.hpp"

namespace plat::files::detail {

// What the walk does with a link at the last name: a save follows it to the
// file it names, unless it is another user's in a shared folder, where a
// writer that keeps others' files stops at it; a rename moves the link
// itself.
enum class LastLink : std::uint8_t { Follow, FollowUnlessForeign, Keep };

// A link the kernel alone follows (/proc/self/fd/1 -> "pipe:[...]"): the
// folder that holds it and its name.
struct KernelLink {
  Descriptor folder{-1};
  std::string name;
};

struct Place {
  Descriptor folder{-1};     // the folder, readable where its mode allows, else for lookups only
  bool readable = false;     // `folder` can be listed and flushed
  std::filesystem::path dir;  // the folder as reached, links resolved ("" for the working folder)
  std::string name;           // the last name, never empty, "." or ".."
  // The last name is another user's link in a shared folder, not followed
  // (LastLink::FollowUnlessForeign only).
  bool foreign_link = false;
  // Nothing is at the last name, which the last link of the path named, a
  // link of the system's (in /proc) that leads where no name does: a pipe,
  // a socket. What it leads to is the process's own.
  std::optional<KernelLink> kernel_link;

  [[nodiscard]] std::filesystem::path path_of(std::string_view other) const { return dir / other; }
};

// Walks `target` component by component from "/" or the working folder with
// openat(O_NOFOLLOW | O_DIRECTORY). A link on the way is read and followed
// by the walk itself, at most 40 of them (ELOOP), held while it is judged
// and read, and only when it is not another user's in a shared folder
// (foreign_in_shared_folder), which fails
// with kForeignSymlink, as the kernel's fs.protected_symlinks has it for
// sticky, world-writable folders. ".." goes to the physical parent of the
// folder reached, as the kernel takes it. A missing last name is fine (a
// save creates it); a missing folder on the way fails with `step`. A path
// that ends in a folder ("dir/", ".") fails with kNotRegularFile.
[[nodiscard]] std::expected<Place, Error> reach(const std::filesystem::path& target, LastLink last,
                                                std::string_view step);

// The entry `name` of the folder as it is now, links not followed; false
// with errno set when there is none or it cannot be looked at.
[[nodiscard]] bool look(const Place& place, const char* name, struct stat& st) noexcept;

// Whether users other than this one (the effective uid) and root may make
// entries in the folder `folder`: it is writable by its group or by all,
// sticky or not, or it is another user's.
[[nodiscard]] bool shared_folder(const struct stat& folder);

// Whether `entry`, found in the folder `folder_fd`, is another user's (owned
// by neither this user nor root) in a shared folder: what no save of this
// user follows or writes into. A folder that cannot be looked at counts as
// shared.
[[nodiscard]] bool foreign_in_shared_folder(int folder_fd, const struct stat& entry);

// fsync of the folder, so that a rename or link inside it is durable.
[[nodiscard]] std::expected<void, Error> sync_folder(const Place& place);

}  // namespace plat::files::detail
