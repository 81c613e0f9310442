/*
 * Holds the process-wide sink and passes events to it. The mutex guards the sink pointer, while
 * the atomic flag mirrors whether it is set, so emit() can return without locking when there is
 * none.
 */
#include "plat/log/facade.hpp"

#include <atomic>
#include <mutex>
#include <utility>

namespace plat::log {
namespace {

struct Registry {
  std::mutex mutex;
  std::shared_ptr<Sink> sink;
  std::atomic<bool> installed{false};
};

Registry& registry() {
  // Built on first use, so logging from another file's static initialisers finds it ready.
  static Registry instance;
  return instance;
}

}  // namespace

std::string_view to_string(Level level) noexcept {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  // Reached only by a value cast from outside the enumerators.
  return "?";
}

std::shared_ptr<Sink> install_sink(std::shared_ptr<Sink> sink) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.installed.store(sink != nullptr, std::memory_order_release);
  return std::exchange(r.sink, std::move(sink));
}

bool has_sink() noexcept { return registry().installed.load(std::memory_order_acquire); }

void emit(Level level, std::string_view target, std::string_view message, std::span<const Field> fields) {
  Registry& r = registry();
  if (!r.installed.load(std::memory_order_acquire)) return;
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(r.mutex);
    // This copy keeps the sink alive through write() even if another thread replaces it meanwhile.
    sink = r.sink;
  }
  // Called outside the lock, so a slow sink does not serialise installers.
  if (sink) sink->write(Event{level, target, message, fields});
}

}  // namespace plat::log
