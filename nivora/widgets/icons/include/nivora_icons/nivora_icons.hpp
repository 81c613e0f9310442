// Umbrella header of nivora-icons: the icon set, its path builders, the
// painter and view, and the glyph-to-icon map (Icon::from_glyph).
#pragma once

#include "nivora_icons/icon.hpp"
#include "nivora_icons/paint.hpp"
#include "nivora_icons/path_builders.hpp"
