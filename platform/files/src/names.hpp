// Putting a file at a name only while nothing is there, on every file
// system: renameat2 with RENAME_NOREPLACE where the file system has it, else
// link and unlink (a link refuses an existing name just the same), else the
// name is reserved first: an empty file created there with O_EXCL and held
// (hold.hpp) until a plain rename puts the file over it. No writer renames
// over a file another one holds, so the plain rename replaces only the
// reservation; something put there by hand in between would be replaced.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <string>

#include "place.hpp"

namespace plat::files::detail {

// Whether `st` is a name's reservation: an empty regular file whose only
// permission is its owner's to write, as writers make them. One nobody
// holds was left by a writer that is gone (or one that has not held it
// yet, which then finds it taken and looks again).
[[nodiscard]] bool looks_reserved(const struct stat& st);

// Renames `from` in the folder `from_dir` to `to` in `to_dir` unless
// something exists at `to` (EEXIST).
[[nodiscard]] std::expected<void, Error> rename_to_free_name(int from_dir, const std::string& from, int to_dir,
                                                             const std::string& to);

// "<stem>.<n><extension>" of `name` (m.obj -> m.<n>.obj).
[[nodiscard]] std::string numbered_name(const std::string& name, unsigned n);

// Most numbered names looked at before a folder is refused as full.
inline constexpr unsigned kMostNumbered = 100'000;

// Renames the regular file `from` in the folder to the first free numbered
// name of the place's name (n = 1, 2, ...), never over an existing entry,
// and gives the name it took. ENOENT when `from` is gone.
[[nodiscard]] std::expected<std::string, Error> keep_aside(const Place& place, const std::string& from);

}  // namespace plat::files::detail
