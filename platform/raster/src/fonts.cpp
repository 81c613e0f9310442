// FreeType faces for glyph runs, handed to Cairo's FreeType backend (which
// draws colour glyphs, such as the bitmap emoji, in their own colours).
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <mutex>

#include "internal.hpp"

namespace plat::raster::detail {

namespace {

constexpr std::size_t kKeptFaces = 32;

// One FreeType library for the process: Cairo may release a face (and so call
// FT_Done_Face) from its own caches after any rasteriser is gone, so the
// library lives as long as the process. FreeType wants face creation and
// release on one library serialised.
struct Library {
  std::mutex lock;
  FT_Library library = nullptr;
};

Library& library() {
  static Library* lib = [] {
    auto* l = new Library;  // never freed, see above
    if (FT_Init_FreeType(&l->library) != 0) l->library = nullptr;
    return l;
  }();
  return *lib;
}

// Released by Cairo with its font face: the FreeType face and the bytes it reads.
struct FaceHolder {
  FT_Face face = nullptr;
  scene::Blob data;
};

const cairo_user_data_key_t kHolderKey{};

void release_holder(void* p) {
  auto* holder = static_cast<FaceHolder*>(p);
  {
    std::lock_guard guard(library().lock);
    FT_Done_Face(holder->face);
  }
  delete holder;
}

}  // namespace

struct FontCache::Entry {
  cairo_font_face_t* face = nullptr;
  std::uint64_t last_used = 0;
};

FontCache::FontCache() = default;

FontCache::~FontCache() {
  for (auto& [key, entry] : entries_) {
    cairo_font_face_destroy(entry->face);
    delete entry;
  }
}

cairo_font_face_t* FontCache::face(const scene::FontData& font, std::span<const std::int16_t> coords,
                                   std::uint64_t frame) {
  Key key{font.data.id(), font.index, std::vector<std::int16_t>(coords.begin(), coords.end())};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second->last_used = frame;
    return it->second->face;
  }
  Library& lib = library();
  if (!lib.library || font.data.size() == 0) return nullptr;
  auto holder = std::make_unique<FaceHolder>();
  holder->data = font.data;
  {
    std::lock_guard guard(lib.lock);
    const auto bytes = holder->data.data();
    if (FT_New_Memory_Face(lib.library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(font.index), &holder->face) != 0)
      return nullptr;
  }
  if (!coords.empty()) {
    std::vector<FT_Fixed> fixed;
    for (std::int16_t c : coords) fixed.push_back(static_cast<FT_Fixed>(c) * 4);  // F2DOT14 to 16.16
    FT_Set_Var_Blend_Coordinates(holder->face, static_cast<FT_UInt>(fixed.size()), fixed.data());
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kHolderKey, holder.get(), release_holder) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    std::lock_guard guard(lib.lock);
    FT_Done_Face(holder->face);
    return nullptr;
  }
  holder.release();  // now owned by the Cairo face
  entries_.emplace(std::move(key), new Entry{face, frame});
  return face;
}

void FontCache::end_frame(std::uint64_t frame) {
  if (entries_.size() <= kKeptFaces) return;
  std::erase_if(entries_, [&](const auto& kv) {
    if (kv.second->last_used == frame) return false;
    cairo_font_face_destroy(kv.second->face);
    delete kv.second;
    return true;
  });
}

}  // namespace plat::raster::detail
