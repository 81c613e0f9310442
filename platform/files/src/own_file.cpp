#include "own_file.hpp"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "disk.hpp"
#include "hold.hpp"
#include "names.hpp"
#include "temporary.hpp"

namespace plat::files::detail {
namespace {

FileId id_of(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// What replacing the writer's own file came to.
enum class Replaced : std::uint8_t { Done, Gone };

// The temporary over the writer's own file at `name`, just seen there.
std::expected<Replaced, Error> replace_own(const Place& place, const std::string& temporary, const std::string& name,
                                           const FileId& own, std::optional<std::string>& kept) {
  const int fd = place.folder.get();
  // Exchanged for the new one, then looked at where the temporary was, in
  // case something was put at the name by hand meanwhile.
  if (disk_rename(fd, temporary.c_str(), fd, name.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return Replaced::Gone;
    if (errno != EINVAL && errno != ENOSYS) return fail_errno("rename");
    // No exchange here: the plain rename, with the check just before it. No
    // other writer renames over or away a file this one holds.
    if (disk_rename(fd, temporary.c_str(), fd, name.c_str(), 0) != 0) return fail_errno("rename");
    return Replaced::Done;
  }
  // On a failure from here on, what the exchange took out goes back and the
  // new content back under the temporary's name, which the caller removes.
  const auto undo = [&](std::unexpected<Error> error) {
    (void)disk_rename(fd, temporary.c_str(), fd, name.c_str(), RENAME_EXCHANGE);
    return error;
  };
  struct stat out {};
  if (!look(place, temporary.c_str(), out)) return undo(fail_errno("stat"));
  if (S_ISREG(out.st_mode) && id_of(out) == own) {
    // The previous file; a failure to remove it leaves a temporary the next save sweeps.
    (void)::unlinkat(fd, temporary.c_str(), 0);
    return Replaced::Done;
  }
  if (!S_ISREG(out.st_mode)) return undo(fail(kNotRegularFile, EINVAL));
  auto aside = keep_aside(place, temporary);
  if (!aside) return undo(std::unexpected(aside.error()));
  kept = std::move(*aside);
  return Replaced::Done;
}

}  // namespace

std::string own_name(const Place& place, const OwnFile& own) {
  return own.elsewhere ? own.elsewhere->filename().string() : place.name;
}

std::expected<std::string, Error> put_own_file(const Place& place, const std::string& temporary, const OwnFile& own,
                                               std::optional<std::string>& kept) {
  const int fd = place.folder.get();
  std::string name = own_name(place, own);
  // Past the writer's name, held by another: the numbered names in turn,
  // of which only a free one is taken.
  unsigned number = 0;
  // Each turn finishes, moves on to the next numbered name or found the
  // name changed under it by another writer: a bounded number of turns.
  for (unsigned turn = 0; turn < kMostNumbered + 100; ++turn) {
    struct stat st {};
    if (!look(place, name.c_str(), st)) {
      if (errno != ENOENT) return fail_errno("stat");
      auto taken = rename_to_free_name(fd, temporary, fd, name);
      if (taken) return name;
      if (taken.error().code == EEXIST) continue;  // another writer came first: look again
      return std::unexpected(taken.error());
    }
    if (number > 0) {
      name = numbered_name(place.name, ++number);
      continue;
    }
    if (!S_ISREG(st.st_mode)) return fail(kNotRegularFile, EINVAL);
    if (own.written && id_of(st) == *own.written) {
      auto replaced = replace_own(place, temporary, name, *own.written, kept);
      if (!replaced) return std::unexpected(replaced.error());
      if (*replaced == Replaced::Done) return name;
      continue;
    }
    // Another writer's reservation: its file is about to be there.
    auto taken = reserved_by_another(st) ? Taken{.kind = Taken::Kind::Another} : take_hold(fd, name.c_str(), st);
    if (!taken) return std::unexpected(taken.error());
    switch (taken->kind) {
      case Taken::Kind::Changed: continue;
      case Taken::Kind::Another:
        number = 1;
        name = numbered_name(place.name, number);
        continue;
      case Taken::Kind::Held: {
        // Left by a writer that is gone, or put there by someone else: kept,
        // held until it is gone from the name.
        auto aside = keep_aside(place, name);
        if (!aside) {
          if (aside.error().code == ENOENT) continue;  // gone meanwhile
          return std::unexpected(aside.error());
        }
        kept = std::move(*aside);
        continue;
      }
    }
  }
  return fail("rename", EAGAIN);
}

}  // namespace plat::files::detail
