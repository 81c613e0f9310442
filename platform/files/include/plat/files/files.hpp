// Saving and reading the files a program keeps its state in, so that no crash,
// full disk, read-only folder or racing process destroys the previous file,
// and no special file hangs the program.
//
// replace_file() writes the new content into a temporary in the target's
// directory (an anonymous O_TMPFILE where the file system has one, else a
// uniquely named sibling), flushes it, renames it over the target and flushes
// the directory. A regular file is only ever replaced by that rename: when no
// temporary can be made or written, the save fails and the old file stays
// byte for byte. A folder this user may write in but not list cannot be
// flushed: a save through a temporary there fails (EACCES, "open
// directory") before anything is written. Concurrent savers each use their own temporary, so a reader
// sees the old or a new content, never a mix. A symlink target is resolved:
// the link stays and the file it names is replaced.
//
// Every operation here that writes, renames or links walks the path once,
// one folder at a time (openat with O_NOFOLLOW | O_DIRECTORY), holds the
// folder it reaches open and does everything else relative to it: the
// temporary, the rename, the folder's fsync. A folder of the path exchanged
// for a link while a save runs is never followed. Links on the way are
// resolved by that walk, not by the kernel (each held open while it is
// judged and read, so that a link renamed over it meanwhile is never the
// one followed), under a rule for shared folders wider than the kernel's
// (fs.protected_symlinks, protected_fifos): a folder
// is shared when users other than this one (the effective uid) and root may
// make entries in it, that is when it is writable by its group or by all,
// sticky or not, or belongs to another user. There a link of another user's
// (owned by neither this user nor root) is not followed, at any step, and
// the save fails with kForeignSymlink. A target that exists and is not a
// regular file (a device, a FIFO, a socket, a directory) is refused, unless
// the caller passes Special::WriteInPlace (an output such as /dev/stdout);
// it is then opened without blocking (a FIFO without reader fails), without
// following a link, in the folder the walk ended in, and written in place.
// Only what the kernel alone can follow (/dev/stdout -> /proc/self/fd/1 ->
// a pipe) is opened through the link. What another user put at the name in
// a shared folder is never written into: the folder that holds it decides,
// once this user's own links are followed, however the path reaches it.
//
// publish_file() creates a file that must not exist yet, complete or not at
// all: the content is linked in under the target name only once it is
// written and flushed, and an existing file (or a concurrent publisher that
// came first) makes it fail with EEXIST.
//
// Temporary names are "." + the target's name (cut to fit NAME_MAX) + "." +
// pid + "." + 16 random hexadecimal digits + ".tmp". A named temporary exists
// only while one save runs; one left by a killed process is removed by the
// next save of the same user into the same directory once its process is
// gone (or after an hour, for processes this machine cannot see); another
// user's is left to that user. Where there is no O_TMPFILE, a
// publisher killed between linking the content in and removing the named
// temporary leaves a second link to the published file; a file that is only
// read afterwards has no save to sweep it, so its reader calls
// remove_leftovers().
//
// set_aside() keeps the file a save would replace: it resolves the target's
// links as replace_file does (the same rule for shared folders) and renames
// the regular file found there, in its own folder, to the first free name
// "<stem>.<n><extension>" (n = 1, 2, ... 1000; m.obj -> m.1.obj), past those
// to a name no other user can have made ahead of it,
// "<stem>.<16 random hexadecimal digits><extension>", never over an
// existing file; the stem (then the extension) is cut so that the name fits
// in NAME_MAX bytes. A save that follows then creates the target anew.
//
// replace_own_file() is the save of a writer that must never replace a file
// it did not write itself, such as two runs of a program saving to one path.
// A writer holds the file it saves to for as long as it lives: an exclusive
// flock on a descriptor it keeps open (OwnFile), which the system drops when
// the process ends. Its first save takes the target when nothing is there.
// A regular file of this user's there that it can hold (an earlier run's,
// or one put there by hand) is kept as set_aside() keeps it, right before
// the new content is renamed in; a name's reservation left behind (below)
// is replaced. Anything else at the target is left as it is, and the writer
// takes the first free name beside it (as set_aside() names them, never one
// where anything is) and keeps that name: a file another writer holds, a
// file whose holder cannot be known (one this user may not open, or any
// file where the file system has no locks, as some network and FUSE
// mounts), another user's file, and, in a shared folder, another user's
// link, FIFO, socket, device or folder, which is neither followed nor
// written into. The writer's own links are followed first: what they lead
// to is judged in the folder that holds it, and the save goes beside it
// there. OwnFile::occupant says, after each save, which of these the target
// still holds.
// A writer renames only over the file it holds, into a name nothing is at,
// or over a file it holds and may keep: however their saves interleave, on
// any file system, locks or no locks, no writer replaces or moves another's
// file. The writer's own file is replaced only when it is the one (device
// and inode) its last save put there; the check and the rename are one step
// where the file system can exchange two names (renameat2 RENAME_EXCHANGE),
// and what the exchange takes out is kept, or put back when it may not be
// touched. Without the exchange a plain rename follows the check.
//
// A name nothing is at is taken with renameat2 RENAME_NOREPLACE, else with a
// link and an unlink, else (FUSE mounts, shared folders of virtual machines)
// by an empty file created there with O_EXCL, mode 0200, and held, which a
// plain rename then replaces. That is how set_aside(), publish_file() and
// rename_without_replacing() take names too.
//
// Files holding secrets pass Mode::Secret: the temporary (and so the result)
// is 0600 whatever the umask, from the moment it exists. Callers create their
// 0700 folders with ensure_private_directory().
//
// Reads (open_for_reading, read_file) never block: a FIFO, socket, device or
// directory at the path is reported as "not a regular file".
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::files {

enum class Mode : std::uint8_t {
  Ordinary = 0,  // 0644 before the umask (an existing target keeps its mode)
  Secret = 1,    // 0600, whatever the umask
};

// What replace_file does with a target that exists and is not a regular file.
enum class Special : std::uint8_t {
  Refuse = 0,        // fail with kNotRegularFile
  WriteInPlace = 1,  // write into it as it is (an output stream such as /dev/stdout)
};

struct Options {
  Mode mode = Mode::Ordinary;
  Special special = Special::Refuse;
};

// The step of an Error whose path names something other than a regular file.
inline constexpr std::string_view kNotRegularFile = "not a regular file";
// The step of an Error whose path is a link another user planted in a shared
// folder (EACCES).
inline constexpr std::string_view kForeignSymlink = "symlink planted by another user in a shared folder, not followed";

// The system error of a failed step, with the step's name for messages.
struct Error {
  int code = 0;           // errno value (EINVAL for kNotRegularFile)
  std::string_view step;  // "open", "write", "fsync", "rename", ...
  [[nodiscard]] std::string message() const;
};

[[nodiscard]] std::expected<void, Error> replace_file(const std::filesystem::path& target,
                                                      std::span<const std::uint8_t> content,
                                                      const Options& options = {});
[[nodiscard]] std::expected<void, Error> replace_file(const std::filesystem::path& target, std::string_view content,
                                                      const Options& options = {});

// Owns an open file descriptor and closes it when released. close() closes
// early so that a failing close can be reported (errno tells why).
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] bool close() noexcept;

 private:
  int fd_;
};

