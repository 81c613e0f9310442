#include "format/cable/puente.hpp"

#include <algorithm>

#include "cable_orden.hpp"
#include "format/cable/cabeceras.hpp"
#include "plat/base/invariant.hpp"

namespace format::cable {

using detalle::leer_be;

std::optional<std::vector<std::vector<std::uint8_t>>> trocear_puente(std::uint8_t tipo, std::uint64_t id,
                                                                      std::span<const std::uint8_t> datos) {
  if (datos.size() > LARGO_MAXIMO_MENSAJE) return std::nullopt;
  // An empty message is still one frame, of header only.
  const std::size_t n = std::max<std::size_t>(1, (datos.size() + CARGA_MAXIMA_TRAMA - 1) / CARGA_MAXIMA_TRAMA);

  std::vector<std::vector<std::uint8_t>> tramas;
  tramas.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t desde = i * CARGA_MAXIMA_TRAMA;
    const std::size_t hasta = std::min(desde + CARGA_MAXIMA_TRAMA, datos.size());
    auto& trama = tramas.emplace_back(LARGO_CABECERA_PUENTE + (hasta - desde));
    const auto escrito = escribir_cabecera_puente(trama, tipo, id, static_cast<std::uint16_t>(i),
                                                  static_cast<std::uint16_t>(n));
    INVARIANT(escrito, "a frame holds its own header");
    std::copy(datos.begin() + static_cast<std::ptrdiff_t>(desde), datos.begin() + static_cast<std::ptrdiff_t>(hasta),
              trama.begin() + LARGO_CABECERA_PUENTE);
  }
  return tramas;
}

ResultadoAbsorcion ArmadorPuente::absorber(std::span<const std::uint8_t> trama, std::span<std::uint8_t> destino) noexcept {
  // 1. Malformed frames change nothing: a stray packet must not cost the
  //    message in progress. Bytes 2 and 3 are read together as the kind, so a
  //    non-zero reserved byte is refused here too.
  if (trama.size() < LARGO_CABECERA_PUENTE || trama[0] != 'P' || trama[1] != 'R') return Ignorada{};
  const auto tipo = leer_be<std::uint16_t>(trama, 2);
  if (tipo < 1 || tipo > 3) return Ignorada{};

  // 2. An impossible count drops the message in progress.
  const auto total = leer_be<std::uint16_t>(trama, 14);
  if (total < 1 || total > TRAMAS_MAXIMAS) {
    activo_ = false;
    return Ignorada{};
  }

  // 3.
  const auto id = leer_be<std::uint64_t>(trama, 4);
  const auto indice = leer_be<std::uint16_t>(trama, 12);

  if (indice == 0) {
    // 4. Frame 0 starts a message, whatever was in progress.
    activo_ = true;
    tipo_ = tipo;
    id_ = id;
    total_ = total;
    siguiente_ = 0;
    escrito_ = 0;
  } else if (!activo_ || tipo != tipo_ || id != id_ || total != total_ || indice != siguiente_) {
    // 5. Out of order, repeated or foreign: the message cannot be completed.
    activo_ = false;
    return Ignorada{};
  }

  // 6. Written so that neither side can overflow, even if the caller switched
  //    to a smaller buffer in the middle of a message.
  const auto carga = trama.subspan(LARGO_CABECERA_PUENTE);
  if (escrito_ > destino.size() || carga.size() > destino.size() - escrito_) {
    activo_ = false;
    return SinEspacio{};
  }

  // 7.
  std::copy(carga.begin(), carga.end(), destino.begin() + static_cast<std::ptrdiff_t>(escrito_));
  escrito_ += carga.size();
  siguiente_ = static_cast<std::uint16_t>(indice + 1);

  // 8.
  if (siguiente_ == total_) {
    activo_ = false;
    return Completa{.tipo = tipo_, .id = id_, .longitud = escrito_};
  }
  return Parcial{};
}

}  // namespace format::cable
