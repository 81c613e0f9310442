// How two writers of one name keep out of each other's way: each holds the
// file it put at a name (an exclusive flock on a descriptor it keeps open,
// which the system drops when the process ends), and no writer renames over
// or away a file another one holds. Only a file that a writer could hold
// itself is free: nobody holds it, it was left by a writer that is gone or
// put there by hand. A file whose holder cannot be known (one that may not
// be opened, or on a file system without locks) is never taken for free.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <optional>

#include "plat/files/files.hpp"

namespace plat::files::detail {

// Whether two stats are of one file (device and inode).
[[nodiscard]] inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A second descriptor of the open file `fd`, holding it. Where the file
// system gives no locks the descriptor is still made and holds nothing:
// other writers then cannot tell whether the file is held, and leave it be.
[[nodiscard]] std::expected<Descriptor, Error> hold_file(int fd);

// The same for a file others may already see at a name: none when another
// writer holds it.
[[nodiscard]] std::expected<std::optional<Descriptor>, Error> hold_unless_held(int fd);

// What trying to hold the file at a name found.
struct Taken {
  enum class Kind : std::uint8_t {
    Held = 0,       // `hold` holds it: no other writer does
    ByAnother = 1,  // another writer holds it: not to be touched
    Unknown = 2,    // whether a writer holds it cannot be known: not to be touched
    Changed = 3,    // the name holds another file by now (or none): look again
  };
  Kind kind = Kind::Changed;
  Descriptor hold{-1};
};

// Holds the file `seen` found at `name` in the folder `dir`, unless another
// writer does or that cannot be told; checks afterwards that the name still
// holds it.
[[nodiscard]] std::expected<Taken, Error> take_hold(int dir, const char* name, const struct stat& seen);

}  // namespace plat::files::detail