// A file's identity: the file a name holds now, whatever was renamed around it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What a writer that saves beside its target found there at the end of its
// last save.
enum class Occupant : std::uint8_t {
  None = 0,       // nothing it keeps away from: the name is free, or holds a file nobody holds
  Writer = 1,     // a file another writer holds
  Unknown = 2,    // a file whose holder cannot be known (this user may not open it, or locks fail)
  OtherUser = 3,  // another user's file, or in a shared folder another user's link, FIFO, socket, device or folder
};

// One writer's hold on its file, kept between its saves. Move-only: the
// hold ends when it is destroyed (or with the process).
struct OwnFile {
  // The file this writer's last save put at its name; none before its first.
  std::optional<FileId> written;
  // The name beside the target this writer saves to, taken because what was
  // at the target may not be touched; none while it saves to the target
  // itself.
  std::optional<std::filesystem::path> elsewhere;
  // Where the latest file found at the writer's name and not its own was
  // kept (as set_aside names it); a save that keeps none leaves it as it was.
  std::optional<std::filesystem::path> kept;
  // The target `elsewhere` is beside, as the save reached it (the writer's
  // own links followed); none while the writer saves to the target itself.
  std::optional<std::filesystem::path> occupied;
  // What `occupied` held at the end of the last save.
  Occupant occupant = Occupant::None;
  // The file `written`, open and held; -1 before the first save.
  Descriptor hold{-1};
};

// replace_file() that saves to the writer's own name (see above) and keeps
// every regular file found there other than `own.written`, and updates
// `own`. A failure after a file was kept still records where it went in
// `own.kept`. Written in place as replace_file() writes it when
// Special::WriteInPlace names a device, FIFO or socket at the target that
// is not another user's in a shared folder, and the writer does not save
// beside the target (`own` then stays as it was). Another user's link at
// the target's last name, in a shared folder, is saved beside, not refused.
[[nodiscard]] std::expected<void, Error> replace_own_file(const std::filesystem::path& target,
                                                          std::span<const std::uint8_t> content, OwnFile& own,
                                                          const Options& options = {});

// Creates `target` with `content` unless something exists at that name
// (EEXIST). Options::special is not used.
[[nodiscard]] std::expected<void, Error> publish_file(const std::filesystem::path& target,
                                                      std::span<const std::uint8_t> content,
                                                      const Options& options = {});

// Renames `from` to `to` unless something exists at `to`, which then fails
// with EEXIST (a name taken as above). The folders of both paths are
// reached by the walk above (the same rule for links); a link at the last
// name of `from` is not resolved: it is renamed itself.
[[nodiscard]] std::expected<void, Error> rename_without_replacing(const std::filesystem::path& from,
                                                                  const std::filesystem::path& to);

// Keeps the regular file a save to `target` would replace (see above) and
// gives where it went, or nothing when there is no regular file to keep: no
// file, or a device, FIFO, socket or directory (which a save writes in place
// or refuses). A planted link fails with kForeignSymlink as a save would.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, Error> set_aside(const std::filesystem::path& target);

// Removes this user's temporaries of `target` left in its folder by killed
// saves or publications (named as above, whose process is gone or that are
// older than an hour). Best effort: failures are ignored.
void remove_leftovers(const std::filesystem::path& target) noexcept;

// Opens a regular file for reading (symlinks followed) without ever blocking
// on what the path names; anything but a regular file fails with
// kNotRegularFile. A missing file fails with ENOENT, step "open".
[[nodiscard]] std::expected<Descriptor, Error> open_for_reading(const std::filesystem::path& path);

// Reads a whole regular file (as open_for_reading), refusing files larger
// than `limit` bytes (EFBIG) before reading them.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> read_file(const std::filesystem::path& path,
                                                                        std::size_t limit = std::size_t{1} << 30);

// Creates `dir` and missing parents; the last component, when made here, is
// 0700 whatever the umask, and parents are made as `mkdir -p` makes them (the
// umask's mode, with write and search for the owner). An existing directory
// (or a symlink to one) is left with the mode its owner gave it.
[[nodiscard]] std::expected<void, Error> ensure_private_directory(const std::filesystem::path& dir);

}  // namespace plat::files
