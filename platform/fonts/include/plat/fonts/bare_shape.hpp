// Shaping alone: one face, one text, left to right, nothing of the layout
// around it (no itemisation, fallback, line breaking or glyph lists). It is
// the floor a layout's own cost is measured against.
#pragma once
#include <string_view>

#include "plat/fonts/face.hpp"

struct hb_buffer_t;

namespace plat::fonts {

class BareShaper {
 public:
  BareShaper();
  ~BareShaper();
  BareShaper(const BareShaper&) = delete;
  BareShaper& operator=(const BareShaper&) = delete;

  // Shapes `text` with `face` as a layout shapes a one-item Latin label
  // (same direction, script, language and cluster level, no features);
  // returns the number of glyphs.
  unsigned shape(const Face& face, std::string_view text);

 private:
  hb_buffer_t* buffer_;
};

}  // namespace plat::fonts
