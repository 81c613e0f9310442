// Whole-file replacement and exclusive creation through a temporary, all in
// the folder reached once by the walk (place.hpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "names.hpp"
#include "own_file.hpp"
#include "place.hpp"
#include "plat/files/files.hpp"
#include "temporary.hpp"

namespace plat::files {
namespace {

using detail::fail;
using detail::fail_errno;
using detail::LastLink;
using detail::Place;
using detail::Result;
using detail::Temporary;

// Into a device, FIFO or socket as it is. Opened without blocking, so a FIFO
// nobody reads fails (ENXIO) instead of hanging; writes then block as usual.
Result write_in_place(const Place& last, std::span<const std::uint8_t> content, const Options& options) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (options.mode == Mode::Secret) flags |= O_NOFOLLOW;
  Descriptor fd(::openat(last.folder.get(), last.name.c_str(), flags));
  if (fd.get() < 0) return fail_errno("open");
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat");
  // Replaced by a regular file meanwhile: that one is never written in place,
  // nor what another user put there in a shared folder.
  if (S_ISREG(st.st_mode) || detail::foreign_in_shared_folder(last.folder.get(), st))
    return fail(kNotRegularFile, EINVAL);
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

FileId id_of(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// Runs `finish` on a filled temporary, anonymous first; starts over with a
// named one where the anonymous one cannot be linked in.
template <class Finish>
Result through_temporary(const Place& place, std::span<const std::uint8_t> content, std::optional<mode_t> mode,
                         Finish&& finish) {
  if (place.readable) detail::sweep_leftovers(place.folder.get(), place.name);
  // Created owner-only; the final mode is set once the content is in.
  const mode_t create_mode = mode ? 0600 : 0644;
  for (const auto kind : {Temporary::Kind::Anonymous, Temporary::Kind::Named}) {
    auto temporary = Temporary::create(place.folder.get(), place.name, create_mode, kind);
    if (!temporary) return std::unexpected(temporary.error());
    if (auto r = temporary->fill(content, mode); !r) return r;
    auto done = finish(*temporary);
    if (!done && kind == Temporary::Kind::Anonymous && Temporary::anonymous_link_unavailable(done.error())) continue;
    if (!done) return done;
    return detail::sync_folder(place);
  }
  return fail("link", ENOTSUP);
}

// What a save finds at its target before it writes: nothing, a regular file
// (`existing` then holds its status), another user's object in a shared
// folder, or a refusal. Something that is not a regular file is written in
// place when the options allow it, unless it is another user's in a shared
// folder; it is found as the kernel resolves the last name from the folder
// `last` the walk reached, so that links only the kernel can follow still
// lead to it (/dev/stdout -> /proc/self/fd/1 -> pipe:[...]). The walk to
// `place` has checked them first.
enum class Found : std::uint8_t { Nothing, RegularFile, WrittenInPlace, Foreign };
std::expected<Found, Error> look_at_target(const Place& last, const Place& place, std::span<const std::uint8_t> content,
                                           const Options& options, struct stat& existing) {
  if (::fstatat(last.folder.get(), last.name.c_str(), &existing, 0) == 0 && !S_ISREG(existing.st_mode)) {
    if (detail::foreign_in_shared_folder(last.folder.get(), existing)) return Found::Foreign;
    if (options.special == Special::WriteInPlace && !S_ISDIR(existing.st_mode)) {
      if (auto r = write_in_place(last, content, options); !r) return std::unexpected(r.error());
      return Found::WrittenInPlace;
    }
    return fail(kNotRegularFile, EINVAL);
  }
  if (!detail::look(place, place.name.c_str(), existing)) {
    if (errno == ENOENT) return Found::Nothing;
    return fail_errno("stat");
  }
  if (!S_ISREG(existing.st_mode)) return fail(kNotRegularFile, EINVAL);
  return Found::RegularFile;
}

// Whether the entry at the last name is another user's in a shared folder,
// which the save of a writer that keeps others' files neither follows nor
// writes into: it saves beside it, in that folder.
bool foreign_at(const Place& last) {
  struct stat entry{};
  return detail::look(last, last.name.c_str(), entry) && detail::foreign_in_shared_folder(last.folder.get(), entry);
}

// The save of a writer that keeps others' files (`own`): renamed in only
// over its own file, into a free name, or over a file of this user's kept
// aside first.
Result save_own(const Place& place, std::span<const std::uint8_t> content, const Options& options, OwnFile& own) {
  // Our own file keeps its mode; another's goes aside and a new one is made.
  struct stat at_own {};
  const bool ours = detail::look(place, detail::own_name(place, own).c_str(), at_own) && S_ISREG(at_own.st_mode) &&
                    own.written == id_of(at_own);
  auto saved =
      through_temporary(place, content, exact_mode(options, ours ? &at_own : nullptr), [&](Temporary& t) -> Result {
        auto named = t.named();
        if (!named) return std::unexpected(named.error());
        auto id = t.id();
        if (!id) return std::unexpected(id.error());
        auto hold = t.hold();
        if (!hold) return std::unexpected(hold.error());
        if (auto closed = t.close(); !closed) return closed;
        std::optional<std::string> kept;
        auto taken = detail::put_own_file(place, *named, own, kept);
        if (kept) own.kept = place.path_of(*kept);
        if (!taken) return std::unexpected(taken.error());
        t.forget_name();
        own.written = *id;
        own.hold = std::move(*hold);
        if (*taken == place.name) {
          own.elsewhere.reset();
        } else {
          own.elsewhere = place.path_of(*taken);
        }
        return {};
      });
  // What is at the target now, for a writer beside it.
  own.target_in_use = own.elsewhere && detail::target_in_use(place);
  return saved;
}

// A save of `content` to `requested`: through a temporary renamed over
// whatever is there, or, for a writer that keeps others' files (`own`),
// renamed in only over its own file.
Result save(const std::filesystem::path& requested, std::span<const std::uint8_t> content, const Options& options,
            OwnFile* own) {
  auto last = detail::reach(requested, LastLink::Keep, "create temporary");
  if (!last) return std::unexpected(last.error());
  const bool foreign = own != nullptr && foreign_at(*last);
  // Checked before anything follows the links, a write in place included.
  auto place = foreign ? std::move(last) : detail::reach(requested, LastLink::Follow, "create temporary");
  if (!place) return std::unexpected(place.error());
  struct stat st{};
  auto found = Found::Nothing;
  // A writer that saves beside the target already has a file of its own.
  if (!foreign && !(own != nullptr && own->elsewhere)) {
    auto looked = look_at_target(*last, *place, content, options, st);
    if (!looked) return std::unexpected(looked.error());
    found = *looked;
  }
  if (found == Found::WrittenInPlace) return {};
  if (own != nullptr) {
    // Beside another user's object, from the folder that holds it.
    if (found == Found::Foreign) place = detail::reach(requested, LastLink::Keep, "create temporary");
    if (!place) return std::unexpected(place.error());
    return save_own(*place, content, options, *own);
  }
  if (found == Found::Foreign) return fail(kNotRegularFile, EINVAL);
  const std::string& name = place->name;
  return through_temporary(*place, content, exact_mode(options, found == Found::RegularFile ? &st : nullptr),
                           [&](Temporary& t) { return t.rename_over(name); });
}

}  // namespace

Result replace_file(const std::filesystem::path& requested, std::span<const std::uint8_t> content,
                    const Options& options) {
  return save(requested, content, options, nullptr);
}

Result replace_file(const std::filesystem::path& target, std::string_view content, const Options& options) {
  return replace_file(target, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                      options);
}

Result replace_own_file(const std::filesystem::path& requested, std::span<const std::uint8_t> content, OwnFile& own,
                        const Options& options) {
  return save(requested, content, options, &own);
}

void remove_leftovers(const std::filesystem::path& target) noexcept {
  try {
    const auto place = detail::reach(target, LastLink::Follow, "open");
    if (place && place->readable) detail::sweep_leftovers(place->folder.get(), place->name);
  } catch (...) {
    // Sweeping is a courtesy: nothing fails for it.
  }
}

Result publish_file(const std::filesystem::path& requested, std::span<const std::uint8_t> content,
                    const Options& options) {
  const auto place = detail::reach(requested, LastLink::Follow, "create temporary");
  if (!place) return std::unexpected(place.error());
  const std::string& name = place->name;
  return through_temporary(*place, content, exact_mode(options, nullptr),
                           [&](Temporary& t) { return t.link_to(name); });
}

Result rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto source = detail::reach(from, LastLink::Keep, "rename");
  if (!source) return std::unexpected(source.error());
  const auto destination = detail::reach(to, LastLink::Keep, "rename");
  if (!destination) return std::unexpected(destination.error());
  return detail::rename_to_free_name(source->folder.get(), source->name, destination->folder.get(), destination->name);
}

std::expected<std::optional<std::filesystem::path>, Error> set_aside(const std::filesystem::path& requested) {
  // The file a save to `requested` would replace, found by the same walk.
  auto place = detail::reach(requested, LastLink::Follow, "stat");
  if (!place) {
    // A folder at the path, or a missing folder on the way: nothing to keep.
    if (place.error().step == kNotRegularFile || place.error().code == ENOENT) return std::nullopt;
    return std::unexpected(place.error());
  }
  struct stat st {};
  if (!detail::look(*place, place->name.c_str(), st)) {
    if (errno == ENOENT) return std::nullopt;
    return fail_errno("stat");
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  auto aside = detail::keep_aside(*place, place->name);
  if (!aside) {
    // Gone meanwhile: nothing is left to keep.
    if (aside.error().code == ENOENT) return std::nullopt;
    return std::unexpected(aside.error());
  }
  return place->path_of(*aside);
}

}  // namespace plat::files
