// format::cable bridge frames: splitting one message into frames and putting
// it back together.
//
// A frame is the 16-byte header of cabeceras.hpp and up to 1400 payload bytes;
// a message takes 1 to 64 frames (at most 89,600 bytes; an empty message is one
// frame of header only).
//
// ArmadorPuente reassembles one message at a time into a buffer the caller
// owns and passes with every frame; it allocates nothing and copies each
// payload once, to its final offset. Frames must arrive in order and without
// repetition: frame 0 (re)starts a message, a frame that does not continue the
// message in progress drops it. Malformed frames (short, wrong magic, kind
// outside 1..3) are refused without touching the message in progress. An
// ArmadorPuente is a plain value for one caller; it takes no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace format::cable {

inline constexpr std::size_t CARGA_MAXIMA_TRAMA = 1400;
inline constexpr std::uint16_t TRAMAS_MAXIMAS = 64;
inline constexpr std::size_t LARGO_MAXIMO_MENSAJE = CARGA_MAXIMA_TRAMA * TRAMAS_MAXIMAS;  // 89,600

// The frames of one message, each header and payload, in index order; nothing
// when the data needs more than 64 frames.
[[nodiscard]] std::optional<std::vector<std::vector<std::uint8_t>>> trocear_puente(
    std::uint8_t tipo, std::uint64_t id, std::span<const std::uint8_t> datos);

// What absorbing one frame did.
struct Ignorada {  // refused, or did not fit the message in progress
  friend bool operator==(Ignorada, Ignorada) = default;
};
struct Parcial {  // stored; more frames are expected
  friend bool operator==(Parcial, Parcial) = default;
};
struct Completa {  // the message is the first `longitud` bytes of the buffer
  std::uint16_t tipo = 0;
  std::uint64_t id = 0;
  std::size_t longitud = 0;
  friend bool operator==(const Completa&, const Completa&) = default;
};
struct SinEspacio {  // the buffer cannot hold the payload; the message is dropped
  friend bool operator==(SinEspacio, SinEspacio) = default;
};
using ResultadoAbsorcion = std::variant<Ignorada, Parcial, Completa, SinEspacio>;

class ArmadorPuente {
 public:
  // Takes one received frame. `destino` is the buffer of the whole message:
  // the same for every frame of a message.
  [[nodiscard]] ResultadoAbsorcion absorber(std::span<const std::uint8_t> trama, std::span<std::uint8_t> destino) noexcept;

  // State of the message in progress; the other fields mean nothing while
  // activo() is false.
  [[nodiscard]] bool activo() const noexcept { return activo_; }
  [[nodiscard]] std::uint64_t id() const noexcept { return id_; }
  [[nodiscard]] std::size_t escrito() const noexcept { return escrito_; }
  [[nodiscard]] std::uint16_t siguiente() const noexcept { return siguiente_; }
  [[nodiscard]] std::uint16_t total() const noexcept { return total_; }
  [[nodiscard]] std::uint16_t tipo() const noexcept { return tipo_; }

 private:
  std::uint64_t id_ = 0;
  std::size_t escrito_ = 0;
  std::uint16_t siguiente_ = 0;
  std::uint16_t total_ = 0;
  std::uint16_t tipo_ = 0;
  bool activo_ = false;
};

}  // namespace format::cable
