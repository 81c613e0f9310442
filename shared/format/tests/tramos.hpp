// Test helpers: byte strings written as hex, and checks of a message against
// a table of (offset, expected bytes).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace prueba {

using Bytes = std::vector<std::uint8_t>;

// "07 00 0a" -> {7, 0, 10}; spaces are ignored.
inline Bytes hex(std::string_view texto) {
  Bytes out;
  // Holds the first digit of a pair, or -1 when none is waiting. For "0a" it becomes 0, then 0 *
  // 16 + 10 is pushed and it returns to -1.
  int alto = -1;
  for (char c : texto) {
    if (c == ' ') continue;
    // Expects only hex digits and spaces; whatever is neither 0-9 nor a-f is computed as a capital
    // letter.
    const int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    if (alto < 0) {
      alto = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(alto * 16 + v));
      alto = -1;
    }
  }
  return out;
}

inline Bytes repetido(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

// Adds neither a length nor a terminator; callers write the length themselves.
inline Bytes texto(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct Tramo {
  std::size_t offset;
  Bytes esperado;
};

// Every tramo in place, and together they cover the message exactly.
inline void comprobar_tramos(std::span<const std::uint8_t> mensaje, const std::vector<Tramo>& tramos) {
  // End of the part checked so far. A gap or overlap makes the next offset differ from it, and an
  // unlisted tail shows in the final comparison with the message size.
  std::size_t cubierto = 0;
  for (const auto& tramo : tramos) {
    SCOPED_TRACE("offset " + std::to_string(tramo.offset));
    EXPECT_EQ(tramo.offset, cubierto) << "tramos must follow each other";
    // Stops before iterators past the end of the message are formed.
    ASSERT_LE(tramo.offset + tramo.esperado.size(), mensaje.size());
    EXPECT_EQ(Bytes(mensaje.begin() + tramo.offset, mensaje.begin() + tramo.offset + tramo.esperado.size()),
              tramo.esperado);
    cubierto = tramo.offset + tramo.esperado.size();
  }
  EXPECT_EQ(cubierto, mensaje.size());
}

template <class T>
Bytes bytes_de(const T& valor) {
  auto bytes = valor.serializar();
  // The streamed error() is evaluated only when the check fails, so it is not called on a
  // successful result.
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  return bytes.value_or(Bytes{});
}

}  // namespace prueba

namespace prueba {

// A record written and read back is the same record.
template <class T>
struct IdaVuelta {
  const char* caso;
  T valor;
};

// Callers must name T, because it cannot be deduced from a braced list of cases.
template <class T>
void comprobar_ida_vuelta(const std::vector<IdaVuelta<T>>& casos) {
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    const Bytes bytes = bytes_de(caso.valor);
    auto leido = T::deserializar(bytes);
    // A failure leaves the function, so the remaining cases are not run; the trace names the one
    // that failed.
    ASSERT_TRUE(leido.has_value()) << leido.error();
    EXPECT_EQ(*leido, caso.valor);
    Bytes con_cola = bytes;
    // One extra byte must change neither the success nor the value read.
    con_cola.push_back(0xEE);
    auto con_sobra = T::deserializar(con_cola);
    ASSERT_TRUE(con_sobra.has_value()) << "trailing bytes are ignored";
    EXPECT_EQ(*con_sobra, caso.valor);
  }
}

// Stored bytes refused with a fixed text.
struct Rechazo {
  const char* caso;
  Bytes bytes;
  std::string_view texto;
};

// T appears only in the body, so it has to be given explicitly. It needs a static deserializar
// whose error offers texto().
template <class T>
void comprobar_rechazos(const std::vector<Rechazo>& casos) {
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    auto leido = T::deserializar(caso.bytes);
    ASSERT_FALSE(leido.has_value());
    EXPECT_EQ(leido.error().texto(), caso.texto);
  }
}

// A braced part such as {0x00} is a vector holding one zero byte, not an empty one.
inline Bytes unir(std::initializer_list<Bytes> partes) {
  Bytes out;
  for (const auto& p : partes) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace prueba
