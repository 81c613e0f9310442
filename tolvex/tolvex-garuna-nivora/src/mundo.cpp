#include "tolvex_garuna_nivora/mundo.hpp"

#include "decimal.hpp"
#include "tolvex_garuna_cli/hex.hpp"
#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"

namespace tolvex_garuna_nivora {

namespace {
constexpr std::uint64_t BITS_DE_MUNDO = 0x1fffffffffffffffULL;
constexpr std::uint64_t SAL_SIGUIENTE = 0x5deece66d1251d23ULL;
}  // namespace

std::uint64_t garuna_del_dia(std::uint32_t fecha) noexcept { return tolvex_garuna_core::azar::garuna_del_dia(fecha); }

std::uint64_t garuna_siguiente(std::uint64_t garuna) noexcept {
  return tolvex_garuna_core::azar::primera_salida(garuna ^ SAL_SIGUIENTE);
}

std::uint32_t nivel_inicial(std::uint64_t garuna) noexcept {
  return tolvex_garuna_core::juego::motor::nivel_base(garuna);
}

std::uint64_t con_nivel(std::uint64_t garuna, std::uint32_t nivel) noexcept {
  return (std::uint64_t{nivel % 5} << 61) | (garuna & BITS_DE_MUNDO);
}

std::optional<std::uint64_t> garuna_pedida(std::string_view texto, std::uint64_t actual) noexcept {
  const std::string_view t = tolvex_garuna_cli::recortar(texto);
  if (t.empty()) return garuna_siguiente(actual);
  return detalle::decimal<std::uint64_t>(t);
}

std::filesystem::path archivo_del_dia(std::uint32_t fecha) {
  return "tolvex-garuna-" + std::to_string(fecha) + ".obj";
}

std::filesystem::path archivo_del_mundo(std::uint32_t fecha, std::uint64_t garuna) {
  return "tolvex-garuna-" + std::to_string(fecha) + "-" + std::to_string(garuna) + ".obj";
}

}  // namespace tolvex_garuna_nivora
