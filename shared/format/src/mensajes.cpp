/*
 * Lays out the byte strings that signatures cover: a prefixed number and digest, a key rotation
 * and a key revocation. Integers are little-endian at full width. Nothing is signed or checked
 * here, and changing an order or a width would invalidate signatures already made.
 */
#include "format/grafo/mensajes.hpp"

#include "format/etiquetas.hpp"

namespace format::grafo {
namespace {

constexpr std::uint8_t VERSION_MENSAJE = 1;

void anadir(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void anadir_u64(std::vector<std::uint8_t>& out, std::uint64_t valor) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(valor >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> mensaje_a_firmar(std::span<const std::uint8_t> prefijo, std::uint64_t numero,
                                           std::span<const std::uint8_t, 32> digest) {
  std::vector<std::uint8_t> out;
  // The 40 is the u64 number plus the 32-byte digest; the prefix is written without a length.
  out.reserve(prefijo.size() + 40);
  anadir(out, prefijo);
  anadir_u64(out, numero);
  anadir(out, digest);
  return out;
}

std::vector<std::uint8_t> mensaje_rotacion_clave(std::span<const std::uint8_t, 32> clave_antigua,
                                                 std::span<const std::uint8_t, 32> clave_nueva, std::uint64_t numero) {
  std::vector<std::uint8_t> out;
  out.reserve(MENSAJE_ROTACION_BYTES);
  anadir(out, etiquetas::ROTACION_CLAVE.bytes());
  out.push_back(VERSION_MENSAJE);
  // Both keys are 32 bytes, so only their order tells the old one from the new.
  anadir(out, clave_antigua);
  anadir(out, clave_nueva);
  anadir_u64(out, numero);
  return out;
}

std::vector<std::uint8_t> mensaje_revocacion_clave(std::span<const std::uint8_t, 32> clave_revocada,
                                                   std::uint8_t motivo, std::uint64_t numero,
                                                   std::optional<std::uint64_t> numero_opcional) {
  std::vector<std::uint8_t> out;
  // Sized for the longer form; without the optional number the message is eight bytes shorter.
  out.reserve(MENSAJE_REVOCACION_CON_NUMERO_BYTES);
  anadir(out, etiquetas::REVOCACION_CLAVE.bytes());
  out.push_back(VERSION_MENSAJE);
  anadir(out, clave_revocada);
  out.push_back(motivo);
  anadir_u64(out, numero);
  // Written in both cases, so an absent number differs from a present 0.
  out.push_back(numero_opcional ? 1 : 0);
  if (numero_opcional) anadir_u64(out, *numero_opcional);
  return out;
}

}  // namespace format::grafo
