// The identity keystore: one encrypted 88-byte file per identity seed, named
// by the identity's 64 lower-case hexadecimal digits and ".key", in one
// directory.
//
// A Keystore only names its directory; every call opens and closes what it
// needs, on the caller's thread, without locks. The directory is created 0700
// (an existing one keeps its mode) and key files 0600; a key file is replaced
// whole (a temporary of its own, flushed, renamed over, directory flushed), so
// a crash, a full disk or a second saver leaves the old or a new file, and no
// temporary holding a seed stays behind. A path that names no regular file (a
// FIFO, a directory) is Io, never a hang. Names are written in lower case; a file whose name uses upper-case
// digits (copied from a case-insensitive file system) is still found by load,
// exists and remove.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tembra_keystore/encrypted_seed.hpp"
#include "tembra_keystore/error.hpp"
#include "tembra_keystore/seed.hpp"

namespace tembra_keystore {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment, read at each call.
[[nodiscard]] EnvLookup process_environment();

// The 68-character key file name of an identifier: 64 lower-case hexadecimal
// digits and ".key".
[[nodiscard]] std::string key_file_name(const IdentityId& id);

class Keystore {
 public:
  // Creates `dir` (0700) and its missing parents; Io when that fails.
  [[nodiscard]] static std::expected<Keystore, Error> open(std::filesystem::path dir);

  // The per-user keystore: "$XDG_DATA_HOME/tembra/keys" when XDG_DATA_HOME is an
  // absolute path, else "$HOME/.local/share/tembra/keys"; NoDataDir when
  // neither gives a directory, Io when it cannot be created.
  [[nodiscard]] static std::expected<Keystore, Error> open_default();
  [[nodiscard]] static std::expected<Keystore, Error> open_default(const EnvLookup& env);
  [[nodiscard]] static std::optional<std::filesystem::path> default_directory(const EnvLookup& env);

  [[nodiscard]] const std::filesystem::path& dir() const noexcept { return dir_; }

  // Identifiers that have a key file, each once, in ascending byte order. A
  // missing directory gives an empty list; entries whose names are not 64
  // hexadecimal digits (either case) and ".key" are skipped.
  [[nodiscard]] std::expected<std::vector<IdentityId>, Error> list() const;

  // The seed stored for `id`: NotFound when its file cannot be looked up,
  // BadLength / BadMagic / UnknownVersion for a malformed file, AuthFailed for
  // a wrong passphrase or a modified file.
  [[nodiscard]] std::expected<Seed, Error> load(const IdentityId& id, std::string_view passphrase) const;

  // Encrypts `seed` under `passphrase` (fresh salt and nonce) and replaces the
  // key file of `id`. Nothing is touched when the encryption fails.
  [[nodiscard]] std::expected<void, Error> save(const IdentityId& id, const Seed& seed,
                                                std::string_view passphrase) const;

  // Whether the key file of `id` can be looked up; every failure is false.
  [[nodiscard]] bool exists(const IdentityId& id) const;

  // Deletes the key file of `id` (under any letter case); a missing file is no
  // error.
  [[nodiscard]] std::expected<void, Error> remove(const IdentityId& id) const;

  // dir / key_file_name(id), without touching the file system.
  [[nodiscard]] std::filesystem::path file_for(const IdentityId& id) const;

 private:
  explicit Keystore(std::filesystem::path dir) noexcept : dir_(std::move(dir)) {}

  // The existing file of `id`: the lower-case name, else an entry whose name
  // matches it ignoring ASCII case.
  [[nodiscard]] std::optional<std::filesystem::path> existing_file(const IdentityId& id) const;

  std::filesystem::path dir_;
};

}  // namespace tembra_keystore
