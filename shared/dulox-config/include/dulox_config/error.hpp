// The one error type of the configuration library.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <system_error>

namespace dulox_config {

enum class ConfigErrorKind : std::uint8_t {
  NoDirs = 0,  // the platform gives no per-user configuration directory
  Io = 1,      // reading, writing, moving or deleting a file or directory failed
  Json = 2,    // JSON text did not parse, a value did not decode, or encoding failed
  Watch = 3,   // the file-change notifier could not be created or could not watch
};

struct ConfigError {
  ConfigErrorKind kind = ConfigErrorKind::NoDirs;
  // Io: the system error (errc::no_such_file_or_directory for "not found");
  // empty for a failure that is no system error, and for the other kinds.
  std::error_code code;
  // The wrapped error's own text (empty for NoDirs).
  std::string detail;

  [[nodiscard]] static ConfigError no_dirs() { return {ConfigErrorKind::NoDirs, {}, {}}; }
  [[nodiscard]] static ConfigError io(std::error_code code, std::string detail) {
    return {ConfigErrorKind::Io, code, std::move(detail)};
  }
  [[nodiscard]] static ConfigError json(std::string detail) { return {ConfigErrorKind::Json, {}, std::move(detail)}; }
  [[nodiscard]] static ConfigError watch(std::string detail) { return {ConfigErrorKind::Watch, {}, std::move(detail)}; }

  // The display text: a fixed sentence for NoDirs, else "io: ", "json: " or
  // "fsnotify: " followed by the wrapped error's text.
  [[nodiscard]] std::string to_string() const;

  bool operator==(const ConfigError&) const = default;
};
[[nodiscard]] inline std::string to_string(const ConfigError& error) { return error.to_string(); }
inline std::ostream& operator<<(std::ostream& out, const ConfigError& error) { return out << to_string(error); }

}  // namespace dulox_config
