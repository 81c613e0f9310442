// The pieces of ConfigWatcher, apart so that tests can drive them directly.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>

#include "dulox_config/watcher.hpp"
#include "plat/chan/chan.hpp"
#include "plat/fsnotify/fsnotify.hpp"

namespace dulox_config::detail {

// A message only says that something changed.
struct Cambio {};

inline constexpr std::chrono::milliseconds kQuietud{200};

// Watches the directory of `archivo` and sends one message per creation,
// modification or removal of that file. With `crear`, a missing directory is
// created; without, it must exist.
[[nodiscard]] std::expected<plat::fsnotify::Watcher, ConfigError> spawn_layer_watcher(
    const std::filesystem::path& archivo, bool crear, plat::chan::Sender<Cambio> cambios);

// Whether a notifier event may have changed `archivo`: a creation,
// modification or removal naming it or its folder (the folder deleted or
// back), or a queue overflow (events lost, which ones unknown).
[[nodiscard]] bool es_cambio(const plat::fsnotify::Event& suceso, const std::filesystem::path& archivo);

// Waits for a change, lets the burst settle for 200 ms of quiet, reloads and
// calls back; returns when the channel closes (also in the middle of a burst,
// without reloading it).
void debounce_loop(plat::chan::Receiver<Cambio> cambios, ConfigWatcher::Callback callback);

}  // namespace dulox_config::detail
