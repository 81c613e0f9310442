/*
 * Builds the first Modelo from the process's arguments, a date and the local identity.
 * fijar_argumentos must store argv before arrancar runs, because arrancar reads the list back
 * through argumentos() and would otherwise see it empty. modelo_de_arranque works only from what
 * it is given, while arrancar also starts the ticks and can end the process.
 */
#include "tolvex_garuna_nivora/arranque.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "decimal.hpp"
#include "tolvex_garuna_cli/fecha.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"

namespace tolvex_garuna_nivora {

namespace {

std::vector<std::string>& del_proceso() {
  static std::vector<std::string> lista;
  return lista;
}

// The argument right after the first `bandera`, if there is one.
std::optional<std::string_view> valor_de(std::span<const std::string> argumentos, std::string_view bandera) {
  const auto it = std::find(argumentos.begin(), argumentos.end(), bandera);
  // A flag that comes last has no value and counts as absent. The view returned points into the
  // caller's strings, so it lasts only as long as they do.
  if (it == argumentos.end() || std::next(it) == argumentos.end()) return std::nullopt;
  return *std::next(it);
}

}  // namespace

void fijar_argumentos(int argc, const char* const* argv) {
  auto& lista = del_proceso();
  lista.assign(argv, argv + std::max(argc, 0));
}

std::span<const std::string> argumentos() { return del_proceso(); }

std::optional<std::uint32_t> fecha_pedida(std::span<const std::string> argumentos) {
  const auto valor = valor_de(argumentos, "--date");
  if (!valor) return std::nullopt;
  return detalle::decimal<std::uint32_t>(*valor);
}

std::filesystem::path salida_pedida(std::span<const std::string> argumentos, std::uint32_t fecha) {
  const auto valor = valor_de(argumentos, "--out");
  if (!valor) return archivo_del_dia(fecha);
  return std::filesystem::path(*valor);
}

void abrir_flujos_cerrados() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means the descriptor is closed.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is `fd`: the ones below it
    // are open by now.
    const int nulo = ::open("/dev/null", O_RDWR);
    if (nulo > 2) ::close(nulo);
  }
}

void terminar_sin_identidad() {
  std::fwrite(SIN_IDENTIDAD.data(), 1, SIN_IDENTIDAD.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors, so the text is flushed by hand first. It
  // never returns, which lets arrancar dereference the identity afterwards.
  std::_Exit(ESTADO_SIN_IDENTIDAD);
}

Modelo arrancar(const Handle& handle) {
  handle.spawn_periodic(INTERVALO_TICK, [] { return Msg(Msg::Tick{}); });
  const std::span<const std::string> lista = argumentos();
  const std::uint32_t fecha = fecha_pedida(lista).value_or(tolvex_garuna_cli::hoy());
  auto identidad = tolvex_garuna_cli::identidad_con_origen();
  if (!identidad) terminar_sin_identidad();
  return modelo_de_arranque(lista, fecha, std::move(*identidad));
}

Modelo modelo_de_arranque(std::span<const std::string> argumentos, std::uint32_t fecha,
                          tolvex_garuna_cli::Identidad identidad) {
  Modelo modelo = Modelo::nuevo(fecha, std::move(identidad.semilla), salida_pedida(argumentos, fecha));
  // Only semilla was moved from above, so origen can still be read.
  modelo.identidad_local = identidad.origen == tolvex_garuna_cli::Origen::Local;
  return modelo;
}

}  // namespace tolvex_garuna_nivora
