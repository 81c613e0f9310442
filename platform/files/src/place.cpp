#include "place.hpp"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <vector>

#include "disk.hpp"
#include "temporary.hpp"

namespace plat::files::detail {
namespace {

// The kernel follows at most this many links in one walk.
constexpr int kMostLinks = 40;
// A folder of the path found a link when it was opened, after it was seen
// as a folder: it is looked at again, a bounded number of times.
constexpr int kMostSwaps = 40;

Descriptor open_path(int at, const char* name) {
  return Descriptor(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The text of the link `link` (opened with O_PATH | O_NOFOLLOW).
std::expected<std::filesystem::path, Error> read_link(int link) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = disk_read_link(link, "", buffer.data(), buffer.size());
  if (n < 0) return fail_errno("readlink");
  if (static_cast<std::size_t>(n) >= buffer.size()) return fail("readlink", ENAMETOOLONG);
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

// The walk's state: the folder reached, held open, and its path.
struct Walk {
  Descriptor here{-1};
  std::filesystem::path resolved;
};

// Whether the folder is in /proc, where a link may lead to what has no name.
bool in_proc(int folder_fd) {
  struct statfs fs {};
  return ::fstatfs(folder_fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The folder the walk ends in, opened for reading where its mode allows:
// a folder that may be written and searched but not read is still reached
// (what is in it can be looked at and written in place), but it cannot be
// flushed, so nothing is saved in it through a temporary.
Place finish(Walk walk, std::string name) {
  Place place;
  place.folder = Descriptor(::openat(walk.here.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  place.readable = place.folder.get() >= 0;
  if (!place.readable) place.folder = std::move(walk.here);
  place.dir = std::move(walk.resolved);
  place.name = std::move(name);
  return place;
}

}  // namespace

std::expected<Place, Error> reach(const std::filesystem::path& target, LastLink last, std::string_view step) {
  std::vector<std::filesystem::path> rest(target.begin(), target.end());
  std::reverse(rest.begin(), rest.end());  // the next component is at the back
  Walk walk;
  walk.here = open_path(AT_FDCWD, ".");
  if (walk.here.get() < 0) return fail_errno(step);
  int links = 0;
  int swaps = 0;
  // The link at the last name followed last, while it may be one only the
  // kernel can follow.
  std::optional<KernelLink> last_link;
  while (!rest.empty()) {
    std::filesystem::path part = std::move(rest.back());
    rest.pop_back();
    const bool is_last = rest.empty();
    if (part == "/") {
      walk.here = open_path(AT_FDCWD, "/");
      if (walk.here.get() < 0) return fail_errno(step);
      walk.resolved = "/";
      if (is_last) return fail(kNotRegularFile, EINVAL);
      continue;
    }
    if (part.empty() || part == "." || part == "..") {
      if (part == "..") {
        Descriptor up = open_path(walk.here.get(), "..");
        if (up.get() < 0) return fail_errno(step);
        walk.here = std::move(up);
        if (walk.resolved.empty() || walk.resolved.filename() == "..") {
          walk.resolved /= "..";
        } else if (walk.resolved != "/") {
          walk.resolved = walk.resolved.parent_path();
        }
      }
      if (is_last) return fail(kNotRegularFile, EINVAL);
      continue;
    }
    struct stat st{};
    if (::fstatat(walk.here.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && is_last) {
        Place place = finish(std::move(walk), part.string());
        if (last_link && in_proc(last_link->folder.get())) place.kernel_link = std::move(last_link);
        return place;
      }
      return fail_errno(step);
    }
    if (S_ISLNK(st.st_mode) && !(is_last && last == LastLink::Keep)) {
      if (++links > kMostLinks) return fail("resolve", ELOOP);
      // The link itself, held, so that the one judged is the one read,
      // whatever another user renames over the name meanwhile; something
      // else there by now is looked at again.
      Descriptor link(::openat(walk.here.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (link.get() < 0 || ::fstat(link.get(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        if (++swaps > kMostSwaps) return fail(step, EAGAIN);
        --links;
        rest.push_back(std::move(part));
        continue;
      }
      // The kernel's rule for following a link, which it cannot apply to
      // links followed here, for every folder another user may write in.
      if (foreign_in_shared_folder(walk.here.get(), st)) {
        if (!is_last || last != LastLink::FollowUnlessForeign) return fail(kForeignSymlink, EACCES);
        Place place = finish(std::move(walk), part.string());
        place.foreign_link = true;
        return place;
      }
      auto next = read_link(link.get());
      if (!next) return std::unexpected(next.error());
      last_link.reset();
      if (is_last) {
        last_link.emplace();
        last_link->folder = Descriptor(::fcntl(walk.here.get(), F_DUPFD_CLOEXEC, 0));
        last_link->name = part.string();
      }
      for (auto it = std::make_reverse_iterator(next->end()); it != std::make_reverse_iterator(next->begin()); ++it) {
        rest.push_back(*it);
      }
      continue;
    }
    if (is_last) return finish(std::move(walk), part.string());
    Descriptor next = open_path(walk.here.get(), part.c_str());
    if (next.get() < 0) {
      // Exchanged for a link (or something else) since it was looked at: look again.
      if ((errno == ENOTDIR || errno == ELOOP) && ++swaps <= kMostSwaps && S_ISDIR(st.st_mode)) {
        rest.push_back(std::move(part));
        continue;
      }
      return fail_errno(step);
    }
    walk.here = std::move(next);
    walk.resolved /= part;
  }
  // An empty path names nothing.
  return fail(step, ENOENT);
}

bool shared_folder(const struct stat& folder) {
  const uid_t me = ::geteuid();
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_uid != me && folder.st_uid != 0);
}

bool foreign_in_shared_folder(int folder_fd, const struct stat& entry) {
  if (entry.st_uid == ::geteuid() || entry.st_uid == 0) return false;
  struct stat folder{};
  return ::fstat(folder_fd, &folder) != 0 || shared_folder(folder);
}

bool look(const Place& place, const char* name, struct stat& st) noexcept {
  return ::fstatat(place.folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::expected<void, Error> sync_folder(const Place& place) {
  if (!place.readable) return fail("open directory", EACCES);
  if (disk_sync(place.folder.get()) != 0 && errno != EINVAL) return fail_errno("fsync directory");
  return {};
}

}  // namespace plat::files::detail
