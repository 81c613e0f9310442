// Whole-file replacement and exclusive creation through a temporary, all in
// the folder reached once by the walk (place.hpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "hold.hpp"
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

// Writes all of `content` to `fd`, opened without blocking, now blocking.
Result write_all_blocking(int fd, std::span<const std::uint8_t> content) {
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return fail_errno("fcntl");
  return detail::write_all(fd, content);
}

// The device, FIFO or socket `seen` at the place's name, written into as it
// is. Opened without following a link and without blocking, so a FIFO
// nobody reads fails (ENXIO) instead of hanging; writes then block as usual.
// Changed when the name holds something else by then: nothing is written.
enum class InPlace : std::uint8_t { Written, Changed };
std::expected<InPlace, Error> write_in_place(const Place& place, const struct stat& seen,
                                             std::span<const std::uint8_t> content) {
  Descriptor fd(
      ::openat(place.folder.get(), place.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ELOOP) return InPlace::Changed;
    return fail_errno("open");
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat");
  if (!detail::same_file(st, seen)) return InPlace::Changed;
  if (auto r = write_all_blocking(fd.get(), content); !r) return std::unexpected(r.error());
  if (!fd.close()) return fail_errno("close");
  return InPlace::Written;
}

// The same through a link only the kernel follows (/proc/self/fd/1, what
// /dev/stdout names) to what has no name: a pipe or a socket of the
// process's own.
Result write_through_kernel_link(const detail::KernelLink& link, std::span<const std::uint8_t> content) {
  struct stat folder {};
  if (::fstat(link.folder.get(), &folder) != 0) return fail_errno("stat");
  // Another process's descriptors are not this writer's to write into.
  if (detail::shared_folder(folder)) return fail(kNotRegularFile, EINVAL);
  Descriptor fd(::openat(link.folder.get(), link.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return fail_errno("open");
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat");
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return fail(kNotRegularFile, EINVAL);
  if (auto r = write_all_blocking(fd.get(), content); !r) return r;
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
  // A folder this user may not list cannot be flushed, so no save in it can
  // be reported done: it fails before anything is written, where a failure
  // after the rename would say a file is not there that is.
  if (!place.readable) return fail("open directory", EACCES);
  detail::sweep_leftovers(place.folder.get(), place.name);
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
// (`existing` then holds its status), what it wrote into in place, another
// user's object in a shared folder, or something else by the time it opened
// it (look again). Found where it is, in the folder the walk ended in, so
// that a folder another user may write in is judged as such however the
// path reaches it; what only the kernel can follow is written in place too
// (/dev/stdout -> /proc/self/fd/1 -> pipe:[...]).
enum class Found : std::uint8_t { Nothing, RegularFile, WrittenInPlace, Foreign, Changed };
std::expected<Found, Error> look_at_target(const Place& place, std::span<const std::uint8_t> content,
                                           const Options& options, struct stat& existing) {
  if (place.foreign_link) return Found::Foreign;
  if (!detail::look(place, place.name.c_str(), existing)) {
    if (errno != ENOENT) return fail_errno("stat");
    if (!place.kernel_link) return Found::Nothing;
    if (options.special != Special::WriteInPlace) return fail(kNotRegularFile, EINVAL);
    if (auto r = write_through_kernel_link(*place.kernel_link, content); !r) return std::unexpected(r.error());
    return Found::WrittenInPlace;
  }
  if (S_ISREG(existing.st_mode)) return Found::RegularFile;
  if (detail::foreign_in_shared_folder(place.folder.get(), existing)) return Found::Foreign;
  if (options.special != Special::WriteInPlace || S_ISDIR(existing.st_mode)) return fail(kNotRegularFile, EINVAL);
  auto written = write_in_place(place, existing, content);
  if (!written) return std::unexpected(written.error());
  return *written == InPlace::Written ? Found::WrittenInPlace : Found::Changed;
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
  own.occupied.reset();
  own.occupant = Occupant::None;
  if (own.elsewhere) {
    own.occupied = place.path_of(place.name);
    own.occupant = detail::occupant_of(place);
  }
  return saved;
}

// A save of `content` to `requested`: through a temporary renamed over
// whatever is there, or, for a writer that keeps others' files (`own`),
// renamed in only over its own file, beside what it may not touch.
Result save(const std::filesystem::path& requested, std::span<const std::uint8_t> content, const Options& options,
            OwnFile* own) {
  // The target looked at again while what is there changes between a look
  // and the open that writes into it, a bounded number of times.
  constexpr int kMostLooks = 10;
  for (int looks = 0; looks < kMostLooks; ++looks) {
    auto place =
        detail::reach(requested, own != nullptr ? LastLink::FollowUnlessForeign : LastLink::Follow, "create temporary");
    if (!place) return std::unexpected(place.error());
    // A writer that saves beside the target already has a file of its own.
    if (own != nullptr && own->elsewhere) return save_own(*place, content, options, *own);
    struct stat st {};
    auto found = look_at_target(*place, content, options, st);
    if (!found) return std::unexpected(found.error());
    switch (*found) {
      case Found::Changed: continue;
      case Found::WrittenInPlace: return {};
      case Found::Foreign:
        if (own == nullptr) return fail(kNotRegularFile, EINVAL);
        break;
      case Found::Nothing:
      case Found::RegularFile: break;
    }
    if (own != nullptr) return save_own(*place, content, options, *own);
    const std::string& name = place->name;
    return through_temporary(*place, content, exact_mode(options, *found == Found::RegularFile ? &st : nullptr),
                             [&](Temporary& t) { return t.rename_over(name); });
  }
  return fail("open", EAGAIN);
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
  auto aside = detail::keep_aside(*place, place->name, st);
  if (!aside) {
    // Gone meanwhile: nothing is left to keep.
    if (aside.error().code == ENOENT) return std::nullopt;
    return std::unexpected(aside.error());
  }
  return place->path_of(*aside);
}

}  // namespace plat::files
