/*
 * Turns a ConfigError into one line of text, putting a prefix for its kind before the stored
 * detail; NoDirs has a fixed sentence.
 */
#include "dulox_config/error.hpp"

namespace dulox_config {

std::string ConfigError::to_string() const {
  switch (kind) {
    case ConfigErrorKind::NoDirs:
      return "la plataforma no ofrece directorios de proyecto por usuario";
    case ConfigErrorKind::Io: return "io: " + detail;
    case ConfigErrorKind::Json: return "json: " + detail;
    case ConfigErrorKind::Watch: return "fsnotify: " + detail;
  }
  return detail;
}

}  // namespace dulox_config
