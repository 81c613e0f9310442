// Where a save writes: the folder it writes in, reached once, one folder at
// a time, and held open, so that every later step (the temporary, the
// rename, the folder's fsync) happens in that folder and the kernel never
// walks the path again. A folder of the path exchanged for a link while a
// save runs is then never followed.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "plat/files/files.hpp"

namespace plat::files::detail {

// What the walk does with a link at the last name: a save follows it to the
// file it names; a rename moves the link itself.
enum class LastLink : bool { Follow, Keep };

struct Place {
  Descriptor folder{-1};     // the folder, readable where its mode allows, else for lookups only
  bool readable = false;     // `folder` can be listed and flushed
  std::filesystem::path dir;  // the folder as reached, links resolved ("" for the working folder)
  std::string name;           // the last name, never empty, "." or ".."

  [[nodiscard]] std::filesystem::path path_of(std::string_view other) const { return dir / other; }
};

// Walks `target` component by component from "/" or the working folder with
// openat(O_NOFOLLOW | O_DIRECTORY). A link on the way is read and followed
// by the walk itself, at most 40 of them (ELOOP), and only as the kernel's
// rule for shared folders allows (fs.protected_symlinks): in a sticky,
// world-writable folder, a link owned by neither this user (the effective
// uid) nor the folder's owner fails with kForeignSymlink. ".." goes to the
// physical parent of the folder reached, as the kernel takes it. A missing
// last name is fine (a save creates it); a missing folder on the way fails
// with `step`. A path that ends in a folder ("dir/", ".") fails with
// kNotRegularFile.
[[nodiscard]] std::expected<Place, Error> reach(const std::filesystem::path& target, LastLink last,
                                                std::string_view step);

// The entry `name` of the folder as it is now, links not followed; false
// with errno set when there is none or it cannot be looked at.
[[nodiscard]] bool look(const Place& place, const char* name, struct stat& st) noexcept;

// The kernel's rule for shared folders (fs.protected_symlinks,
// protected_fifos, protected_regular): in a sticky, world-writable folder,
// such as /tmp, anyone may put something at a name; `entry`, found in the
// folder `folder_fd`, is another user's there when it belongs to neither
// this user (the effective uid) nor the folder's owner.
[[nodiscard]] bool foreign_in_shared_folder(int folder_fd, const struct stat& entry);

// fsync of the folder, so that a rename or link inside it is durable.
[[nodiscard]] std::expected<void, Error> sync_folder(const Place& place);

}  // namespace plat::files::detail
