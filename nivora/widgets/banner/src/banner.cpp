/*
 * Maps a banner tone to its two opaque colours through stateless lookups, which banner_view calls
 * once each while building the strip.
 */
#include "nivora_widget_banner/banner.hpp"

namespace nivora_widget_banner {

Color banner_accent(BannerKind kind) noexcept {
  switch (kind) {
    case BannerKind::Info: return Color::from_rgba8(192, 208, 224);
    case BannerKind::Success: return Color::from_rgba8(192, 224, 160);
    case BannerKind::Warning: return Color::from_rgba8(240, 224, 160);
    case BannerKind::Error: return Color::from_rgba8(255, 208, 208);
  }
  // A value outside the enumerators falls back to the Info accent.
  return Color::from_rgba8(192, 208, 224);
}

Color banner_background(BannerKind kind) noexcept {
  switch (kind) {
    case BannerKind::Info: return Color::from_rgba8(29, 42, 58);
    case BannerKind::Success: return Color::from_rgba8(45, 58, 42);
    case BannerKind::Warning: return Color::from_rgba8(74, 58, 26);
    case BannerKind::Error: return Color::from_rgba8(74, 32, 32);
  }
  // Falls back to Info as the accent does, so the pair still matches.
  return Color::from_rgba8(29, 42, 58);
}

}  // namespace nivora_widget_banner
