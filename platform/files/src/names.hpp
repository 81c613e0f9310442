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

// Numbered names looked at beside a name before names no one can foresee:
// enough for every earlier file a player keeps at one path, and little work
// (a look each) when another user made them all.
inline constexpr unsigned kMostNumbered = 1000;
// Names no one can foresee tried past those before a folder is refused as full.
inline constexpr unsigned kMostUnforeseen = 16;

// The n-th name beside `name` (n = 1, 2, ...): "<stem>.<n><extension>" up to
// kMostNumbered (m.obj -> m.<n>.obj), then "<stem>.<16 random hexadecimal
// digits><extension>", which no other user can have made ahead of it. The
// stem (then the extension) is cut so that the name fits in NAME_MAX bytes.
[[nodiscard]] std::string name_beside(const std::string& name, unsigned n);

// Renames the regular file `from` in the folder, the one `seen`, to the
// first free name beside the place's name (name_beside, n = 1, 2, ...),
// never over an existing entry, and gives the name it took. ENOENT when
// `from` no longer holds `seen` (what it holds then is put back).
[[nodiscard]] std::expected<std::string, Error> keep_aside(const Place& place, const std::string& from,
                                                           const struct stat& seen);

}  // namespace plat::files::detail
