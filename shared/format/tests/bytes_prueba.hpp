// Byte helpers of the format tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace format::prueba {

using Bytes = std::vector<std::uint8_t>;

// "50 52 00 01" -> {0x50, 0x52, 0x00, 0x01}; spaces are ignored.
inline Bytes hex(std::string_view texto) {
  Bytes out;
  int alto = -1;
  for (char c : texto) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (alto < 0) {
      alto = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(alto * 16 + v));
      alto = -1;
    }
  }
  return out;
}

inline Bytes bytes_de(std::string_view texto) { return Bytes(texto.begin(), texto.end()); }

inline Bytes unir(std::initializer_list<Bytes> partes) {
  Bytes out;
  for (const auto& p : partes) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes repetido(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

// Deterministic data whose bytes differ from frame to frame.
inline Bytes patron_datos(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 131 + i / 1400) & 0xFF);
  return out;
}

}  // namespace format::prueba
