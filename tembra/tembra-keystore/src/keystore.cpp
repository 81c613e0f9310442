/*
 * Keeps encrypted seeds as single files in one directory, each named by its identity's 64 hex
 * digits plus the extension. The directory itself is the index: nothing is cached, so listing,
 * lookup and removal read the file system again on each call. Saving encrypts first and then
 * replaces the lower-case file; loading finds the file in either letter case, reads it with a size
 * limit, parses the record and decrypts last. Opening comes first because it makes the directory,
 * and a failing step is handed back as an Error value.
 */
#include "tembra_keystore/keystore.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "plat/files/files.hpp"
#include "plat/base/hex.hpp"

namespace tembra_keystore {
namespace {

constexpr std::string_view kExtension = ".key";
constexpr std::size_t kHexDigits = 64;
constexpr std::size_t kNameLength = kHexDigits + kExtension.size();
// A key file is 88 bytes; anything much larger is refused by its length alone.
constexpr std::size_t kReadLimit = 4096;

std::unexpected<Error> io_error(const plat::files::Error& e) { return std::unexpected(Error::io(e.message())); }
std::unexpected<Error> io_error(std::string_view step, int code) {
  return io_error(plat::files::Error{code, step});
}

// Independent of the locale, unlike std::tolower, and well defined for negative char values.
char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  // The sizes must be compared first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The identifier named by a key file name, or nullopt for any other name.
std::optional<IdentityId> parse_key_file_name(std::string_view name) {
  // 64 digits and 4 characters of extension make 68. The extension must match in case, while the
  // digits may be in either case.
  if (name.size() != kNameLength || !name.ends_with(kExtension)) return std::nullopt;
  std::array<std::uint8_t, 32> bytes{};
  if (!plat::base::parse_hex_into(name.substr(0, kHexDigits), bytes)) return std::nullopt;
  return IdentityId{bytes};
}

struct DirCloser {
  // unique_ptr skips the deleter for a null pointer, so a failed opendir is never passed to
  // closedir.
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Calls `visit(name)` for every entry of `dir` but "." and "..". A missing
// directory has no entries.
template <class Visit>
std::expected<void, Error> for_each_entry(const std::filesystem::path& dir, Visit&& visit) {
  DirHandle handle(::opendir(dir.c_str()));
  if (!handle) {
    if (errno == ENOENT) return {};
    return io_error("opendir", errno);
  }
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (entry == nullptr) {
      if (errno != 0) return io_error("readdir", errno);
      return {};
    }
    // The view points into the directory entry, which the next readdir may overwrite. A visitor
    // that keeps the name has to copy it.
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    visit(name);
  }
}

// Reads a key file whole, up to kReadLimit bytes; a larger file is reported by
// its length so that the caller's length check names it. A FIFO, socket,
// device or directory at the path is Io, without waiting on it.
std::expected<std::vector<std::uint8_t>, Error> read_key_file(const std::filesystem::path& path) {
  auto file = plat::files::open_for_reading(path);
  if (!file) return io_error(file.error());
  const int fd = file->get();
  struct stat st{};
  if (::fstat(fd, &st) != 0) return io_error("stat", errno);
  // A file of 1048576 bytes is refused here with its real length, before any buffer is filled.
  if (static_cast<std::uint64_t>(st.st_size) > kReadLimit) {
    return std::unexpected(Error::bad_length(static_cast<std::size_t>(st.st_size)));
  }
  // One byte above the limit, so a file that grows after the fstat still comes back too long
  // instead of being cut to the limit.
  std::vector<std::uint8_t> bytes(kReadLimit + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      return io_error("read", errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy. A
    // variable set to nothing gives an empty string, not nullopt.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::string key_file_name(const IdentityId& id) {
  std::string name = plat::base::to_hex(id.bytes);
  name.append(kExtension);
  return name;
}

std::expected<Keystore, Error> Keystore::open(std::filesystem::path dir) {
  if (auto made = plat::files::ensure_private_directory(dir); !made) return io_error(made.error());
  return Keystore(std::move(dir));
}

std::optional<std::filesystem::path> Keystore::default_directory(const EnvLookup& env) {
  std::filesystem::path base;
  // A relative or empty value is passed over in favour of HOME. With HOME=/casa the result is
  // /casa/.local/share/tembra/keys.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    base = *xdg;
  } else if (auto home = env("HOME"); home && !home->empty()) {
    base = std::filesystem::path(*home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return base / "tembra" / "keys";
}

std::expected<Keystore, Error> Keystore::open_default() { return open_default(process_environment()); }

std::expected<Keystore, Error> Keystore::open_default(const EnvLookup& env) {
  auto dir = default_directory(env);
  if (!dir) return std::unexpected(Error::no_data_dir());
  return open(std::move(*dir));
}

std::filesystem::path Keystore::file_for(const IdentityId& id) const { return dir_ / key_file_name(id); }

std::expected<std::vector<IdentityId>, Error> Keystore::list() const {
  std::vector<IdentityId> ids;
  if (auto r = for_each_entry(dir_,
                              [&](std::string_view name) {
                                if (auto id = parse_key_file_name(name)) ids.push_back(*id);
                              });
      !r) {
    return std::unexpected(std::move(r).error());
  }
  // The same identity under two letter cases is one identity.
  std::sort(ids.begin(), ids.end());
  // unique drops only neighbouring duplicates, so it relies on the sort above.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Tries the lower-case name first, which is the one save writes, so a fresh save wins over an
// older copy in upper case. stat follows links: a dangling link counts as absent, a directory as
// present. If the directory cannot be read, the answer is nullopt as well.
std::optional<std::filesystem::path> Keystore::existing_file(const IdentityId& id) const {
  const std::string name = key_file_name(id);
  struct stat st{};
  if (std::filesystem::path path = dir_ / name; ::stat(path.c_str(), &st) == 0) return path;
  std::vector<std::string> others;
  (void)for_each_entry(dir_, [&](std::string_view entry) {
    if (entry != name && equal_ignoring_ascii_case(entry, name)) others.emplace_back(entry);
  });
  // Directory order is arbitrary; sorting makes the choice among several spellings repeatable.
  std::sort(others.begin(), others.end());
  for (const auto& other : others) {
    if (std::filesystem::path path = dir_ / other; ::stat(path.c_str(), &st) == 0) return path;
  }
  return std::nullopt;
}

std::expected<Seed, Error> Keystore::load(const IdentityId& id, std::string_view passphrase) const {
  const auto path = existing_file(id);
  if (!path) return std::unexpected(Error::not_found(id));
  auto bytes = read_key_file(*path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // The record is parsed before the passphrase is used, so a malformed file is reported as such
  // and not as a failed authentication.
  auto record = EncryptedSeed::from_bytes(*bytes);
  if (!record) return std::unexpected(std::move(record).error());
  return decrypt_seed(*record, passphrase);
}

std::expected<void, Error> Keystore::save(const IdentityId& id, const Seed& seed, std::string_view passphrase) const {
  auto record = encrypt_seed(seed, passphrase);
  if (!record) return std::unexpected(std::move(record).error());
  const auto bytes = record->to_bytes();
  const std::string name = key_file_name(id);
  auto written =
      plat::files::replace_file(dir_ / name, std::span<const std::uint8_t>(bytes), {plat::files::Mode::Secret});
  if (!written) return io_error(written.error());
  return {};
}

bool Keystore::exists(const IdentityId& id) const { return existing_file(id).has_value(); }

// Removes every spelling of the name, since one left behind would still be found by existing_file.
// Names are gathered first, so the directory does not change while it is being walked. No match
// counts as success.
std::expected<void, Error> Keystore::remove(const IdentityId& id) const {
  const std::string name = key_file_name(id);
  std::vector<std::string> matches;
  if (auto r = for_each_entry(dir_,
                              [&](std::string_view entry) {
                                if (equal_ignoring_ascii_case(entry, name)) matches.emplace_back(entry);
                              });
      !r) {
    return std::unexpected(std::move(r).error());
  }
  for (const auto& match : matches) {
    const std::filesystem::path path = dir_ / match;
    // ENOENT means the file went away in the meantime, which is the wanted result. Any other
    // failure stops the loop and leaves the remaining matches in place.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return io_error("unlink", errno);
  }
  return {};
}

}  // namespace tembra_keystore
