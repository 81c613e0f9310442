// The log facade: events with a level, a target (the emitting component) and
// named fields, handed to one process-wide sink.
//
// No sink is installed by default, so an event costs one atomic load and goes
// nowhere. A program or a test installs a sink with install_sink(); the sink
// is called on the emitting thread and must be thread-safe. Field names and
// values are borrowed for the duration of the call only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace plat::log {

enum class Level : std::uint8_t {
  Error = 0,
  Warn = 1,
  Info = 2,
  Debug = 3,
  Trace = 4,
};

[[nodiscard]] std::string_view to_string(Level level) noexcept;

struct Field {
  std::string_view name;
  std::string_view value;
};

struct Event {
  Level level;
  std::string_view target;
  std::string_view message;
  std::span<const Field> fields;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Event& event) noexcept = 0;
};

// Installs `sink` (nullptr removes it) and returns the one it replaces.
std::shared_ptr<Sink> install_sink(std::shared_ptr<Sink> sink);

// Whether an event would reach a sink; lets callers skip building costly fields.
[[nodiscard]] bool has_sink() noexcept;

void emit(Level level, std::string_view target, std::string_view message, std::span<const Field> fields = {});

inline void emit(Level level, std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields) {
  emit(level, target, message, std::span<const Field>(fields.begin(), fields.size()));
}

inline void error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
  emit(Level::Debug, target, message, fields);
}

}  // namespace plat::log
