/*
 * Measures text through a Typesetter, either the caller's or one kept per thread. The kept one is
 * lent by borrow and has to come back through give_back before the same thread can borrow again;
 * its cache outlives each loan.
 */
#include "nivora_text/measure.hpp"

#include <memory>

#include "plat/base/invariant.hpp"

namespace nivora_text {
namespace {

thread_local std::unique_ptr<Typesetter> tls_typesetter;
thread_local bool tls_borrowed = false;

ShapeKey plain_key(std::string_view text, float size) {
  ShapeKey key;
  key.text = text;
  key.size = size;
  key.line_height = 1.2f;
  return key;
}

}  // namespace

namespace measure_ts {

Typesetter& borrow() {
  // A nested borrow would hand out a second reference to a Typesetter that is still in use.
  INVARIANT(!tls_borrowed, "MEASURE_TS borrowed twice on one thread (re-entrant text measurement)");
  if (!tls_typesetter) tls_typesetter = std::make_unique<Typesetter>();
  tls_borrowed = true;
  return *tls_typesetter;
}

void give_back() noexcept { tls_borrowed = false; }

bool exists() noexcept { return tls_typesetter != nullptr; }

}  // namespace measure_ts

Layout layout_block(Typesetter& typesetter, const TextBlock& block) {
  ShapeKey key;
  key.text = block.text;
  key.size = block.size;
  key.max_width = block.max_width;
  key.align = block.align;
  key.line_height = block.line_height;
  key.italic = block.italic;
  if (block.family) key.family = std::string(*block.family);
  // Moving the key lets a cache miss store it without copying its strings.
  return typesetter.layout_inner(std::move(key));
}

std::pair<float, float> measure(Typesetter& typesetter, const TextBlock& block) {
  const Layout layout = layout_block(typesetter, block);
  return {layout.width, layout.height};
}

float text_width(std::string_view text, float size) {
  // Returns before borrowing, so empty text does not build the thread's Typesetter.
  if (text.empty()) return 0.0f;
  return with_measure_ts([&](Typesetter& typesetter) { return typesetter.layout_inner(plain_key(text, size)).width; });
}

float text_width_with(Typesetter& typesetter, std::string_view text, float size) {
  if (text.empty()) return 0.0f;
  return typesetter.layout_inner(plain_key(text, size)).width;
}

}  // namespace nivora_text
