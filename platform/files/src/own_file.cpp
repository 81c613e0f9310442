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

// What a writer may do with something it found at a name, not its own file.
struct Found {
  enum class Kind : std::uint8_t {
    Free = 0,         // a file nobody holds, held now: kept aside, then the name is taken
    Reservation = 1,  // a name's reservation left behind, held now: replaced
    Beside = 2,       // not to be touched: the writer saves beside it
    Changed = 3,      // the name holds something else by now: look again
  };
  Kind kind = Kind::Changed;
  Occupant occupant = Occupant::None;  // why, for Beside (None for any other kind)
  Descriptor hold{-1};
};

Found beside(Occupant occupant) { return Found{.kind = Found::Kind::Beside, .occupant = occupant}; }

// Only a regular file of this user's whose hold could be tested is ever
// moved or replaced. Another user's link, FIFO, socket, device or folder in
// a shared folder, another user's file anywhere, and a file another writer
// holds or whose holder cannot be known are left as they are. Anything else
// of this user's that is not a regular file is no place for a save.
std::expected<Found, Error> judge(const Place& place, const char* name, const struct stat& seen) {
  if (!S_ISREG(seen.st_mode)) {
    if (foreign_in_shared_folder(place.folder.get(), seen)) return beside(Occupant::OtherUser);
    return fail(kNotRegularFile, EINVAL);
  }
  if (seen.st_uid != ::geteuid()) return beside(Occupant::OtherUser);
  auto taken = take_hold(place.folder.get(), name, seen);
  if (!taken) return std::unexpected(taken.error());
  switch (taken->kind) {
    case Taken::Kind::Held:
      return Found{.kind = looks_reserved(seen) ? Found::Kind::Reservation : Found::Kind::Free,
                   .hold = std::move(taken->hold)};
    case Taken::Kind::ByAnother: return beside(Occupant::Writer);
    case Taken::Kind::Unknown: return beside(Occupant::Unknown);
    case Taken::Kind::Changed: break;
  }
  return Found{};
}

// What putting the temporary over a file at the writer's name came to.
enum class Replaced : std::uint8_t { Done, Gone };

// The temporary over the file `expected`, just seen at `name`: the writer's
// own, or a reservation it holds.
std::expected<Replaced, Error> replace_over(const Place& place, const std::string& temporary, const std::string& name,
                                            const FileId& expected, std::optional<std::string>& kept) {
  const int fd = place.folder.get();
  if (disk_rename(fd, temporary.c_str(), fd, name.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return Replaced::Gone;
    if (errno != EINVAL && errno != ENOSYS) return fail_errno("rename");
    // No exchange here: the plain rename, with the check just before it. No
    // other writer renames over or away a file this one holds, and none
    // takes a file whose holder it cannot know.
    if (disk_rename(fd, temporary.c_str(), fd, name.c_str(), 0) != 0) return fail_errno("rename");
    return Replaced::Done;
  }
  // Exchanged for the new one; what came out is looked at where the
  // temporary was, in case something was put at the name meanwhile. Unless
  // it may go, it goes back, the new content back under the temporary's
  // name, and the name is looked at again.
  const auto undo = [&] { (void)disk_rename(fd, temporary.c_str(), fd, name.c_str(), RENAME_EXCHANGE); };
  struct stat out {};
  if (!look(place, temporary.c_str(), out)) {
    const auto error = fail_errno("stat");
    undo();
    return error;
  }
  if (S_ISREG(out.st_mode) && id_of(out) == expected) {
    // The previous file; a failure to remove it leaves a temporary the next save sweeps.
    (void)::unlinkat(fd, temporary.c_str(), 0);
    return Replaced::Done;
  }
  auto found = judge(place, temporary.c_str(), out);
  if (found && found->kind == Found::Kind::Reservation) {
    (void)::unlinkat(fd, temporary.c_str(), 0);
    return Replaced::Done;
  }
  if (found && found->kind == Found::Kind::Free) {
    auto aside = keep_aside(place, temporary, out);
    if (aside) {
      kept = std::move(*aside);
      return Replaced::Done;
    }
    undo();
    return std::unexpected(aside.error());
  }
  undo();
  return Replaced::Gone;
}

}  // namespace

std::string own_name(const Place& place, const OwnFile& own) {
  return own.elsewhere ? own.elsewhere->filename().string() : place.name;
}

std::expected<std::string, Error> put_own_file(const Place& place, const std::string& temporary, const OwnFile& own,
                                               std::optional<std::string>& kept) {
  const int fd = place.folder.get();
  std::string name = own_name(place, own);
  // Past the writer's name, when it must save beside what is there: the
  // names beside it in turn, numbered, then unforeseeable.
  unsigned number = 0;
  const auto next = [&] { name = name_beside(place.name, ++number); };
  // Each turn finishes, moves on to the next name or found the name changed
  // under it by another writer: a bounded number of turns.
  constexpr unsigned kMostTurns = 2 * (kMostNumbered + kMostUnforeseen) + 100;
  for (unsigned turn = 0; turn < kMostTurns && number <= kMostNumbered + kMostUnforeseen; ++turn) {
    struct stat st {};
    if (!look(place, name.c_str(), st)) {
      if (errno != ENOENT) return fail_errno("stat");
      auto taken = rename_to_free_name(fd, temporary, fd, name);
      if (taken) return name;
      if (taken.error().code == EEXIST) continue;  // another writer came first: look again
      return std::unexpected(taken.error());
    }
    if (number == 0 && own.written && S_ISREG(st.st_mode) && id_of(st) == *own.written) {
      auto replaced = replace_over(place, temporary, name, *own.written, kept);
      if (!replaced) return std::unexpected(replaced.error());
      if (*replaced == Replaced::Done) return name;
      continue;
    }
    // A name beside is taken only free, or from a reservation left behind.
    if (number > 0 && !(looks_reserved(st) && st.st_uid == ::geteuid())) {
      next();
      continue;
    }
    auto found = judge(place, name.c_str(), st);
    if (!found) return std::unexpected(found.error());
    switch (found->kind) {
      case Found::Kind::Changed: continue;
      case Found::Kind::Beside: next(); continue;
      case Found::Kind::Reservation: {
        auto replaced = replace_over(place, temporary, name, id_of(st), kept);
        if (!replaced) return std::unexpected(replaced.error());
        if (*replaced == Replaced::Done) return name;
        continue;
      }
      case Found::Kind::Free: {
        if (number > 0) {
          next();
          continue;
        }
        // Left by a writer that is gone, or put there by this user: kept,
        // held until it is gone from the name.
        auto aside = keep_aside(place, name, st);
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

Occupant occupant_of(const Place& place) {
  // A few looks, should the name change under each.
  for (int turn = 0; turn < 3; ++turn) {
    struct stat st {};
    if (!look(place, place.name.c_str(), st)) return Occupant::None;
    auto found = judge(place, place.name.c_str(), st);
    if (!found) return Occupant::None;
    if (found->kind != Found::Kind::Changed) return found->occupant;
  }
  return Occupant::None;
}

}  // namespace plat::files::detail
