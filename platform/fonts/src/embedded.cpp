/*
 * Returns three fonts linked into the program as spans over their bytes, from a begin symbol up to
 * its end symbol.
 */
#include "plat/fonts/embedded.hpp"

extern "C" {
// Declared as arrays, so that each name stands for the address of the data; a pointer would be
// loaded from the font's own bytes.
extern const std::uint8_t plat_fonts_inter_regular_begin[], plat_fonts_inter_regular_end[];
extern const std::uint8_t plat_fonts_dejavu_sans_begin[], plat_fonts_dejavu_sans_end[];
extern const std::uint8_t plat_fonts_liberation_mono_begin[], plat_fonts_liberation_mono_end[];
}

namespace plat::fonts::embedded {

std::span<const std::uint8_t> inter_regular() noexcept {
  return {plat_fonts_inter_regular_begin, plat_fonts_inter_regular_end};
}
std::span<const std::uint8_t> dejavu_sans() noexcept {
  return {plat_fonts_dejavu_sans_begin, plat_fonts_dejavu_sans_end};
}
std::span<const std::uint8_t> liberation_mono() noexcept {
  return {plat_fonts_liberation_mono_begin, plat_fonts_liberation_mono_end};
}

}  // namespace plat::fonts::embedded
