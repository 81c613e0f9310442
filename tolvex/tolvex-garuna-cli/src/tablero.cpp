/*
 * Renders the game state as text without changing it. pintar builds one string from top to bottom:
 * the status line, the column clues, the rows with their clues, the column marks, and the warnings
 * worded by frase. The clue margin is computed once from the longest row clue and reused above and
 * below the board, which keeps the columns aligned. revelar prints only the target figure.
 */
#include "tolvex_garuna_cli/tablero.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tolvex_garuna_cli {
namespace {

using tolvex_garuna_core::juego::encierro::TipoAviso;
using tolvex_garuna_core::juego::nonograma::LADO;
using tolvex_garuna_core::juego::nonograma::Pista;
using tolvex_garuna_core::juego::piso::Piso;

// The turns a restart costs, as the warning tells the player.
constexpr auto TURNOS_DE_REINICIO = tolvex_garuna_core::juego::motor::COSTE_REINICIO;

// Text already as wide as `ancho` comes back whole, never cut.
std::string a_la_derecha(const std::string& texto, std::size_t ancho) {
  return texto.size() >= ancho ? texto : std::string(ancho - texto.size(), ' ') + texto;
}

std::size_t mas_numeros(const std::array<Pista, LADO>& pistas) {
  std::size_t n = 0;
  for (const auto& pista : pistas) n = std::max(n, pista.size());
  return n;
}

// The order of the tests decides what shows when a cell matches several: the player hides any
// enemy there, and a frozen enemy comes before a mobile one.
char glifo(const Piso& piso, std::uint8_t x, std::uint8_t y) {
  if (piso.jugador.x == x && piso.jugador.y == y) return '@';
  if (piso.congelado_en(x, y)) return '#';
  if (piso.movil_en(x, y)) return 'o';
  return '.';
}

}  // namespace

std::string frase(const Aviso& aviso) {
  switch (aviso.tipo) {
    case TipoAviso::SinCasilla:
      return "el enemigo " + std::to_string(aviso.valor) + " ya no alcanza ninguna casilla libre de la figura";
    case TipoAviso::SinEmpuje:
      return "no queda casilla desde la que empujar al enemigo " + std::to_string(aviso.valor);
    case TipoAviso::BloqueSobrante:
      // `valor` is a cell index counted row by row: with six cells per row, 15 reads as (3, 2),
      // column first.
      return "este piso ya no se puede ganar: hay un bloque en (" + std::to_string(aviso.valor % LADO) + ", " +
             std::to_string(aviso.valor / LADO) + ") y la figura no lo pide — reinicia con r (" +
             std::to_string(TURNOS_DE_REINICIO) + " turnos)";
    case TipoAviso::PisoMuerto:
      return "el piso se murio: estan todos congelados y el dibujo no es el pedido";
  }
  return {};
}

std::string pintar(const Garuna& motor) {
  const Piso& piso = motor.actual;
  const auto& pistas = piso.pistas;
  const auto resonancia = motor.resonancia();
  // Widened before multiplying, so a large `ganados` cannot overflow: 3 won and a bonus of 250
  // make 3250.
  const std::uint64_t puntaje = std::uint64_t{motor.ganados} * 1000 + motor.bonus;

  std::string texto = "piso " + std::to_string(std::uint64_t{motor.piso} + 1) + "   nivel " +
                      std::string(motor.nivel().nombre) + "   figura de " + std::to_string(pistas.celdas_pedidas()) +
                      " bloques   turnos " + std::to_string(motor.turnos) + "   puntaje " + std::to_string(puntaje) +
                      "\n";

  // Each one-digit clue number takes a digit and a space, plus one leading space: three numbers
  // need 7 characters.
  const std::size_t ancho_filas = 2 * mas_numeros(pistas.filas) + 1;
  const std::size_t alto_columnas = mas_numeros(pistas.columnas);
  const std::string margen(ancho_filas, ' ');

  // Column clues, aligned to the bottom.
  for (std::size_t r = 0; r < alto_columnas; ++r) {
    texto += margen;
    for (const auto& pista : pistas.columnas) {
      // With three clue lines, a column holding one number has two empty lines, and its pista[0]
      // lands on the third, next to the board.
      const std::size_t vacias = alto_columnas - pista.size();
      texto += r < vacias ? "   " : a_la_derecha(std::to_string(pista[r - vacias]), 2) + " ";
    }
    texto += '\n';
  }

  for (std::uint8_t y = 0; y < LADO; ++y) {
    std::string pista;
    for (const auto n : pistas.filas[y]) pista += std::to_string(n) + " ";
    texto += a_la_derecha(pista, ancho_filas);
    for (std::uint8_t x = 0; x < LADO; ++x) {
      texto += ' ';
      texto += glifo(piso, x, y);
      texto += ' ';
    }
    if (resonancia.filas[y]) texto += '<';
    texto += '\n';
  }

  texto += margen;
  for (const bool marca : resonancia.columnas) texto += marca ? " ^ " : "   ";
  texto += '\n';

  for (const auto& aviso : motor.avisos()) texto += "  \u26a0 " + frase(aviso) + "\n";
  return texto;
}

std::string revelar(const Piso& piso) {
  std::string texto;
  for (std::size_t y = 0; y < LADO; ++y) {
    for (std::size_t x = 0; x < LADO; ++x) texto += piso.figura[y * LADO + x] ? "# " : ". ";
    texto += '\n';
  }
  return texto;
}

}  // namespace tolvex_garuna_cli
