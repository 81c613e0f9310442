/*
 * Shapes a text with HarfBuzz under fixed settings (left to right, Latin, no features) and returns
 * the number of glyphs, reusing one buffer between calls.
 */
#include "plat/fonts/bare_shape.hpp"

#include <hb.h>

namespace plat::fonts {

BareShaper::BareShaper() : buffer_(hb_buffer_create()) {}

BareShaper::~BareShaper() { hb_buffer_destroy(buffer_); }

unsigned BareShaper::shape(const Face& face, std::string_view text) {
  // Clearing also resets the direction, script and language, so they are set again below.
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf8(buffer_, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer_, HB_SCRIPT_LATIN);
  hb_buffer_set_language(buffer_, hb_language_get_default());
  hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  hb_shape(face.hb_font(), buffer_, nullptr, 0);
  return hb_buffer_get_length(buffer_);
}

}  // namespace plat::fonts
