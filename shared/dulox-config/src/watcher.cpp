#include <system_error>
#include <utility>

#include "capas.hpp"
#include "plat/files/files.hpp"
#include "plat/log/log.hpp"
#include "vigia.hpp"

namespace dulox_config {
namespace fs = std::filesystem;

namespace detail {

std::expected<plat::fsnotify::Watcher, ConfigError> spawn_layer_watcher(const fs::path& archivo, bool crear,
                                                                        plat::chan::Sender<Cambio> cambios) {
  const fs::path dir = archivo.parent_path();
  if (dir.empty()) return std::unexpected(ConfigError::io({}, "config path sin parent"));
  std::error_code ec;
  if (crear) {
    if (!fs::is_directory(dir, ec)) {
      // A new configuration directory will hold keys in clear: private from the start.
      if (auto hecho = plat::files::ensure_private_directory(dir); !hecho) {
        return std::unexpected(
            ConfigError::io(std::error_code(hecho.error().code, std::generic_category()), hecho.error().message()));
      }
    }
  } else if (!fs::is_directory(dir, ec)) {
    return std::unexpected(ConfigError::io(std::make_error_code(std::errc::no_such_file_or_directory),
                                           "directorio de capa de sistema ausente"));
  }

  auto manejador = [archivo, cambios = std::move(cambios)](
                       const std::expected<plat::fsnotify::Event, plat::fsnotify::Error>& suceso) mutable {
    if (!suceso) {
      plat::log::warn(kLogTarget, "dulox-config: watcher error", {{"error", suceso.error().message()}});
      return;
    }
    if (es_cambio(*suceso, archivo)) (void)cambios.send(Cambio{});  // the reload thread may be gone: nothing to tell
  };

  auto notificador = plat::fsnotify::Watcher::create(std::move(manejador));
  if (!notificador) return std::unexpected(ConfigError::watch(notificador.error().message()));
  if (auto hecho = notificador->watch(dir); !hecho) return std::unexpected(ConfigError::watch(hecho.error().message()));
  return std::move(*notificador);
}

bool es_cambio(const plat::fsnotify::Event& suceso, const fs::path& archivo) {
  switch (suceso.kind) {
    case plat::fsnotify::EventKind::Overflow:
      return true;  // events were lost: any of them may have been ours
    case plat::fsnotify::EventKind::Create:
    case plat::fsnotify::EventKind::Modify:
    case plat::fsnotify::EventKind::Remove:
      break;
    case plat::fsnotify::EventKind::Other:
      return false;
  }
  const fs::path nombre = archivo.filename();
  if (nombre.empty()) return true;
  for (const fs::path& ruta : suceso.paths) {
    // The folder itself gone or back takes the file with it.
    if (ruta.filename() == nombre || ruta == archivo.parent_path()) return true;
  }
  return false;  // another file of the directory
}

void debounce_loop(plat::chan::Receiver<Cambio> cambios, ConfigWatcher::Callback callback) {
  for (;;) {
    if (!cambios.recv()) return;
    for (;;) {
      const auto otro = cambios.recv_for(kQuietud);
      if (otro) continue;  // the burst goes on: wait another 200 ms
      if (otro.error() == plat::chan::RecvError::Closed) return;
      break;
    }
    callback(DuloxConfig::load());
  }
}

}  // namespace detail

ConfigWatcher::ConfigWatcher(std::vector<plat::fsnotify::Watcher> directory_watchers, std::thread debounce) noexcept
    : directory_watchers_(std::move(directory_watchers)), debounce_(std::move(debounce)) {}

ConfigWatcher::ConfigWatcher(ConfigWatcher&&) noexcept = default;

ConfigWatcher& ConfigWatcher::operator=(ConfigWatcher&& other) noexcept {
  if (this != &other) {
    ConfigWatcher dropped(std::move(*this));
    directory_watchers_ = std::move(other.directory_watchers_);
    debounce_ = std::move(other.debounce_);
  }
  return *this;
}

ConfigWatcher::~ConfigWatcher() {
  // Stopping the notifiers drops their senders, which closes the channel; the
  // reload thread sees that at its next wait and ends by itself. It is not
  // joined, so a callback that is running does not hold up the drop.
  directory_watchers_.clear();
  if (debounce_.joinable()) debounce_.detach();
}

std::expected<ConfigWatcher, ConfigError> ConfigWatcher::spawn(Callback callback) {
  auto [cambios, receptor] = plat::chan::channel<detail::Cambio>();

  const auto usuario = user_config_path();
  if (!usuario) return std::unexpected(ConfigError::no_dirs());
  std::vector<plat::fsnotify::Watcher> vigias;
  auto primero = detail::spawn_layer_watcher(*usuario, /*crear=*/true, cambios);
  if (!primero) return std::unexpected(std::move(primero).error());
  vigias.push_back(std::move(*primero));
  if (const auto contexto = context_config_path()) {
    auto segundo = detail::spawn_layer_watcher(*contexto, /*crear=*/true, cambios);
    if (!segundo) return std::unexpected(std::move(segundo).error());  // the first one stops with `vigias`
    vigias.push_back(std::move(*segundo));
  }

  std::thread hilo;
  try {
    hilo = std::thread([receptor = std::move(receptor), callback = std::move(callback)]() mutable {
      // 15 bytes is all Linux keeps of a thread name; a name that does not take is harmless.
      plat::fsnotify::name_this_thread("dulox-config-debounce");
      detail::debounce_loop(std::move(receptor), std::move(callback));
    });
  } catch (const std::system_error&) {
    // Without the thread, watching goes on but nothing is ever reloaded.
  }
  {
    auto propio = std::move(cambios);  // only the notifiers' handlers keep the channel open now
  }
  return ConfigWatcher(std::move(vigias), std::move(hilo));
}

}  // namespace dulox_config
