// Keeping a running application's configuration current.
//
// ConfigWatcher::spawn watches the configuration directory for changes to
// "config.json" and "context.json" ("credenciales.json" alone triggers
// nothing), gathers each burst of changes until 200 ms pass without a new
// one, then loads the effective configuration afresh (DuloxConfig::load) and
// calls the callback with it, on a thread of its own. spawn returns at once
// and never calls the callback itself; calls never overlap. Watching goes on
// while the directory is deleted or renamed and made again (the folder coming
// back counts as a change), and a notifier queue overflow counts as a change,
// so no change is lost in a storm of events.
//
// Dropping the ConfigWatcher stops watching; its thread then ends at its next
// wait without a further call (a call already running completes; the drop
// does not wait for it). So the callback must own what it touches.
#pragma once

#include <expected>
#include <functional>
#include <thread>
#include <vector>

#include "dulox_config/config.hpp"
#include "dulox_config/error.hpp"
#include "plat/fsnotify/fsnotify.hpp"

namespace dulox_config {

class ConfigWatcher {
 public:
  using Callback = std::move_only_function<void(DuloxConfig)>;

  // Creates the configuration directory when missing. Fails with NoDirs, Io
  // (the directory cannot be created) or Watch (the notifier cannot start).
  [[nodiscard]] static std::expected<ConfigWatcher, ConfigError> spawn(Callback callback);

  ConfigWatcher(ConfigWatcher&&) noexcept;
  ConfigWatcher& operator=(ConfigWatcher&&) noexcept;
  ~ConfigWatcher();

 private:
  ConfigWatcher(std::vector<plat::fsnotify::Watcher> directory_watchers, std::thread debounce) noexcept;

  std::vector<plat::fsnotify::Watcher> directory_watchers_;  // the user layer's first
  std::thread debounce_;  // not joinable when it could not be started
};

}  // namespace dulox_config
