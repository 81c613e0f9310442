/*
 * Tests cutting a message into bridge frames and putting it together again. The cutter makes
 * frames of a 16-byte header and up to 1400 bytes of data; the reassembler takes one frame per
 * call, along with the destination, and answers partial, complete, ignored or no space. It follows
 * a single message at a time, started by frame 0 and continued strictly in order. Fixed scenarios
 * pin what each kind of bad frame does to that message, and a randomly damaged stream checks that
 * completed messages are intact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "bytes_prueba.hpp"
#include "format/cable/cabeceras.hpp"
#include "format/cable/puente.hpp"

namespace {

using format::cable::ArmadorPuente;
using format::cable::Completa;
using format::cable::Ignorada;
using format::cable::Parcial;
using format::cable::ResultadoAbsorcion;
using format::cable::SinEspacio;
using format::prueba::Bytes;
using format::prueba::hex;
using format::prueba::patron_datos;

using Tramas = std::vector<Bytes>;

// Cuts data that is expected to fit. On a refusal it records a test failure and returns an empty
// list, because a fatal assertion cannot be used in a function that returns a value.
Tramas trocear(std::uint8_t tipo, std::uint64_t id, const Bytes& datos) {
  auto tramas = format::cable::trocear_puente(tipo, id, datos);
  EXPECT_TRUE(tramas.has_value());
  return tramas.value_or(Tramas{});
}

// Builds one frame by hand. The header writer does not check its values, so this can produce the
// kinds and totals that the cutter would not give.
Bytes trama(std::uint8_t tipo, std::uint64_t id, std::uint16_t indice, std::uint16_t total, const Bytes& carga = {}) {
  Bytes out(16 + carga.size());
  EXPECT_TRUE(format::cable::escribir_cabecera_puente(out, tipo, id, indice, total));
  std::copy(carga.begin(), carga.end(), out.begin() + 16);
  return out;
}

TEST(TrocearPuente, FrameCountsAndPayloadSizes) {
  struct Caso {
    std::size_t largo;
    std::optional<std::size_t> tramas;  // nothing: refused
    std::size_t carga_ultima;
  };
  // The sizes sit around the two limits: 1400 bytes per frame and 64 frames, so 64 * 1400 = 89,600
  // is the largest message and one byte more is refused. An empty message still takes one frame,
  // which carries its kind and id.
  const Caso casos[] = {
      {0, 1, 0}, {1, 1, 1}, {1400, 1, 1400}, {1401, 2, 1}, {2800, 2, 1400},
      {89'599, 64, 1399}, {89'600, 64, 1400}, {89'601, std::nullopt, 0}, {200'000, std::nullopt, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.largo);
    const Bytes datos = patron_datos(c.largo);
    const auto tramas = format::cable::trocear_puente(2, 99, datos);
    ASSERT_EQ(tramas.has_value(), c.tramas.has_value());
    if (!tramas) continue;
    ASSERT_EQ(tramas->size(), *c.tramas);
    Bytes unidos;
    for (std::size_t i = 0; i < tramas->size(); ++i) {
      const Bytes& t = (*tramas)[i];
      const std::size_t carga = i + 1 < tramas->size() ? 1400 : c.carga_ultima;
      ASSERT_EQ(t.size(), 16 + carga);
      // Indices count from 0 and each header repeats the total, so a receiver knows the frame
      // count from the first frame on.
      EXPECT_EQ(Bytes(t.begin(), t.begin() + 16), trama(2, 99, static_cast<std::uint16_t>(i),
                                                         static_cast<std::uint16_t>(tramas->size())));
      unidos.insert(unidos.end(), t.begin() + 16, t.end());
    }
    EXPECT_EQ(unidos, datos);
  }
}

TEST(TrocearPuente, HeaderOfThirdFrame) {
  // 2801 is 1400 + 1400 + 1, the shortest message of three frames plus nothing spare; its last
  // header has index 2 and total 3.
  const auto tramas = trocear(1, 7, patron_datos(2801));
  ASSERT_EQ(tramas.size(), 3u);
  EXPECT_EQ(Bytes(tramas[2].begin(), tramas[2].begin() + 16), hex("50 52 00 01 00 00 00 00 00 00 00 07 00 02 00 03"));
}

// Absorbing frames in order yields Parcial until the last, then Completa with
// the sender's kind, id and length, and the buffer holds the data.
TEST(ArmadorPuente, InOrderMessagesComplete) {
  for (std::size_t largo : {0u, 1u, 1400u, 1401u, 5000u, 89'600u}) {
    SCOPED_TRACE(largo);
    const Bytes datos = patron_datos(largo);
    const auto tramas = trocear(3, 0xDEAD'BEEF'0000'0001, datos);
    Bytes destino(largo);
    ArmadorPuente armador;
    // Stops before the last frame, which is absorbed separately since it gives a different result.
    // A single-frame message skips the loop altogether.
    for (std::size_t i = 0; i + 1 < tramas.size(); ++i) {
      EXPECT_EQ(armador.absorber(tramas[i], destino), ResultadoAbsorcion{Parcial{}});
      EXPECT_TRUE(armador.activo());
    }
    EXPECT_EQ(armador.absorber(tramas.back(), destino),
              ResultadoAbsorcion{(Completa{.tipo = 3, .id = 0xDEAD'BEEF'0000'0001, .longitud = largo})});
    EXPECT_FALSE(armador.activo());
    EXPECT_EQ(destino, datos);
  }
}

// Scenarios over a stream of frames: the result of each frame, and whether a
// message is in progress after it. Messages A (id 1) and B (id 2) have three
// frames of 1400, 1400 and 10 bytes.
TEST(ArmadorPuente, OrderOfChecksDecidesWhatIsKept) {
  const Bytes datos_a = patron_datos(2810);
  const Bytes datos_b = Bytes(2810, 0xBB);
  const Tramas a = trocear(1, 1, datos_a);
  const Tramas b = trocear(1, 2, datos_b);
  const Bytes a0_corta(a[0].begin(), a[0].begin() + 15);
  Bytes a1_reservado = a[1];
  a1_reservado[2] = 1;  // bytes 2-3 read as kind 0x0101
  // Apart from the kind, these two frames match the continuation expected after frame 0, so the
  // kind alone decides their fate.
  const Bytes tipo4 = trama(4, 1, 1, 3);
  const Bytes tipo0 = trama(0, 1, 1, 3);
  Bytes sin_magia = a[1];
  sin_magia[1] = 'Q';

  const auto P = ResultadoAbsorcion{Parcial{}};
  const auto I = ResultadoAbsorcion{Ignorada{}};
  const auto CA = ResultadoAbsorcion{Completa{.tipo = 1, .id = 1, .longitud = 2810}};
  const auto CB = ResultadoAbsorcion{Completa{.tipo = 1, .id = 2, .longitud = 2810}};
  struct Paso {
    Bytes trama;
    ResultadoAbsorcion esperado;
    // Needed beside the result, because Ignorada is returned both when the message in progress is
    // kept and when it is dropped.
    bool activo_despues;
  };
  struct Caso {
    const char* nombre;
    std::vector<Paso> pasos;
    const Bytes* entregado;  // the buffer's content after a completion
  };
  // A frame that is too short or has a wrong magic or kind is ignored and the message goes on.
  // Past those checks, a total of 0 or 65 drops it, even on frame 0. A valid frame 0 starts
  // afresh, whatever was in progress. Another frame must match the kind, id, total and next index:
  // after a[0] and a[1] index 2 is due, so a second a[1] drops the message and a[2] then finds
  // nothing to continue.
  const std::vector<Caso> casos = {
      {"frame 1 before frame 0, then a fresh start", {{a[1], I, false}, {a[0], P, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"frame 0 of B abandons A", {{a[0], P, true}, {b[0], P, true}, {a[1], I, false}, {b[1], I, false}}, nullptr},
      {"B replaces A and completes", {{a[0], P, true}, {a[1], P, true}, {b[0], P, true}, {b[1], P, true}, {b[2], CB, false}}, &datos_b},
      {"repeated frame drops the message", {{a[0], P, true}, {a[1], P, true}, {a[1], I, false}, {a[2], I, false}}, nullptr},
      {"skipped frame drops the message", {{a[0], P, true}, {a[2], I, false}, {a[1], I, false}}, nullptr},
      {"repeated frame 0 restarts", {{a[0], P, true}, {a[0], P, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"count 0 drops", {{a[0], P, true}, {trama(1, 1, 1, 0), I, false}, {a[1], I, false}}, nullptr},
      {"count 65 drops", {{a[0], P, true}, {trama(1, 1, 1, 65), I, false}, {a[1], I, false}}, nullptr},
      {"count 65 on frame 0 drops", {{a[0], P, true}, {trama(1, 1, 0, 65), I, false}}, nullptr},
      {"15-byte frame keeps the message", {{a[0], P, true}, {a0_corta, I, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"kind 4 keeps the message", {{a[0], P, true}, {tipo4, I, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"kind 0 keeps the message", {{a[0], P, true}, {tipo0, I, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"non-zero reserved byte keeps the message", {{a[0], P, true}, {a1_reservado, I, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"wrong magic keeps the message", {{a[0], P, true}, {sin_magia, I, true}, {a[1], P, true}, {a[2], CA, false}}, &datos_a},
      {"other kind, same id, drops", {{a[0], P, true}, {trama(2, 1, 1, 3, Bytes(1400)), I, false}}, nullptr},
      {"other total, same id, drops", {{a[0], P, true}, {trama(1, 1, 1, 4, Bytes(1400)), I, false}}, nullptr},
      {"idle reassembler ignores a continuation", {{a[2], I, false}, {a[1], I, false}}, nullptr},
      {"a single-frame message completes at once", {{trama(2, 5, 0, 1), ResultadoAbsorcion{Completa{.tipo = 2, .id = 5, .longitud = 0}}, false}}, nullptr},
  };

  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Bytes destino(2810);
    // A new reassembler and buffer for each case, so no state passes from one scenario to the
    // next.
    ArmadorPuente armador;
    for (std::size_t i = 0; i < caso.pasos.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(armador.absorber(caso.pasos[i].trama, destino), caso.pasos[i].esperado);
      EXPECT_EQ(armador.activo(), caso.pasos[i].activo_despues);
    }
    if (caso.entregado) {
      EXPECT_EQ(destino, *caso.entregado);
    }
  }
}

TEST(ArmadorPuente, StateAfterEachFrame) {
  // 1500 bytes make frames of 1400 and 100. After the first, the next index is 1 and 1400 bytes
  // are written.
  const Tramas a = trocear(2, 41, patron_datos(1500));
  Bytes destino(1500);
  ArmadorPuente armador;
  EXPECT_EQ(armador.absorber(a[0], destino), ResultadoAbsorcion{Parcial{}});
  EXPECT_EQ(armador.tipo(), 2);
  EXPECT_EQ(armador.id(), 41u);
  EXPECT_EQ(armador.total(), 2);
  EXPECT_EQ(armador.siguiente(), 1);
  EXPECT_EQ(armador.escrito(), 1400u);
}

TEST(ArmadorPuente, BufferTooSmall) {
  const Bytes datos = patron_datos(2810);
  const Tramas a = trocear(1, 1, datos);
  struct Caso {
    std::size_t capacidad;
    std::size_t falla_en;  // index of the frame that gives SinEspacio
  };
  // The three frames end at 1400, 2800 and 2810 bytes, and the failure comes at the first end
  // beyond the capacity: 2809 holds two frames, 2799 one, 1399 and 0 none.
  for (const Caso c : {Caso{2809, 2}, Caso{1399, 0}, Caso{0, 0}, Caso{2799, 1}}) {
    SCOPED_TRACE(c.capacidad);
    // Exactly the size asked for, so that the sanitizer sees any write past it.
    auto memoria = std::make_unique<std::uint8_t[]>(c.capacidad == 0 ? 1 : c.capacidad);
    std::span<std::uint8_t> destino(memoria.get(), c.capacidad);
    ArmadorPuente armador;
    for (std::size_t i = 0; i < c.falla_en; ++i) EXPECT_EQ(armador.absorber(a[i], destino), ResultadoAbsorcion{Parcial{}});
    EXPECT_EQ(armador.absorber(a[c.falla_en], destino), ResultadoAbsorcion{SinEspacio{}});
    EXPECT_FALSE(armador.activo());
    if (c.falla_en + 1 < a.size()) {
      // Lack of space also drops the message, so the following frame is a continuation with
      // nothing in progress. When the last frame is the one that failed there is no such frame to
      // try.
      EXPECT_EQ(armador.absorber(a[c.falla_en + 1], destino), ResultadoAbsorcion{Ignorada{}});
    }
  }
}

TEST(ArmadorPuente, SmallerBufferInTheMiddleOfAMessageIsNoSpace) {
  const Tramas a = trocear(1, 1, patron_datos(2810));
  Bytes grande(2810);
  Bytes pequeno(100);
  ArmadorPuente armador;
  EXPECT_EQ(armador.absorber(a[0], grande), ResultadoAbsorcion{Parcial{}});
  // Space is judged against the destination of the current call: 1400 bytes are already counted,
  // and 1400 more cannot fit in 100.
  EXPECT_EQ(armador.absorber(a[1], pequeno), ResultadoAbsorcion{SinEspacio{}});
  EXPECT_FALSE(armador.activo());
}

// A stream of several messages whose frames are shuffled, repeated and cut
// short, fed into exactly sized buffers: whatever completes is a message that
// was sent, intact, and the state stays within its bounds.
TEST(ArmadorPuente, DisorderedStreamNeverDeliversACorruptMessage) {
  // A fixed seed makes a failure repeatable with the same standard library.
  std::mt19937_64 azar(20261214);
  std::map<std::uint64_t, Bytes> enviados;
  std::size_t completos_total = 0;

  for (int ronda = 0; ronda < 300; ++ronda) {
    Tramas flujo;
    for (std::uint64_t m = 0; m < 4; ++m) {
      // Rounds are ten apart and m stays below 4, so ids do not repeat and a completed id points
      // to exactly one sent message.
      const std::uint64_t id = static_cast<std::uint64_t>(ronda) * 10 + m;
      const std::size_t largo = std::uniform_int_distribution<std::size_t>(0, 6000)(azar);
      Bytes datos(largo);
      for (auto& b : datos) b = static_cast<std::uint8_t>(azar());
      enviados[id] = datos;
      // The kinds run 1, 2, 3, 1, within the range the reassembler accepts.
      for (auto& t : trocear(static_cast<std::uint8_t>(1 + m % 3), id, datos)) flujo.push_back(std::move(t));
    }
    // Damage: swap neighbours, repeat frames, cut frames inside their header.
    for (std::size_t i = 0; i + 1 < flujo.size(); ++i) {
      const auto dado = azar() % 10;
      if (dado == 0) std::swap(flujo[i], flujo[i + 1]);
      else if (dado == 1) flujo.insert(flujo.begin() + static_cast<std::ptrdiff_t>(i + 1), flujo[i]);
      else if (dado == 2) flujo[i].resize(azar() % 16);
    }
    if (ronda % 5 == 0) std::shuffle(flujo.begin(), flujo.end(), azar);

    // Chosen independently of the message lengths, so some messages do not fit and the no-space
    // path is taken amid the disorder.
    const std::size_t capacidad = std::uniform_int_distribution<std::size_t>(1, 6000)(azar);
    auto memoria = std::make_unique<std::uint8_t[]>(capacidad);
    std::span<std::uint8_t> destino(memoria.get(), capacidad);
    ArmadorPuente armador;
    for (const auto& t : flujo) {
      const auto resultado = armador.absorber(t, destino);
      if (const auto* completa = std::get_if<Completa>(&resultado)) {
        // An id that was never sent makes at() throw, which fails the test.
        const Bytes& original = enviados.at(completa->id);
        // Checked before the contents, since the comparison below reads original.size() bytes from
        // the destination.
        ASSERT_EQ(completa->longitud, original.size());
        ASSERT_TRUE(std::equal(original.begin(), original.end(), destino.begin()));
        ++completos_total;
      }
      if (armador.activo()) {
        ASSERT_LE(armador.escrito(), capacidad);
        // While a message is in progress at least one frame is still due; reaching the total
        // completes it and ends the activity.
        ASSERT_LT(armador.siguiente(), armador.total());
        ASSERT_LE(armador.total(), 64);
      }
    }
  }
  // Guards against an empty success: if nothing completed, the content checks above would not have
  // run. The rounds send 300 * 4 = 1200 messages.
  EXPECT_GT(completos_total, 100u) << "the damage should leave many messages intact";
}

}  // namespace
