// FreeType faces for glyph runs, handed to Cairo's FreeType backend (which
// draws colour glyphs, such as the bitmap emoji, in their own colours).
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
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

// Cairo keeps every scaled font in one map for the process, and 1.16 is not
// safe against some of what one thread does to it while another draws
// glyphs:
// - The map's most recently made font holds a reference from the map, which
//   the next font made on any thread drops. A last reference is dropped
//   before the map's lock is taken, then Cairo checks that nobody is drawing
//   with the font; the band that owns the font's face may meanwhile have found
//   it again in the map and begun drawing glyphs with it, and the check aborts
//   the process.
// - A font is finalised holding its own lock and then taking the glyph page
//   cache's, while a thread that ends drawing glyphs holds the cache's lock
//   and takes a font's to evict its pages: the two wait for each other.
// So the last reference to a scaled font is never dropped while glyphs are
// drawn. A band holds every scaled font it draws with until the face leaves
// its cache (no thread can ask Cairo for those fonts after that); faces leave
// under the lock that glyph drawing holds (glyphs_lock); and before that lock
// is let go, the map's most recent slot is taken by a font
// that is never released, so no font just let go is left to be finalised by
// whichever thread makes a font next.
struct FontCache::Entry {
  cairo_font_face_t* face = nullptr;
  std::vector<cairo_scaled_font_t*> scaled;  // one reference each
  std::uint64_t last_used = 0;
};

namespace {

// A face that holds this many scaled fonts (text drawn at ever new sizes or
// angles) leaves the cache at the end of the frame, taking them along.
constexpr std::size_t kHeldScaledFonts = 64;

// Held while Cairo draws glyphs or a scaled font is finalised: one thread at
// a time in Cairo's glyph caches. Cairo 1.16, when its process-wide cache of
// glyph pages is full, evicts a page of some font while holding that cache's
// lock and then takes the font's lock; a thread that has just locked that
// font to draw with it next takes the cache's lock, and the two wait on each
// other for ever (bands of text at many sizes hung so).
std::mutex& glyphs_lock() {
  static auto* lock = new std::mutex;  // never freed: rasterisers may outlive static destruction
  return *lock;
}

void release(FontCache::Entry* entry) {
  for (cairo_scaled_font_t* scaled : entry->scaled) cairo_scaled_font_destroy(scaled);
  cairo_font_face_destroy(entry->face);
  delete entry;
}

// Makes the map's most recent font one held for the life of the process (a
// user font with no glyphs, which nothing draws with).
void take_most_recent_slot() {
  struct Kept {
    cairo_font_face_t* face = cairo_user_font_face_create();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_matrix_t identity{1, 0, 0, 1, 0, 0};
    cairo_scaled_font_t* held = cairo_scaled_font_create(face, &identity, &identity, options);
  };
  static const Kept* kept = new Kept;
  cairo_scaled_font_destroy(cairo_scaled_font_create(kept->face, &kept->identity, &kept->identity, kept->options));
}

// Releases the entries `leaving` selects, under the glyphs lock.
template <typename Map, typename Leaving>
void release_if(Map& entries, Leaving leaving) {
  if (std::ranges::none_of(entries, [&](const auto& kv) { return leaving(*kv.second); })) return;
  const std::unique_lock lock(glyphs_lock());
  std::erase_if(entries, [&](const auto& kv) {
    if (!leaving(*kv.second)) return false;
    release(kv.second);
    return true;
  });
  take_most_recent_slot();
}

}  // namespace

FontCache::FontCache() = default;

FontCache::~FontCache() {
  release_if(entries_, [](const Entry&) { return true; });
}

std::unique_lock<std::mutex> FontCache::drawing_glyphs() { return std::unique_lock(glyphs_lock()); }

cairo_font_face_t* FontCache::cairo_face(const Entry& entry) { return entry.face; }

void FontCache::hold_scaled_font(Entry& entry, cairo_t* cr) {
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS ||
      std::ranges::find(entry.scaled, scaled) != entry.scaled.end())
    return;
  entry.scaled.push_back(cairo_scaled_font_reference(scaled));
}

FontCache::Entry* FontCache::face(const scene::FontData& font, std::span<const std::int16_t> coords,
                                  std::uint64_t frame) {
  Key key{font.data.id(), font.index, std::vector<std::int16_t>(coords.begin(), coords.end())};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second->last_used = frame;
    return it->second;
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
  auto* entry = new Entry{face, {}, frame};
  entries_.emplace(std::move(key), entry);
  return entry;
}

void FontCache::end_frame(std::uint64_t frame) {
  const bool over = entries_.size() > kKeptFaces;
  release_if(entries_, [&](const Entry& entry) {
    return (over && entry.last_used != frame) || entry.scaled.size() >= kHeldScaledFonts;
  });
}

}  // namespace plat::raster::detail
